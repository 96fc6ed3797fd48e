// A file opened for one job: regular files only, read and written in whole
// blocks at absolute offsets. Anything that is not a regular file (a folder, a
// FIFO, a device) fails to open, and opening never waits, so no reader can
// block or read without end. This is the one way the program opens the files
// it reads.
//
// Error texts are short and readable ("cannot open: is a folder",
// "cannot read: Input/output error") and are shown to users as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brennick::files {

// Why a file could not be opened, for callers that act on the reason and not
// only show it.
enum class OpenRefusal {
    None,          // it opened
    Missing,       // no such file (or folder on its path)
    NotPermitted,  // the user may not read it
    ReadOnly,      // it may be read but not written (a read-only file or mount)
    InUse,         // another program holds it (on Windows: open for writing)
    AnotherRun,    // another Brennick run holds it (Windows: the sharing names it)
    Folder,        // a folder
    NotAFile,      // a device, a FIFO, anything else that is not a regular file
    Other,         // any other reason: error says which
};

class RegularFile {
  public:
    enum class Mode { Read, Update };

    RegularFile() = default;
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Opens an existing regular file; never creates or truncates one.
    // On failure returns false and sets error to a readable reason.
    bool Open(const std::filesystem::path& path, Mode mode, std::string& error);
    // Why the last Open failed; None after one that succeeded.
    OpenRefusal Refusal() const { return refusal_; }
    bool IsOpen() const;
    // The size when the file was opened.
    std::uint64_t Size() const { return size_; }

    // Reads buffer.size() bytes at offset, fewer only where the file ends;
    // returns the count read, 0 at the end of the file. On a read error
    // returns 0 and sets error.
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer, std::string& error);
    // Writes all of data at offset. On failure returns false and sets error.
    bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data, std::string& error);
    // Closes the file; reports a failure that only shows at close.
    bool Close(std::string& error);

    // The host's descriptor (a HANDLE on Windows) as a std::intptr_t, for
    // files/inplacewriter.
    auto NativeHandle() const { return native_; }
    // Windows: whether the file holds the run lock (files/runlock.h) through
    // a second handle of its own, opened just before the file was opened for
    // update and closed just after it. Never elsewhere.
    bool HasRunLockHandle() const { return runLock_ != kClosed; }

  private:
    // A file descriptor, or a HANDLE on Windows (regularfile_native.h).
    using Native = std::intptr_t;
    static constexpr Native kClosed = -1;
    Native native_ = kClosed;
    Native runLock_ = kClosed;  // Windows: see HasRunLockHandle
    std::uint64_t size_ = 0;
    OpenRefusal refusal_ = OpenRefusal::None;
};

// The system's words at the end of one of the error texts above, and of the
// other file-access texts of the form "cannot DO: WORDS" ("Input/output
// error" of "cannot read: Input/output error"); the whole text when it has no
// such form.
std::string SystemWordsOf(const std::string& error);

// The whole content of a regular file of at most maxBytes bytes. Nothing when
// the file cannot be opened or read, or is larger: a larger file is refused
// without being read, and one that grows past maxBytes while it is read too.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                       std::uint64_t maxBytes);

}  // namespace brennick::files
