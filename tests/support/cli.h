// brennick-cli as the tests run it, and what it prints: the program built
// with the tests, the tests' own build of it that stops at a chosen moment,
// its JSON lines, and the JSON names of the store kinds.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/references.h"
#include "support/host.h"

namespace brennick::test {

// The path of the built program.
std::string CliProgram();

// Runs it with args (see RunProgram).
ProgramResult Cli(const std::vector<std::string>& args, StderrTo stderrTo = StderrTo::Pipe,
                  unsigned short columns = 0);

// Runs the tests' build of the tool (tests/cli/brennick_cli_armed.cpp) with
// args, as Cli does; at the point of support/stop_points.h ("inside-record:3",
// "backup") it does what: "kill" ends it at once, as kill -9 or a power cut
// would; a number (from InterruptWays) raises that request to end;
// "await:PATH" waits there until a file PATH exists.
ProgramResult CliStoppedAt(const std::string& what, const std::string& point,
                           const std::vector<std::string>& args);

// The path of the tests' build of the tool, whose first argument is
// WHAT@POINT (tests/cli/brennick_cli_armed.cpp).
std::string CliArmedProgram();

// Each line of out, parsed as JSON; a line that is no JSON throws.
std::vector<nlohmann::json> JsonLines(const std::string& out);

// A store kind as JSON names it: "rocket", "bomb", "droptank".
const char* KindKey(StoreKind kind);

}  // namespace brennick::test
