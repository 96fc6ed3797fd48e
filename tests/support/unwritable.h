// Files and folders this process cannot write (or read), for the tests of
// what the program does then. Root ignores permission bits, so as root the
// helpers use the immutable flag (chattr +i) or act as the user nobody; on
// Windows a handle held open that shares reading only refuses every open for
// writing. A case that cannot be set up here says why (ok() and reason()),
// and the test skips with that reason (GTEST_SKIP, QSKIP). unwritable_posix.cpp
// and unwritable_win.cpp hold the ways of each system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace brennick::test {

// The effective user id is nobody's (65534) for the object's lifetime and
// then the caller's own again. Needs root (CAP_SETUID); Windows (and Wine)
// has no other user to become.
class AsNobody {
  public:
    AsNobody();
    ~AsNobody();
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;
    bool ok() const { return reason_.empty(); }
    const std::string& reason() const { return reason_; }  // empty when ok

  private:
    long previous_ = -1;
    std::string reason_;
};

// Sets the permission bits of a file or folder (for example 0444 or 0) and
// makes them count for this process: as root it also acts as nobody. The
// place's folder must let others in (test::TempDir does). The bits and the
// user come back when the object goes.
class WithPermissions {
  public:
    WithPermissions(std::filesystem::path path, std::filesystem::perms perms);
    ~WithPermissions();
    WithPermissions(const WithPermissions&) = delete;
    WithPermissions& operator=(const WithPermissions&) = delete;
    bool ok() const { return reason_.empty(); }
    const std::string& reason() const { return reason_; }

  private:
    std::filesystem::path path_;
    std::filesystem::perms before_{};
    std::unique_ptr<AsNobody> nobody_;
    std::string reason_;
};

// A file or folder this process cannot write, until the object goes; it can
// still be read.
class Unwritable {
  public:
    enum class Way {
        Any,             // the immutable flag as root where the file system has it,
                         // otherwise permission bits; on Windows HeldOpen
        ImmutableFlag,   // chattr +i: stops root, and writes through handles already open;
                         // needs root (CAP_LINUX_IMMUTABLE) and a file system with the flag
        PermissionBits,  // no write bits (as root: and acting as nobody)
        HeldOpen,        // Windows: a handle held open sharing reading only, so every
                         // open for writing fails
        FailWrites,      // opening for writing may succeed but every write fails, also
                         // through handles already open: the immutable flag on Linux, a
                         // shared lock on every byte on Windows (Wine does not hold to it)
    };

    explicit Unwritable(std::filesystem::path path, Way way = Way::Any);
    ~Unwritable();
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    bool ok() const { return reason_.empty(); }
    const std::string& reason() const { return reason_; }  // why it could not be done
    const std::string& how() const { return how_; }        // what was done
    // What an open of the file for update (files::RegularFile::Mode::Update)
    // says now: the system's words after "cannot open for writing: ", or on
    // Windows, where a handle held open keeps writers out, that another
    // program has it.
    const std::string& refusal() const { return refusal_; }

  private:
    std::filesystem::path path_;
    bool immutable_ = false;
    [[maybe_unused]] std::intptr_t handle_ = -1;  // Windows: the handle held open
    std::unique_ptr<WithPermissions> permissions_;
    std::string reason_;
    std::string how_;
    std::string refusal_;
};

}  // namespace brennick::test
