// version: the version texts the About window shows, for named files or for
// the maker's four libraries as found from this program.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/pathtext.h"
#include "cli/command_line.h"
#include "cli/host.h"
#include "cli/output.h"
#include "cli/terminal_text.h"
#include "lookup/versionlookup.h"
#include "lookup/versiontexts.h"

namespace brennick::cli {

namespace fs = std::filesystem;

int PrintVersions(const Settings& settings, const EngineHooks& /*hooks*/) {
    const fs::path program = OwnProgramFile();
    const lookup::LookupContext ctx = lookup::HostLookupContext(program);

    if (!settings.operands.empty()) {
        // Each named file: a bare name is looked for like a library, a name with
        // a folder is taken as given.
        bool allFound = true;
        for (const std::string& file : settings.operands) {
            const std::optional<std::string> text =
                lookup::VersionTextOf(base::PathFromUtf8(file), ctx);
            allFound = allFound && text.has_value();
            if (settings.json) {
                Json line;
                PutFileName(line, base::PathFromUtf8(file));
                line["version"] = text ? Json(*text) : Json(nullptr);
                WriteOut(JsonLine(line) + "\n");
            } else {
                WriteOut(EscapeForTerminal(file) + ": " +
                         text.value_or(std::string(lookup::kNotFound)) + "\n");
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
    const std::string line = lookup::ProgramVersionLine(program);
    if (settings.json) {
        Json out;
        out["version"] = line;
        Json rows = Json::object();
        for (std::string_view library : lookup::kMakerLibraries) {
            rows[std::string(library)] = lookup::LibraryRow(fs::path(library), ctx);
        }
        out["libraries"] = rows;
        WriteOut(JsonLine(out) + "\n");
    } else {
        WriteOut(EscapeForTerminal(line) + "\n");
        for (std::string_view library : lookup::kMakerLibraries) {
            WriteOut(std::string(library) + ": " +
                     EscapeForTerminal(lookup::LibraryRow(fs::path(library), ctx)) + "\n");
        }
    }
    FlushOut();
    return kExitOk;
}

}  // namespace brennick::cli
