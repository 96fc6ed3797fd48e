/*
 * Takes the tool from its arguments to its exit status: ReadArguments picks a command, the
 * command's run function does the work, and a std::exception from either ends as one message on
 * standard error.
 */
#include "cli/tool.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "cli/command_line.h"
#include "cli/host.h"
#include "cli/output.h"

namespace brennick::cli {

int RunTool(std::span<const std::string> args, std::string_view version, const EngineHooks& hooks) {
    const Console console;
    const std::string program(Program().name);
    try {
        // Every path is built from these UTF-8 arguments (base::PathFromUtf8).
        const Invocation invocation =
            ReadArguments(std::vector<std::string>(args.begin(), args.end()),
                          program + " " + std::string(version));
        if (invocation.command == nullptr) return invocation.status;
        const int status = invocation.command->run(invocation.settings, hooks);
        // Flushed inside the try, so that an exception from the flush is still reported and the
        // status becomes kExitFailed.
        FlushOut();
        return status;
    } catch (const std::exception& e) {
        // StandardOutputError among them.
        std::fprintf(stderr, "%s: %s\n", program.c_str(), e.what());
        return kExitFailed;
    }
}

}  // namespace brennick::cli
