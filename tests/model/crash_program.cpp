// Runs Convert or undo on a model and ends itself at a named moment, as
// kill -9, a crash or a power cut would (no handler runs, nothing is
// flushed): the crash tests' way to stop the engine anywhere.
//
//   crash_program convert MODEL POINT
//   crash_program undo MODEL POINT
//
// Convert's points:
//   before-journal            after the file was read, before its journal
//   journal-begun             the new journal holds its header alone
//   journal-in-place          the journal is in place, the file untouched
//   between-records:N         before record N (1 for the first) is written
//   inside-record:N:AT:BYTES  record N, at offset AT, torn after BYTES bytes
//                             of filler, as a write cut at a page boundary
//   model-flushed             every record written and flushed, the journal
//                             not yet complete
// Undo's points:
//   undo-marked               the journal says an undo began
//   undo-between:N            before record N (1 for the first) is restored
//   undo-flushed              every record restored, the journal still there
//
// Prints "at POINT" on standard output just before it ends itself. Exits 0
// when the point was never reached (the run ended normally), 2 on bad
// arguments.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/pathtext.h"
#include "files/regularfile.h"
#include "model/convert.h"
#include "model/references.h"
#include "model/undo.h"
#include "support/host.h"

namespace {

using namespace brennick;

std::string gPoint;

[[noreturn]] void EndHere() {
    std::printf("at %s\n", gPoint.c_str());
    std::fflush(stdout);
    test::KillThisProcess();
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(':', from)) != std::string::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

long Number(const std::vector<std::string>& parts, std::size_t i) {
    return i < parts.size() ? std::strtol(parts[i].c_str(), nullptr, 10) : 0;
}

// Writes the first bytes of filler over the record at offset: what the disk
// keeps of a write cut between two pages.
void Tear(const std::filesystem::path& model, long offset, long bytes) {
    files::RegularFile file;
    std::string error;
    if (!file.Open(model, files::RegularFile::Mode::Update, error) ||
        !file.WriteAt(static_cast<std::uint64_t>(offset),
                      std::span(kFiller).first(static_cast<std::size_t>(bytes)), error)) {
        std::fprintf(stderr, "cannot tear the record: %s\n", error.c_str());
        std::exit(3);
    }
}

int RunConvertUntil(const std::filesystem::path& model, const std::vector<std::string>& point) {
    const std::string& name = point[0];
    ConvertOptions options;
    if (name == "before-journal") {
        options.beforeFirstWrite = [](files::RegularFile&, std::string&) -> bool { EndHere(); };
    } else if (name == "journal-begun" || name == "journal-in-place" || name == "model-flushed") {
        const ConvertStep step = name == "journal-begun"      ? ConvertStep::JournalBegun
                                 : name == "journal-in-place" ? ConvertStep::JournalInPlace
                                                              : ConvertStep::ModelFlushed;
        options.reached = [step](ConvertStep now) {
            if (now == step) EndHere();
        };
    } else if (name == "between-records" || name == "inside-record") {
        const long n = Number(point, 1);
        const bool torn = name == "inside-record";
        const long at = Number(point, 2);
        const long bytes = Number(point, 3);
        options.insideRecordWrite = [=](std::int32_t pass) {
            if (pass != n) return;
            if (torn) Tear(model, at, bytes);
            EndHere();
        };
    } else {
        return 2;
    }
    const ConvertReport report = RunConvert(model, {}, options);
    std::printf("ended: %s\n", report.error.c_str());
    return 0;
}

int RunUndoUntil(const std::filesystem::path& model, const std::vector<std::string>& point) {
    const std::string& name = point[0];
    UndoOptions options;
    if (name == "undo-marked" || name == "undo-flushed") {
        const UndoStep step = name == "undo-marked" ? UndoStep::Marked : UndoStep::ModelFlushed;
        options.reached = [step](UndoStep now) {
            if (now == step) EndHere();
        };
    } else if (name == "undo-between") {
        const long n = Number(point, 1);
        options.insideRecordWrite = [n](std::int64_t record) {
            if (record == n) EndHere();
        };
    } else {
        return 2;
    }
    const UndoReport report = RunUndo(model, options);
    std::printf("ended: %s\n", report.error.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: crash_program convert|undo MODEL POINT\n");
        return 2;
    }
    const std::string command = argv[1];
    const std::filesystem::path model = brennick::base::PathFromUtf8(argv[2]);
    gPoint = argv[3];
    const std::vector<std::string> point = Split(gPoint);
    const int status = command == "convert" ? RunConvertUntil(model, point)
                       : command == "undo"  ? RunUndoUntil(model, point)
                                            : 2;
    if (status == 2) std::fprintf(stderr, "unknown command or point: %s %s\n", argv[1], argv[3]);
    return status;
}
