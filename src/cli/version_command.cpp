/*
 * Adds the version subcommand and runs it. AddVersionCommand ties the FILE operands to a
 * VersionOptions and returns a Command whose function calls RunVersion after parsing. RunVersion
 * looks up each named file, or without names prints this program's version line and a row for each
 * of the maker's libraries, as text or as JSON. Rows go through WriteOut, and FlushOut is called
 * before each return.
 */
#include "cli/version_command.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/help_text.h"
#include "cli/host.h"
#include "cli/json_name.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "formats/aboutversions.h"
#include "formats/pathtext.h"
#include "formats/versionlookup.h"

namespace brennick::cli {

namespace {

namespace fs = std::filesystem;

struct VersionOptions {
    std::vector<std::string> files;
};

int RunVersion(const VersionOptions& options, const CommonOptions& common) {
    const fs::path program = OwnProgramFile();
    // Built once from this program's own path and shared by all the lookups below.
    const formats::LookupContext ctx = formats::HostLookupContext(program);

    if (!options.files.empty()) {
        // Each named file: a bare name is looked for like a library, a name with
        // a folder is taken as given.
        bool allFound = true;
        // Files are handled in the order given, and a name given twice gets two rows. A failed
        // lookup does not stop the loop.
        for (const std::string& file : options.files) {
            const std::optional<std::string> text =
                formats::VersionTextOf(formats::PathFromUtf8(file), ctx);
            // One missing text is enough to make the final status kExitFailed, even when later
            // files are found.
            allFound = allFound && text.has_value();
            if (common.json) {
                // Each file gets a JSON object on its own line, so rows can be read as they
                // arrive; a missing text becomes null, not the kNotFound text.
                Json line;
                PutFileName(line, formats::PathFromUtf8(file));
                line["version"] = text ? Json(*text) : Json(nullptr);
                WriteOut(JsonLine(line) + "\n");
            } else {
                WriteOut(EscapeForTerminal(file) + ": " +
                         text.value_or(std::string(formats::kNotFound)) + "\n");
            }
            if (!text) {
                FlushOut();  // the row first, where both streams meet
                std::fprintf(stderr, "brennick-cli: %s: not found, or it has no version record\n",
                             EscapeForTerminal(file).c_str());
                std::fflush(stderr);
            }
        }
        FlushOut();
        return allFound ? kExitOk : kExitFailed;
    }

    // As the About window: this program's version line, then the libraries.
    const std::string line = formats::ProgramVersionLine(program);
    if (common.json) {
        Json out;
        out["version"] = line;
        // Unlike the rows for named files, the libraries share one object, keyed by library name,
        // within a single line of output.
        Json rows = Json::object();
        for (std::string_view library : formats::kMakerLibraries) {
            rows[std::string(library)] = formats::LibraryRow(fs::path(library), ctx);
        }
        out["libraries"] = rows;
        WriteOut(JsonLine(out) + "\n");
    } else {
        WriteOut(EscapeForTerminal(line) + "\n");
        for (std::string_view library : formats::kMakerLibraries) {
            WriteOut(std::string(library) + ": " +
                     EscapeForTerminal(formats::LibraryRow(fs::path(library), ctx)) + "\n");
        }
    }
    FlushOut();
    // The status is kExitOk whatever the library rows say; only the branch for named files can
    // return kExitFailed.
    return kExitOk;
}

}  // namespace

Command AddVersionCommand(CLI::App& parent, CommonOptions& common) {
    // CLI11 keeps a reference to options->files and fills it while parsing, after this function
    // has returned. The lambda's copy of the pointer keeps the vector alive for as long as the
    // returned Command holds it.
    auto options = std::make_shared<VersionOptions>();
    CLI::App* sub = parent.add_subcommand(
        "version",
        "Print the version texts the About window shows: with no FILE, this program's "
        "version line and the versions of the maker's four libraries; otherwise the version "
        "of each FILE, or \"Not Found\"");
    sub->add_option("FILE", options->files,
                    "A program or library file; a name without a folder is looked for in this "
                    "program's folder, the current folder and PATH, ignoring case");
    AddJsonOption(*sub, common);
    // Replaces the help that CLI11 would generate with the text of VersionHelp, whatever the
    // format mode.
    sub->formatter_fn(
        [](const CLI::App*, std::string, CLI::AppFormatMode) { return VersionHelp(); });
    // common is held by reference, so it must outlive the returned Command; its values are read
    // when the command runs, after parsing has set them.
    return {sub, [options, &common] { return RunVersion(*options, common); }};
}

}  // namespace brennick::cli
