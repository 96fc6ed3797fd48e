// The help texts of brennick-cli and its commands. The program's own --help
// is complete on its own (the manual page is made from it); each command's
// --help repeats what applies to that command.
#pragma once

#include <string>

namespace brennick::cli {

std::string ProgramHelp();
std::string CheckHelp();
std::string ConvertHelp();
std::string VersionHelp();

}  // namespace brennick::cli
