// On Linux the copy goes to a new temporary file beside the backup, is
// flushed to disk and then takes the backup's name in one step that never
// replaces a file.
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

#include "cli/backup.h"
#include "cli/interrupt.h"

namespace brennick::cli::native {

namespace {

// The host's side of a backup: a new temporary file beside the backup, and
// the one step that gives it the backup's name without replacing anything.
class TempFile {
  public:
    // Creates a new, empty file named after backup. On failure IsOpen() is
    // false and Error() says why.
    explicit TempFile(const std::filesystem::path& backup);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool IsOpen() const;
    const std::string& Error() const { return error_; }
    bool Write(const std::uint8_t* data, std::size_t size);
    // Copies the model's permissions (where the host has them), flushes the
    // bytes to disk and closes the file.
    bool Finish(const std::filesystem::path& model);
    // Gives the finished file the backup's name unless that name is taken.
    // Returns false, with alreadyExists set when that was the reason.
    bool NameAs(const std::filesystem::path& backup, bool& alreadyExists);

  private:
    void Remove();

    std::filesystem::path path_;
    std::string error_;
    bool named_ = false;
    int fd_ = -1;
};

std::string Message(int code) { return std::generic_category().message(code); }

TempFile::TempFile(const std::filesystem::path& backup) {
    std::string name = backup.string() + ".XXXXXX";
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = "cannot create backup: " + Message(errno);
        return;
    }
    path_ = pattern.data();
}

TempFile::~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!named_ && !path_.empty()) Remove();
}

bool TempFile::IsOpen() const { return fd_ >= 0; }

bool TempFile::Write(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd_, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            error_ = "cannot write backup: " + Message(put == 0 ? EIO : errno);
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool TempFile::Finish(const std::filesystem::path& model) {
    struct stat modelStat {};
    if (::stat(model.c_str(), &modelStat) != 0 || ::fchmod(fd_, modelStat.st_mode & 07777) != 0 ||
        ::fsync(fd_) != 0) {
        error_ = "cannot write backup: " + Message(errno);
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        error_ = "cannot write backup: " + Message(errno);
        return false;
    }
    return true;
}

bool TempFile::NameAs(const std::filesystem::path& backup, bool& alreadyExists) {
    int code = 0;
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, backup.c_str(), RENAME_NOREPLACE) != 0) {
        code = errno;
        if (code == EINVAL || code == ENOSYS) {
            // A file system without the no-replace rename: a hard link never
            // replaces either.
            code = ::link(path_.c_str(), backup.c_str()) == 0 ? 0 : errno;
            if (code == 0) Remove();
        }
    }
    if (code != 0) {
        alreadyExists = code == EEXIST;
        error_ = "cannot name backup: " + Message(code);
        return false;
    }
    named_ = true;
    // Best effort: the backup is complete either way.
    const std::filesystem::path folder = backup.parent_path();
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void TempFile::Remove() { ::unlink(path_.c_str()); }

}  // namespace

bool CopyToNewFile(files::RegularFile& source, const std::filesystem::path& model,
                   const std::filesystem::path& backup, bool& alreadyExists, std::string& error) {
    TempFile temp(backup);
    if (!temp.IsOpen()) {
        error = temp.Error();
        return false;
    }
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    std::uint64_t copied = 0;
    for (;;) {
        if (InterruptRequested()) {
            error = "the backup was given up";  // the temporary file goes with temp
            return false;
        }
        std::string readError;
        const std::size_t got = source.ReadAt(copied, buffer, readError);
        if (!readError.empty()) {
            error = "cannot back up: " + readError;
            return false;
        }
        if (got == 0) break;
        if (!temp.Write(buffer.data(), got)) {
            error = temp.Error();
            return false;
        }
        copied += got;
    }
    if (copied != source.Size()) {
        error = "cannot back up: the file changed while it was copied";
        return false;
    }
    if (!temp.Finish(model) || !temp.NameAs(backup, alreadyExists)) {
        error = temp.Error();
        return false;
    }
    return true;
}

}  // namespace brennick::cli::native
