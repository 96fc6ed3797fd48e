#include "cli/output.h"

#include <cstdio>

#include "cli/json_name.h"
#include "cli/name_bytes.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"

namespace brennick::cli {

namespace {

Json CountsJson(const ReferenceCounts& counts) {
    return Json{{"rocket", counts.Rocket}, {"bomb", counts.Bomb}, {"droptank", counts.DropTank}};
}

Json ErrorJson(const std::string& error) { return error.empty() ? Json(nullptr) : Json(error); }

std::string Counted(std::int32_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string CountsText(const ReferenceCounts& c) {
    return Counted(c.Rocket, "rocket", "rockets") + ", " + Counted(c.Bomb, "bomb", "bombs") + ", " +
           Counted(c.DropTank, "drop tank", "drop tanks");
}

std::string RecordLine(const StoreRecord& record) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(record.offset));
    return "  offset " + std::to_string(record.offset) + " (0x" + hex +
           "): " + KindText(record.kind) + "\n";
}

std::string RecordJson(const StoreRecord& record) {
    return "{\"offset\":" + std::to_string(record.offset) + ",\"kind\":\"" + KindKey(record.kind) +
           "\"}";
}

}  // namespace

const char* KindText(StoreKind kind) {
    switch (kind) {
        case StoreKind::Rocket:
            return "rocket";
        case StoreKind::Bomb:
            return "bomb";
        case StoreKind::DropTank:
            break;
    }
    return "drop tank";
}

const char* KindKey(StoreKind kind) {
    return kind == StoreKind::DropTank ? "droptank" : KindText(kind);
}

Output::Output(bool json, std::size_t total, bool listRecords)
    : json_(json),
      listRecords_(listRecords),
      total_(total),
      progress_(total > kProgressThreshold) {}

void Output::Starting(const std::filesystem::path& file) {
    ++done_;
    progress_.Show(done_, total_, ShownName(file));
}

void Output::Row(const std::string& line) {
    progress_.MakeRoomForOutput();
    WriteOut(line);
    WriteOut("\n");
    FlushOut();
}

void Output::Problem(const std::filesystem::path& file, const std::string& message) {
    failed_ = true;
    progress_.Clear();
    FlushOut();  // the rows before it come first where both streams meet
    const std::string line =
        "brennick-cli: " + ShownName(file) + ": " + EscapeForTerminal(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string Output::ListRecords(const RecordWalk& records) {
    bool first = true;
    return records([&](const StoreRecord& record) {
        if (json_) {
            if (!first) WriteOut(",");
            WriteOut(RecordJson(record));
        } else {
            WriteOut(RecordLine(record));
        }
        first = false;
    });
}

void Output::CheckResult(const std::filesystem::path& file, const ReferenceCounts& counts,
                         const std::string& error, const RecordWalk* records) {
    std::string problem = error;
    if (json_) {
        Json line;
        PutFileName(line, file);
        line.update(CountsJson(counts));
        if (!listRecords_ || records == nullptr) {
            if (listRecords_) line["records"] = nullptr;
            line["error"] = ErrorJson(error);
            Row(JsonLine(line));
        } else {
            // The records go out as they are found: a file may hold millions.
            std::string head = JsonLine(line);
            head.pop_back();  // the closing brace
            progress_.MakeRoomForOutput();
            WriteOut(head + ",\"records\":[");
            problem = ListRecords(*records);
            Row("],\"error\":" + JsonLine(ErrorJson(problem)) + "}");
        }
    } else if (error.empty()) {
        progress_.MakeRoomForOutput();
        WriteOut(ShownName(file) + ": " + CountsText(counts) + "\n");
        if (listRecords_ && records != nullptr) problem = ListRecords(*records);
        FlushOut();
    }
    if (!problem.empty()) Problem(file, problem);
}

void Output::ConvertResult(const std::filesystem::path& file, const ConvertReport& report,
                           bool dryRun) {
    std::string error = report.error;
    const std::int32_t left = TotalOf(report.after);
    if (error.empty() && left > 0) error = "references are left after converting";
    if (json_) {
        Json line;
        PutFileName(line, file);
        line["before"] = CountsJson(report.before);
        line["after"] = CountsJson(report.after);
        line["passes"] = report.passes;
        line["error"] = ErrorJson(error);
        Row(JsonLine(line));
    } else if (error.empty()) {
        const ReferenceCounts& b = report.before;
        const ReferenceCounts& a = report.after;
        std::string line = ShownName(file) + ": rockets " + std::to_string(b.Rocket) + " -> " +
                           std::to_string(a.Rocket) + ", bombs " + std::to_string(b.Bomb) + " -> " +
                           std::to_string(a.Bomb) + ", drop tanks " + std::to_string(b.DropTank) +
                           " -> " + std::to_string(a.DropTank);
        if (dryRun && report.passes > 0) line += " (dry run, nothing written)";
        Row(line);
    }
    if (!error.empty()) {
        std::string message = error;
        if (left > 0) message += " (" + CountsText(report.after) + " left)";
        Problem(file, message);
    }
}

}  // namespace brennick::cli
