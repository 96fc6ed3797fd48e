/*
 * Starts either build of the command-line tool through RunProgram and turns its printed lines into
 * JSON values that tests can compare.
 */
#include "support/cli.h"

#include <sstream>

namespace brennick::test {

std::string CliProgram() { return BRENNICK_CLI; }

std::string CliArmedProgram() { return BRENNICK_CLI_ARMED; }

ProgramResult Cli(const std::vector<std::string>& args, StderrTo stderrTo, unsigned short columns) {
    return RunProgram(CliProgram(), args, stderrTo, columns);
}

ProgramResult CliStoppedAt(const std::string& what, const std::string& point,
                           const std::vector<std::string>& args) {
    // The stop goes ahead of the tool's own arguments, for example kill@inside-record:3.
    std::vector<std::string> armed = {what + "@" + point};
    armed.insert(armed.end(), args.begin(), args.end());
    return RunProgram(CliArmedProgram(), armed);
}

std::vector<nlohmann::json> JsonLines(const std::string& out) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    // An empty line throws too, as it is no JSON.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

const char* KindKey(StoreKind kind) {
    switch (kind) {
        case StoreKind::Rocket:
            return "rocket";
        case StoreKind::Bomb:
            return "bomb";
        case StoreKind::DropTank:
            // Leaves the switch for the return below, so the function ends with a value on every
            // path.
            break;
    }
    return "droptank";
}

}  // namespace brennick::test
