// brennick-cli: check, convert and undo for model files, and the version
// texts, from the command line.
#include <span>
#include <string>
#include <vector>

#include "cli/host.h"
#include "cli/tool.h"

#ifndef BRENNICK_VERSION
#error "BRENNICK_VERSION is set by the build"
#endif

int main(int argc, char** argv) {
    const std::vector<std::string> args = brennick::cli::Utf8Arguments(argc, argv);
    return brennick::cli::RunTool(std::span(args).subspan(args.empty() ? 0 : 1), BRENNICK_VERSION);
}
