// brennick-cli as the tests run it, and what it prints: the program built
// with the tests, its JSON lines, and the JSON names of the store kinds.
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

// Each line of out, parsed as JSON; a line that is no JSON throws.
std::vector<nlohmann::json> JsonLines(const std::string& out);

// A store kind as JSON names it: "rocket", "bomb", "droptank".
const char* KindKey(StoreKind kind);

}  // namespace brennick::test
