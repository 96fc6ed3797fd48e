// Windows: no folder can be flushed; a rename is made durable by flushing the
// file under its new name once MoveFileEx has renamed it (RenameDurably).
#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "base/pathtext.h"
#include "base/win32.h"
#include "files/durablefile.h"

namespace brennick::files {

namespace {

std::string SystemMessage(DWORD code) {
    return std::system_category().message(static_cast<int>(code));
}

HANDLE Handle(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

// Sharing deletion lets the file be renamed into place while it is open.
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_DELETE;

}  // namespace

bool DurableFile::Create(const std::filesystem::path& path, std::string& error) {
    std::string ignored;
    Close(ignored);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, kShare, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = Says("cannot create", SystemMessage(GetLastError()));
        return false;
    }
    native_ = reinterpret_cast<std::intptr_t>(h);
    end_ = 0;
    return true;
}

bool DurableFile::CreateBeside(const std::filesystem::path& target, std::string& error) {
    Discard();
    // The process's id and a count: a name no other program is using, tried
    // on past the leftovers of an earlier process of the same id.
    static unsigned made = 0;
    DWORD code = ERROR_FILE_EXISTS;
    for (int tries = 0; tries < 100 && (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS);
         ++tries) {
        std::filesystem::path candidate = target;
        candidate += L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++made);
        HANDLE h = CreateFileW(candidate.c_str(), GENERIC_WRITE, kShare, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            native_ = reinterpret_cast<std::intptr_t>(h);
            end_ = 0;
            unpublished_ = candidate;
            return true;
        }
        code = GetLastError();
    }
    error = Says("cannot create", SystemMessage(code));
    return false;
}

bool DurableFile::OpenToAppend(const std::filesystem::path& path, std::uint64_t keep,
                               std::string& error) {
    std::string ignored;
    Close(ignored);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, kShare, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = Says("cannot open for writing", SystemMessage(GetLastError()));
        return false;
    }
    LARGE_INTEGER size{};
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(keep);
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) {
        CloseHandle(h);
        error = Says("cannot open for writing", "not a regular file");
        return false;
    }
    if (static_cast<std::uint64_t>(size.QuadPart) != keep &&
        (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !SetEndOfFile(h))) {
        error =
            "cannot cut off what follows the last whole entry: " + SystemMessage(GetLastError());
        CloseHandle(h);
        return false;
    }
    native_ = reinterpret_cast<std::intptr_t>(h);
    end_ = keep;
    return true;
}

bool DurableFile::Append(std::span<const std::uint8_t> bytes, std::string& error) {
    if (!WritableNow(error)) return false;
    while (!bytes.empty()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(end_);
        at.OffsetHigh = static_cast<DWORD>(end_ >> 32);
        const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD put = 0;
        if (!WriteFile(Handle(native_), bytes.data(), want, &put, &at) || put == 0) {
            error = Says("cannot write", SystemMessage(GetLastError()));
            return false;
        }
        bytes = bytes.subspan(put);
        end_ += put;
    }
    return true;
}

bool DurableFile::Flush(std::string& error) {
    if (IsOpen() && FlushFileBuffers(Handle(native_))) return true;
    error =
        Says("cannot flush",
             SystemMessage(IsOpen() ? GetLastError() : static_cast<DWORD>(ERROR_INVALID_HANDLE)));
    return false;
}

bool DurableFile::Close(std::string& error) {
    if (!IsOpen()) return true;
    if (CloseHandle(Handle(std::exchange(native_, kClosed)))) return true;
    error = Says("cannot close", SystemMessage(GetLastError()));
    return false;
}

bool DurableFile::CopyPermissionsOf(const std::filesystem::path& /*other*/, std::string& error) {
    if (IsOpen()) return true;
    error = Says("cannot write", SystemMessage(ERROR_INVALID_HANDLE));
    return false;
}

namespace {

// A virus scanner or an indexer may hold a new file for a moment: a few tries
// spread over about a second before a sharing violation counts.
template <typename Try>
bool Retrying(Try attempt) {
    for (int tries = 0;; ++tries) {
        if (attempt()) return true;
        const DWORD code = GetLastError();
        if (tries == 10 || (code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED &&
                            code != ERROR_LOCK_VIOLATION))
            return false;
        Sleep(100);
        SetLastError(code);
    }
}

// How a durable rename went; code is the system's error when it did not.
enum class Renamed { Done, NotRenamed, NotFlushed };

// Renames from to to (over what to names, when flags say so) and makes the
// rename durable. MOVEFILE_WRITE_THROUGH promises nothing for a plain rename:
// flushing the file under its new name commits the file system's log of its
// metadata, the rename with it, before anything that relies on it is written.
// held: a handle of the file open for writing, if the caller has one (the
// file system would not let another be opened beside it).
Renamed RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to,
                      DWORD flags, DWORD& code, HANDLE held = INVALID_HANDLE_VALUE) {
    if (!Retrying([&] {
            return MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH) != 0;
        })) {
        code = GetLastError();
        return Renamed::NotRenamed;
    }
    if (held != INVALID_HANDLE_VALUE) {
        if (FlushFileBuffers(held)) return Renamed::Done;
        code = GetLastError();
        return Renamed::NotFlushed;
    }
    HANDLE h = INVALID_HANDLE_VALUE;
    Retrying([&] {
        h = CreateFileW(to.c_str(), GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return h != INVALID_HANDLE_VALUE;
    });
    if (h == INVALID_HANDLE_VALUE) {
        code = GetLastError();
        return Renamed::NotFlushed;
    }
    const bool flushed = FlushFileBuffers(h) != 0;
    code = GetLastError();
    CloseHandle(h);
    return flushed ? Renamed::Done : Renamed::NotFlushed;
}

}  // namespace

bool DurableFile::PublishAs(const std::filesystem::path& target, bool& alreadyExists,
                            std::string& error) {
    if (!CloseToPublish(alreadyExists, error)) return false;
    // Without MOVEFILE_REPLACE_EXISTING a name that is taken stays so.
    DWORD code = 0;
    switch (RenameDurably(unpublished_, target, 0, code)) {
        case Renamed::Done:
            unpublished_.clear();
            return true;
        case Renamed::NotFlushed:
            // As on Linux: a name that may not last is taken back.
            DeleteFileW(target.c_str());
            unpublished_.clear();
            error = Says("cannot flush", SystemMessage(code));
            return false;
        case Renamed::NotRenamed:
            break;
    }
    alreadyExists = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
    error = Says("cannot name", SystemMessage(code));
    Discard();
    return false;
}

namespace {

bool Replace(const std::filesystem::path& from, const std::filesystem::path& to, HANDLE held,
             std::string& error) {
    DWORD code = 0;
    switch (RenameDurably(from, to, MOVEFILE_REPLACE_EXISTING, code, held)) {
        case Renamed::Done:
            return true;
        case Renamed::NotFlushed:
            error = "cannot flush after renaming into place: " + SystemMessage(code);
            return false;
        case Renamed::NotRenamed:
            break;
    }
    error = "cannot rename into place: " + SystemMessage(code);
    return false;
}

}  // namespace

bool ReplaceDurably(const std::filesystem::path& from, const std::filesystem::path& to,
                    std::string& error) {
    return Replace(from, to, INVALID_HANDLE_VALUE, error);
}

bool DurableFile::ReplaceOver(const std::filesystem::path& from, const std::filesystem::path& to,
                              std::string& error) {
    return Replace(from, to, IsOpen() ? reinterpret_cast<HANDLE>(native_) : INVALID_HANDLE_VALUE,
                   error);
}

bool DurableFile::NameWithoutReplacing(const std::filesystem::path& from,
                                       const std::filesystem::path& to, bool& alreadyExists,
                                       std::string& error) {
    alreadyExists = false;
    DWORD code = 0;
    const HANDLE held = IsOpen() ? Handle(native_) : INVALID_HANDLE_VALUE;
    const Renamed renamed = RenameDurably(from, to, 0, code, held);
    std::string ignored;
    Close(ignored);
    switch (renamed) {
        case Renamed::Done:
            return true;
        case Renamed::NotFlushed:
            // Not durable: the name is taken back, as the file never was.
            DeleteFileW(to.c_str());
            error = "cannot flush after naming: " + SystemMessage(code);
            return false;
        case Renamed::NotRenamed:
            break;
    }
    alreadyExists = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
    error = "cannot name: " + SystemMessage(code);
    return false;
}

bool FlushFolder(const std::filesystem::path& /*folder*/, std::string& /*error*/) {
    return true;
}

bool FlushExisting(const std::filesystem::path& path, std::string& error) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = "cannot open to flush: " + SystemMessage(GetLastError());
        return false;
    }
    const bool flushed = FlushFileBuffers(h) != 0;
    const DWORD code = GetLastError();
    CloseHandle(h);
    if (flushed) return true;
    error = "cannot flush: " + SystemMessage(code);
    return false;
}

bool RemoveDurably(const std::filesystem::path& path, std::string& error) {
    if (DeleteFileW(path.c_str())) return true;
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
    error = "cannot remove: " + SystemMessage(code);
    return false;
}

bool MakePrivateFolder(const std::filesystem::path& path, std::string& error) {
    // Folders under the user's local application data are the user's alone
    // by inheritance.
    std::error_code failed;
    if (std::filesystem::is_directory(path, failed)) return true;
    std::filesystem::create_directories(path, failed);
    if (!failed) return true;
    error = "cannot make the folder " + base::Utf8Of(path) + ": " + failed.message();
    return false;
}

}  // namespace brennick::files
