// The program's own small files that must survive a crash or a power cut
// (the journals of Convert, backups): written, made durable on request, and
// put in place or removed so that a crash leaves the old file or the new
// one, whole, never neither.
//
// The order that makes a new file durable: write it under a name of its own,
// Flush, then ReplaceDurably over the old name. A file opened again to append
// to it is durable up to its last Flush. A file that must never replace one
// (a backup) is made with CreateBeside, written, flushed and then given its
// name with PublishAs, which refuses a name that is taken.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>

namespace brennick::files {

class DurableFile {
  public:
    DurableFile() = default;
    // subject names the file in its messages: "cannot write backup: ..."
    // where a file without one says "cannot write: ...".
    explicit DurableFile(std::string subject) : subject_(std::move(subject)) {}
    // Closes the file; one made by CreateBeside and never published goes too.
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // Creates the file anew, readable and writable by its owner alone; a
    // leftover of that name is removed first (never followed if it is a link).
    bool Create(const std::filesystem::path& path, std::string& error);
    // Opens an existing regular file to append to it after its first keep
    // bytes; whatever follows them is cut off.
    bool OpenToAppend(const std::filesystem::path& path, std::uint64_t keep, std::string& error);
    // Creates a new file beside target, under a name of its own (target's
    // name and a unique ending), readable and writable by its owner alone, to
    // be written, flushed and given target's name by PublishAs. Until then
    // the file is removed with the object, or by Discard.
    bool CreateBeside(const std::filesystem::path& target, std::string& error);
    // Creates the file at path as Create does (a leftover of that name is
    // removed first), to be written, flushed and given another name by
    // PublishAs; until then it is removed with the object, or by Discard. For
    // a name that only one writer at a time can use (the caller sees to it).
    bool CreateToPublish(const std::filesystem::path& path, std::string& error);
    bool IsOpen() const { return native_ != kClosed; }

    bool Append(std::span<const std::uint8_t> bytes, std::string& error);
    // Sends what was appended to the disk and waits for it (fdatasync,
    // FlushFileBuffers).
    bool Flush(std::string& error);
    bool Close(std::string& error);

    // Gives the open file the permission bits of the file at other, and makes
    // the next Flush take them to the disk with the bytes. Windows has no such
    // bits: a new file takes its folder's access rules, as a copy does.
    bool CopyPermissionsOf(const std::filesystem::path& other, std::string& error);
    // Closes the file made by CreateBeside and gives it the name target,
    // never replacing anything: when target names a file, a link or a folder
    // already, that stays as it is and alreadyExists is set. The new name is
    // made durable as ReplaceDurably makes its own (the folder is flushed;
    // Windows moves the file with MOVEFILE_WRITE_THROUGH). On any failure
    // target is as it was and the new file is removed. Flush first.
    bool PublishAs(const std::filesystem::path& target, bool& alreadyExists, std::string& error);
    // Closes and removes a file made by CreateBeside that was not published.
    void Discard();
    // Renames this file, open since Create(from), over to, as ReplaceDurably
    // does, and keeps it open under its new name (to append marks later). On
    // Windows the rename is made durable through this open handle.
    bool ReplaceOver(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::string& error);
    // Renames this file, open since Create(from), to to, never replacing
    // anything (alreadyExists says when to was taken; from is then left as
    // it is), and closes it. On Windows the new name is made durable through
    // the open handle; elsewhere it is durable once FlushFolder has flushed
    // the folder, so that many new names in one folder cost one flush.
    bool NameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                              bool& alreadyExists, std::string& error);

  private:
    // PublishAs's first step: closes a file made by CreateBeside (a failure
    // removes it).
    bool CloseToPublish(bool& alreadyExists, std::string& error);
    // "cannot write backup: reason", or "cannot write: reason" without a subject.
    std::string Says(const char* doing, const std::string& reason) const;
    // Whether the file is open to be written; error says so when not.
    bool WritableNow(std::string& error) const;

    using Native = std::intptr_t;  // a file descriptor, or a HANDLE on Windows
    static constexpr Native kClosed = -1;
    Native native_ = kClosed;
    std::uint64_t end_ = 0;  // where the next bytes go
    std::string subject_;
    std::filesystem::path unpublished_;  // made by CreateBeside, not yet published
    bool flushAll_ = false;              // Flush takes the file's attributes along
};

// Renames from to to, replacing what to named, and makes the change durable:
// after a crash to names the old file or the new one.
bool ReplaceDurably(const std::filesystem::path& from, const std::filesystem::path& to,
                    std::string& error);
// Makes the entries of a folder durable: the files created, renamed or
// removed in it stay so after a crash. Nothing to do on Windows, where a
// rename is made durable through the file (NameWithoutReplacing).
bool FlushFolder(const std::filesystem::path& folder, std::string& error);
// Opens an existing file and sends what it holds to the disk. A file that
// cannot be opened sets error.
bool FlushExisting(const std::filesystem::path& path, std::string& error);
// Removes a file and makes its removal durable. A file already gone is no error.
bool RemoveDurably(const std::filesystem::path& path, std::string& error);
// Makes the folder, and any missing folder above it, open to their owner
// alone; a folder that exists is left as it is.
bool MakePrivateFolder(const std::filesystem::path& path, std::string& error);

}  // namespace brennick::files
