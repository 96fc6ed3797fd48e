// On Windows the system copies the file; told to fail if the backup exists,
// it never replaces one, and it removes its partial copy when it fails or
// is cancelled (an interruption).
#include <system_error>

#include "base/win32.h"
#include "cli/backup.h"
#include "cli/interrupt.h"

namespace brennick::cli::native {

namespace {

std::string Message(DWORD code) { return std::system_category().message(static_cast<int>(code)); }

DWORD CALLBACK CancelOnInterrupt(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                                 DWORD, HANDLE, HANDLE, LPVOID) {
    return InterruptRequested() ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
}

}  // namespace

bool CopyToNewFile(files::RegularFile& /*source*/, const std::filesystem::path& model,
                   const std::filesystem::path& backup, bool& alreadyExists, std::string& error) {
    if (InterruptRequested()) {
        error = "the backup was given up";
        return false;
    }
    if (!CopyFileExW(model.c_str(), backup.c_str(), CancelOnInterrupt, nullptr, nullptr,
                     COPY_FILE_FAIL_IF_EXISTS)) {
        const DWORD code = GetLastError();
        if (code == ERROR_REQUEST_ABORTED || InterruptRequested()) {
            error = "the backup was given up";
            return false;
        }
        alreadyExists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
        error = "cannot back up: " + Message(code);
        return false;
    }
    // On disk before the model's first write.
    HANDLE copy = CreateFileW(backup.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool flushed = copy != INVALID_HANDLE_VALUE && FlushFileBuffers(copy);
    const DWORD code = GetLastError();
    if (copy != INVALID_HANDLE_VALUE) CloseHandle(copy);
    if (!flushed) {
        DeleteFileW(backup.c_str());
        error = "cannot write backup: " + Message(code);
        return false;
    }
    return true;
}

}  // namespace brennick::cli::native
