#include "cli/version_command.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/host.h"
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
    const formats::LookupContext ctx = formats::HostLookupContext(program);

    if (!options.files.empty()) {
        // Each named file: a bare name is looked for like a library, a name with
        // a folder is taken as given.
        bool allFound = true;
        for (const std::string& file : options.files) {
            const std::optional<std::string> text =
                formats::VersionTextOf(formats::PathFromUtf8(file), ctx);
            allFound = allFound && text.has_value();
            if (common.json) {
                nlohmann::ordered_json line;
                line["file"] = file;
                line["version"] = text ? nlohmann::ordered_json(*text) : nullptr;
                std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                          << '\n';
            } else {
                std::cout << file << ": " << text.value_or(std::string(formats::kNotFound)) << '\n';
            }
        }
        return allFound ? kExitOk : kExitFailed;
    }

    // As the About window: this program's version line, then the libraries.
    const std::string line = formats::ProgramVersionLine(program).value_or(std::string());
    if (common.json) {
        nlohmann::ordered_json out;
        out["version"] = line;
        nlohmann::ordered_json rows = nlohmann::ordered_json::object();
        for (std::string_view library : formats::kMakerLibraries) {
            rows[std::string(library)] = formats::LibraryRow(fs::path(library), ctx);
        }
        out["libraries"] = rows;
        std::cout << out.dump() << '\n';
    } else {
        std::cout << line << '\n';
        for (std::string_view library : formats::kMakerLibraries) {
            std::cout << library << ": " << formats::LibraryRow(fs::path(library), ctx) << '\n';
        }
    }
    return kExitOk;
}

}  // namespace

Command AddVersionCommand(CLI::App& parent, const CommonOptions& common) {
    auto options = std::make_shared<VersionOptions>();
    CLI::App* sub = parent.add_subcommand(
        "version",
        "Print the version texts the About window shows: with no FILE, this program's "
        "version line and the versions of the maker's four libraries; otherwise the version "
        "of each FILE, or \"Not Found\"");
    sub->add_option("FILE", options->files,
                    "A program or library file; a name without a folder is looked for in this "
                    "program's folder, the current folder and PATH, ignoring case");
    sub->footer("Exit status: 0, except 1 when a named FILE is missing or has no version record.");
    return {sub, [options, &common] { return RunVersion(*options, common); }};
}

}  // namespace brennick::cli
