// On Windows the simulator stands below Program Files: the 64-bit folder and
// the 32-bit one, where the editions of its day install on a 64-bit system.
#include <string>

#include "base/win32.h"
#include "lookup/modelplaces.h"

namespace brennick::lookup {

namespace {

// The value of an environment variable, empty when it is not set.
std::filesystem::path FromEnvironment(const wchar_t* name) {
    std::wstring value(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size =
            GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (size == 0) return {};
        if (size < value.size()) {
            value.resize(size);
            return value;
        }
        value.resize(size);  // the size it needs, its terminator included
    }
}

}  // namespace

std::vector<std::filesystem::path> ModelPlaces() {
    // ProgramW6432 is the 64-bit folder whatever this program is built as.
    return AircraftFolders({FromEnvironment(L"ProgramW6432"), FromEnvironment(L"ProgramFiles"),
                            FromEnvironment(L"ProgramFiles(x86)")});
}

}  // namespace brennick::lookup
