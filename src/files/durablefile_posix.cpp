/*
 * Creates, writes, syncs, renames and removes files through Linux system calls, so that both their
 * bytes and their folder entries reach the disk. A DurableFile keeps its descriptor in native_ and
 * its write position in end_: an opening method sets both, Append writes at end_, and Flush syncs
 * the contents. Names are made durable separately: publishing or replacing renames the file and
 * then syncs the folder that holds the new name, while NameWithoutReplacing leaves that sync to
 * the caller.
 */
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "files/durablefile.h"

namespace brennick::files {

namespace {

std::string SystemMessage(int code) { return std::generic_category().message(code); }

int Fd(std::intptr_t native) { return static_cast<int>(native); }

// The call must be repeatable from its start, since it runs again whenever it returns a negative
// value with errno EINTR. Any other failure comes back with errno still set for the caller to
// read.
template <typename Call>
auto WhileInterrupted(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// Makes the entries of the folder that holds path durable: a file created,
// renamed or removed there stays so after a crash.
bool FlushFolderOf(const std::filesystem::path& path, std::string& error) {
    // A bare name such as notes.log has an empty parent path, which open would reject, so the
    // current folder is flushed instead.
    return FlushFolder(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."),
                       error);
}

}  // namespace

bool FlushFolder(const std::filesystem::path& folder, std::string& error) {
    const int fd = WhileInterrupted(
        [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) {
        error = "cannot open the folder to flush it: " + SystemMessage(errno);
        return false;
    }
    const int synced = WhileInterrupted([&] { return ::fsync(fd); });
    const int code = errno;
    ::close(fd);
    // A file system that cannot flush a folder says so (EINVAL); its entries
    // are as durable as it makes them.
    if (synced == 0 || code == EINVAL || code == ENOTSUP) return true;
    error = "cannot flush the folder: " + SystemMessage(code);
    return false;
}

bool FlushExisting(const std::filesystem::path& path, std::string& error) {
    const int fd = WhileInterrupted(
        [&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); });
    if (fd < 0) {
        error = "cannot open to flush: " + SystemMessage(errno);
        return false;
    }
    const int synced = WhileInterrupted([&] { return ::fsync(fd); });
    const int code = errno;
    ::close(fd);
    if (synced == 0 || code == EINVAL) return true;
    error = "cannot flush: " + SystemMessage(code);
    return false;
}

bool DurableFile::Create(const std::filesystem::path& path, std::string& error) {
    std::string ignored;
    Close(ignored);
    // Removing the old name first lets O_EXCL below insist on a new file; a name that is missing
    // already (ENOENT) is fine.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = "cannot replace " + path.filename().string() + ": " + SystemMessage(errno);
        return false;
    }
    const int fd = WhileInterrupted([&] {
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    if (fd < 0) {
        error = Says("cannot create", SystemMessage(errno));
        return false;
    }
    native_ = fd;
    end_ = 0;
    return true;
}

bool DurableFile::CreateBeside(const std::filesystem::path& target, std::string& error) {
    Discard();
    const std::string name = target.native() + ".XXXXXX";
    std::vector<char> pattern;
    const int fd = WhileInterrupted([&] {
        // mkostemp overwrites the six X's, so each retry needs a fresh pattern. For target a.bak
        // the buffer ends up as something like a.bak.k3T9xQ.
        pattern.assign(name.begin(), name.end());
        pattern.push_back('\0');
        return ::mkostemp(pattern.data(), O_CLOEXEC);  // 0600
    });
    if (fd < 0) {
        error = Says("cannot create", SystemMessage(errno));
        return false;
    }
    native_ = fd;
    end_ = 0;
    unpublished_ = pattern.data();
    return true;
}

bool DurableFile::OpenToAppend(const std::filesystem::path& path, std::uint64_t keep,
                               std::string& error) {
    std::string ignored;
    Close(ignored);
    // O_NONBLOCK keeps open from waiting on a FIFO that has no reader; the fstat check then
    // refuses whatever is not a regular file.
    const int fd = WhileInterrupted(
        [&] { return ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0) {
        error = Says("cannot open for writing", SystemMessage(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = Says("cannot open for writing", "not a regular file");
        return false;
    }
    // With 120 bytes in the file and keep 100, the last 20 are cut; with exactly 100 the file is
    // left untouched. Appending then starts at keep.
    if (static_cast<std::uint64_t>(st.st_size) != keep &&
        WhileInterrupted([&] { return ::ftruncate(fd, static_cast<off_t>(keep)); }) != 0) {
        error = "cannot cut off what follows the last whole entry: " + SystemMessage(errno);
        ::close(fd);
        return false;
    }
    native_ = fd;
    end_ = keep;
    return true;
}

bool DurableFile::Append(std::span<const std::uint8_t> bytes, std::string& error) {
    if (!WritableNow(error)) return false;
    while (!bytes.empty()) {
        // pwrite may take fewer bytes than asked. With end_ at 100 and 10 bytes to write, a result
        // of 4 moves end_ to 104 and leaves 6 for the next round. After a failure end_ still
        // counts the bytes already written.
        const ssize_t put = WhileInterrupted([&] {
            return ::pwrite(Fd(native_), bytes.data(), bytes.size(), static_cast<off_t>(end_));
        });
        if (put <= 0) {
            error = Says("cannot write", SystemMessage(put == 0 ? EIO : errno));
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(put));
        end_ += static_cast<std::uint64_t>(put);
    }
    return true;
}

bool DurableFile::Flush(std::string& error) {
    // fdatasync may skip attributes such as permission bits, so fsync is used once
    // CopyPermissionsOf has set flushAll_.
    const auto flush = flushAll_ ? ::fsync : ::fdatasync;
    if (IsOpen() && WhileInterrupted([&] { return flush(Fd(native_)); }) == 0) return true;
    error = Says("cannot flush", SystemMessage(IsOpen() ? errno : EBADF));
    return false;
}

bool DurableFile::Close(std::string& error) {
    if (!IsOpen()) return true;
    // native_ is cleared before the result is known, so a failed close is not tried again. Linux
    // releases the descriptor even when close reports EINTR; a retry could close one that another
    // thread has just been given.
    if (::close(Fd(std::exchange(native_, kClosed))) == 0 || errno == EINTR) return true;
    error = Says("cannot close", SystemMessage(errno));
    return false;
}

bool DurableFile::CopyPermissionsOf(const std::filesystem::path& other, std::string& error) {
    struct stat st {};
    if (!IsOpen() || ::stat(other.c_str(), &st) != 0 ||
        WhileInterrupted([&] { return ::fchmod(Fd(native_), st.st_mode & 07777); }) != 0) {
        error = Says("cannot write", SystemMessage(IsOpen() ? errno : EBADF));
        return false;
    }
    flushAll_ = true;
    return true;
}

bool DurableFile::PublishAs(const std::filesystem::path& target, bool& alreadyExists,
                            std::string& error) {
    if (!CloseToPublish(alreadyExists, error)) return false;
    const char* from = unpublished_.c_str();
    int code = 0;
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        code = errno;
        if (code == EINVAL || code == ENOSYS) {
            // A file system without the no-replace rename: a new hard link
            // never replaces either.
            code = ::link(from, target.c_str()) == 0 ? 0 : errno;
            if (code == 0) ::unlink(from);
        }
    }
    if (code != 0) {
        alreadyExists = code == EEXIST;
        error = Says("cannot name", SystemMessage(code));
        Discard();
        return false;
    }
    // The temporary name is gone by now; forgetting it keeps a later Discard from removing an
    // unrelated file that takes that name.
    unpublished_.clear();
    std::string flushError;
    if (FlushFolderOf(target, flushError)) return true;
    // Not durable: taken back, so that target is as it was.
    ::unlink(target.c_str());
    error = Says("cannot name", flushError);
    return false;
}

bool ReplaceDurably(const std::filesystem::path& from, const std::filesystem::path& to,
                    std::string& error) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = "cannot rename into place: " + SystemMessage(errno);
        return false;
    }
    // A failure here comes after the rename: to already names the new file, and only its
    // durability is unconfirmed.
    return FlushFolderOf(to, error);
}

bool RemoveDurably(const std::filesystem::path& path, std::string& error) {
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT) return true;
        error = "cannot remove: " + SystemMessage(errno);
        return false;
    }
    return FlushFolderOf(path, error);
}

bool MakePrivateFolder(const std::filesystem::path& path, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        error = "cannot make the folder " + path.string() + ": something else has its name";
        return false;
    }
    // Parents come first, up to a folder that exists. For /a/b/c with only /a present, b is made
    // and /a flushed, then c is made and /a/b flushed. The comparison with path stops the
    // recursion at the root, which is its own parent.
    if (path.has_parent_path() && path.parent_path() != path &&
        !MakePrivateFolder(path.parent_path(), error))
        return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make the folder " + path.string() + ": " + SystemMessage(errno);
        return false;
    }
    // Durable before anything in it counts on it.
    return FlushFolderOf(path, error);
}

bool DurableFile::ReplaceOver(const std::filesystem::path& from, const std::filesystem::path& to,
                              std::string& error) {
    // The descriptor follows the file, not its name, so native_ and end_ stay valid after the
    // rename.
    return ReplaceDurably(from, to, error);
}

bool DurableFile::NameWithoutReplacing(const std::filesystem::path& from,
                                       const std::filesystem::path& to, bool& alreadyExists,
                                       std::string& error) {
    alreadyExists = false;
    // Closing first means a close error is reported while both names are still untouched.
    if (!Close(error)) return false;
    int code = 0;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        code = errno;
        if (code == EINVAL || code == ENOSYS) {
            code = ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
            if (code == 0) ::unlink(from.c_str());
        }
    }
    if (code == 0) return true;
    alreadyExists = code == EEXIST;
    error = "cannot name: " + SystemMessage(code);
    return false;
}

}  // namespace brennick::files
