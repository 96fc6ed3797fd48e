// Windows: the shell's "open" verb, in the folder.
#include "base/win32.h"
// shellapi.h needs windows.h before it.
#include <shellapi.h>

#include <string>

#include "platform/shell_native.h"

namespace brennick::platform::native {

bool OpenFile(const QString& file, const QString& workingDir) {
    const std::wstring target = file.toStdWString();
    const std::wstring dir = workingDir.toStdWString();
    // ShellExecuteW gives a value above 32 when the request was handed on.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", target.c_str(), nullptr,
                      dir.empty() ? nullptr : dir.c_str(), SW_SHOWNORMAL));
    return result > 32;
}

}  // namespace brennick::platform::native
