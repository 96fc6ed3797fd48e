#include "cli/output.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/host.h"
#include "formats/pathtext.h"

namespace brennick::cli {

namespace {

using Json = nlohmann::ordered_json;

// File names are bytes; names that are not UTF-8 still print, with U+FFFD
// for the bytes that are not.
std::string Dump(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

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

void PrintLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

Output::Output(bool json, std::size_t total)
    : json_(json), progress_(total > kProgressThreshold && StderrIsTerminal()), total_(total) {}

Output::~Output() { ClearProgress(); }

void Output::ClearProgress() {
    if (!progressShown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progressShown_ = false;
}

void Output::Starting(const std::filesystem::path& file) {
    ++done_;
    if (!progress_) return;
    std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", done_, total_, formats::Utf8Of(file).c_str());
    std::fflush(stderr);
    progressShown_ = true;
}

void Output::Problem(const std::filesystem::path& file, const std::string& message) {
    failed_ = true;
    ClearProgress();
    std::fprintf(stderr, "brennick-cli: %s: %s\n", formats::Utf8Of(file).c_str(), message.c_str());
    std::fflush(stderr);
}

void Output::CheckResult(const std::filesystem::path& file, const ReferenceCounts& counts,
                         const std::string& error) {
    if (json_) {
        Json line{{"file", formats::Utf8Of(file)}};
        line.update(CountsJson(counts));
        line["error"] = ErrorJson(error);
        PrintLine(Dump(line));
    } else if (error.empty()) {
        ClearProgress();
        PrintLine(formats::Utf8Of(file) + ": " + CountsText(counts));
    }
    if (!error.empty()) Problem(file, error);
}

void Output::ConvertResult(const std::filesystem::path& file, const ConvertReport& report,
                           bool dryRun) {
    std::string error = report.error;
    const std::int32_t left = TotalOf(report.after);
    if (error.empty() && left > 0) error = "references are left after converting";
    if (json_) {
        PrintLine(Dump(Json{{"file", formats::Utf8Of(file)},
                            {"before", CountsJson(report.before)},
                            {"after", CountsJson(report.after)},
                            {"passes", report.passes},
                            {"error", ErrorJson(error)}}));
    } else if (error.empty()) {
        ClearProgress();
        const ReferenceCounts& b = report.before;
        const ReferenceCounts& a = report.after;
        std::string line = formats::Utf8Of(file) + ": rockets " + std::to_string(b.Rocket) +
                           " -> " + std::to_string(a.Rocket) + ", bombs " + std::to_string(b.Bomb) +
                           " -> " + std::to_string(a.Bomb) + ", drop tanks " +
                           std::to_string(b.DropTank) + " -> " + std::to_string(a.DropTank);
        if (dryRun && report.passes > 0) line += " (dry run, nothing written)";
        PrintLine(line);
    }
    if (!error.empty()) {
        std::string message = error;
        if (left > 0) message += " (" + CountsText(report.after) + " left)";
        Problem(file, message);
    }
}

}  // namespace brennick::cli
