// brennick-cli as the tests build it to stop it at a chosen moment: the
// tool's own run (cli/tool.h) with the engine's hooks armed at one point of
// support/stop_points.h. Only the tests build it; the shipped program has no
// such way in.
//
//   brennick_cli_armed WHAT@POINT ARGUMENT...
//
// WHAT is "kill", which ends the program at once at POINT, as kill -9 or a
// power cut would (no handler, no flush), the number of a request to end
// (support/host.h, InterruptWays), raised there as the system delivers it,
// "await:PATH", which waits there until a file PATH exists (so that a test
// can act at that moment, then let the program go on), or "kill-in-copy",
// which ends the program by SIGKILL at its first write past the first 64 KiB
// of a file after POINT (at "backup": part way through the backup copy of a
// larger model; POSIX only, elsewhere it exits 3).
// The ARGUMENTs are the tool's own. A request it cannot read exits 2 with a
// line on standard error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "base/pathtext.h"
#include "cli/host.h"
#include "cli/interrupt.h"
#include "cli/tool.h"
#include "model/recordsection.h"
#include "support/host.h"
#include "support/stop_points.h"

#ifndef BRENNICK_VERSION
#error "BRENNICK_VERSION is set by the build"
#endif

namespace {

using namespace brennick;

// What to do at the point, from WHAT; nothing when WHAT is neither. A request
// to end raised inside a record's write is held until the record is whole,
// so that it is taken once the program waits for it there; raised anywhere
// else, it is taken when the program has it (on Windows the handler runs on
// a thread of its own, which must have made the request before the run asks
// for it at the next record).
std::optional<std::function<void()>> Action(const std::string& what, bool insideRecord) {
    if (what == "kill") return std::function<void()>([] { test::KillThisProcess(); });
    if (what == "kill-in-copy") {
        return std::function<void()>([] {
            const std::string why = test::EndAtAWritePast(64 * 1024);
            if (why.empty()) return;
            std::fprintf(stderr, "brennick_cli_armed: %s\n", why.c_str());
            std::exit(3);
        });
    }
    static constexpr std::string_view kAwait = "await:";
    if (what.starts_with(kAwait)) {
        return std::function<void()>([path = base::PathFromUtf8(what.substr(kAwait.size()))] {
            std::error_code ignored;
            while (!std::filesystem::exists(path, ignored))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    }
    for (const test::InterruptWay& way : test::InterruptWays()) {
        if (what != std::to_string(way.number)) continue;
        return std::function<void()>([number = way.number, insideRecord] {
            test::RaiseInterrupt(number, [insideRecord] {
                return cli::InterruptRequested() || (insideRecord && RecordBoundaryAwaited());
            });
        });
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = cli::Utf8Arguments(argc, argv);
    const std::string request = args.size() > 1 ? args[1] : std::string();
    const std::size_t at = request.rfind('@');
    const auto point =
        at == std::string::npos ? std::nullopt : test::StopPoint::Named(request.substr(at + 1));
    const bool insideRecord = point && (point->Name().starts_with("inside-record") ||
                                        point->Name().starts_with("undo-inside"));
    const auto act = Action(request.substr(0, at), insideRecord);
    if (!act || !point) {
        std::fprintf(stderr, "usage: brennick_cli_armed WHAT@POINT ARGUMENT... (not '%s')\n",
                     request.c_str());
        return 2;
    }
    cli::EngineHooks hooks;
    hooks.convert = [&](const std::filesystem::path&, ConvertOptions& options) {
        point->Arm(options, *act);
    };
    hooks.undo = [&](const std::filesystem::path&, UndoOptions& options) {
        point->Arm(options, *act);
    };
    return cli::RunTool(std::span(args).subspan(2), BRENNICK_VERSION, hooks);
}
