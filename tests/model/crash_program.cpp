// Runs Convert or undo on a model and ends itself at a named moment, as
// kill -9, a crash or a power cut would (no handler runs, nothing is
// flushed): the crash tests' way to stop the engine anywhere.
//
//   crash_program convert MODEL POINT
//   crash_program undo MODEL POINT
//
// The POINTs are those of support/stop_points.h ("between-records:3",
// "inside-record:2:4090:6", "undo-chosen", ...).
//
// Prints "at POINT" on standard output just before it ends itself. Exits 0
// when the point was never reached (the run ended normally), 2 on bad
// arguments.
#include <cstdio>
#include <string>

#include "base/pathtext.h"
#include "files/regularfile.h"
#include "model/convert.h"
#include "model/references.h"
#include "model/undo.h"
#include "support/host.h"
#include "support/stop_points.h"

int main(int argc, char** argv) {
    using namespace brennick;
    const std::string command = argc == 4 ? argv[1] : "";
    const auto point = argc == 4 ? test::StopPoint::Named(argv[3]) : std::nullopt;
    if ((command != "convert" && command != "undo") || !point ||
        point->OfUndo() != (command == "undo")) {
        std::fprintf(stderr, "usage: crash_program convert|undo MODEL POINT\n");
        return 2;
    }
    const std::filesystem::path model = base::PathFromUtf8(argv[2]);
    const auto endHere = [&point] {
        std::printf("at %s\n", point->Name().c_str());
        std::fflush(stdout);
        test::KillThisProcess();
    };
    std::string error;
    if (command == "convert") {
        ConvertOptions options;
        point->Arm(options, endHere);
        error = RunConvert(model, {}, options).error;
    } else {
        UndoOptions options;
        point->Arm(options, endHere);
        error = RunUndo(model, options).error;
    }
    std::printf("ended: %s\n", error.c_str());
    return 0;
}
