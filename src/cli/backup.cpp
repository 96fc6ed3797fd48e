#include "backup.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

namespace brennick::cli {

namespace {

std::string Message(int code) { return std::generic_category().message(code); }

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = EIO;
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// Gives temp the name backup unless that name is taken. Returns 0 or errno.
int NameWithoutReplacing(const std::filesystem::path& temp, const std::filesystem::path& backup) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, backup.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the no-replace rename: a hard link never
    // replaces either.
    if (::link(temp.c_str(), backup.c_str()) != 0) return errno;
    ::unlink(temp.c_str());
    return 0;
}

void SyncFolder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: the backup is complete either way
    ::close(fd);
}

}  // namespace

std::filesystem::path BackupPath(const std::filesystem::path& model) {
    std::filesystem::path backup = model;
    backup += ".bak";
    return backup;
}

bool WriteBackup(platform::RegularFile& source, const std::filesystem::path& model,
                 std::string& error) {
    const std::filesystem::path backup = BackupPath(model);
    struct stat existing {};
    if (::lstat(backup.c_str(), &existing) == 0) {
        error = "backup " + backup.string() + " already exists; nothing was changed";
        return false;
    }
    struct stat modelStat {};
    if (::stat(model.c_str(), &modelStat) != 0) {
        error = "cannot back up: " + Message(errno);
        return false;
    }

    std::string name = backup.string() + ".XXXXXX";
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create backup: " + Message(errno);
        return false;
    }
    const std::filesystem::path temp(pattern.data());
    const auto fail = [&](const std::string& message) {
        ::close(fd);
        ::unlink(temp.c_str());
        error = message;
        return false;
    };

    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    std::uint64_t copied = 0;
    for (;;) {
        std::string readError;
        const std::size_t got = source.ReadAt(copied, buffer, readError);
        if (!readError.empty()) return fail("cannot back up: " + readError);
        if (got == 0) break;
        if (!WriteAll(fd, buffer.data(), got))
            return fail("cannot write backup: " + Message(errno));
        copied += got;
    }
    if (copied != source.Size())
        return fail("cannot back up: the file changed while it was copied");
    if (::fchmod(fd, modelStat.st_mode & 07777) != 0)
        return fail("cannot write backup: " + Message(errno));
    if (::fsync(fd) != 0) return fail("cannot write backup: " + Message(errno));
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        error = "cannot write backup: " + Message(code);
        return false;
    }
    if (const int code = NameWithoutReplacing(temp, backup); code != 0) {
        ::unlink(temp.c_str());
        error = code == EEXIST
                    ? "backup " + backup.string() + " already exists; nothing was changed"
                    : "cannot name backup: " + Message(code);
        return false;
    }
    SyncFolder(backup.parent_path());
    return true;
}

}  // namespace brennick::cli
