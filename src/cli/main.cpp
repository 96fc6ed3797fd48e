// brennick-cli: Check and Convert for model files from the command line.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/host.h"
#include "cli/output.h"

#ifndef BRENNICK_VERSION
#error "BRENNICK_VERSION is set by the build"
#endif

int main(int argc, char** argv) {
    using namespace brennick::cli;
    const Console console;
    try {
        // Every path is built from these UTF-8 arguments (base::PathFromUtf8).
        const std::vector<std::string> args = Utf8Arguments(argc, argv);
        const Invocation invocation = ReadArguments(
            std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()),
            std::string(Program().name) + " " BRENNICK_VERSION);
        if (invocation.command == nullptr) return invocation.status;
        const int status = invocation.command->run(invocation.settings);
        FlushOut();
        return status;
    } catch (const std::exception& e) {
        // StandardOutputError among them.
        std::fprintf(stderr, "%s: %s\n", std::string(Program().name).c_str(), e.what());
        return kExitFailed;
    }
}
