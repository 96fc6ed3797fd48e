// brennick-cli version: the version texts the About window shows, for named
// files or for the maker's four libraries as found from this program.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/cli_commands.h"

namespace brennick::cli {

Command AddVersionCommand(CLI::App& parent, CommonOptions& common);

}  // namespace brennick::cli
