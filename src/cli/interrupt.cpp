/*
 * Reads a request such as "2@3" or "2@backup" from the environment and hooks it into the convert
 * options, to raise signal 2 in pass 3 or before the first write.
 */
#include <cstdlib>
#include <string>

#include "cli/interrupt.h"

namespace brennick::cli {

void ArmTestSignal(ConvertOptions& options) {
    const char* at = std::getenv("BRENNICK_TEST_SIGNAL_AT");
    if (at == nullptr) return;
    const std::string request = at;
    const auto sep = request.find('@');
    if (sep == std::string::npos) return;
    const int signal = std::atoi(request.substr(0, sep).c_str());
    const std::string where = request.substr(sep + 1);
    if (where == "backup") {
        // Copied so that a hook already set still runs after the signal and decides the result.
        auto inner = options.beforeFirstWrite;
        options.beforeFirstWrite = [signal, inner](formats::RegularFile& file, std::string& error) {
            RaiseForTest(signal);
            return inner ? inner(file, error) : true;
        };
        return;
    }
    const int pass = std::atoi(where.c_str());
    options.insideRecordWrite = [signal, pass](std::int32_t current) {
        if (current == pass) RaiseForTest(signal);
    };
}

}  // namespace brennick::cli
