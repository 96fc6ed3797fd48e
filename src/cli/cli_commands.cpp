#include "cli/cli_commands.h"

#include <memory>

#include "cli/backup.h"
#include "cli/file_list.h"
#include "cli/output.h"
#include "model/commands.h"
#include "model/scan.h"

namespace brennick::cli {

namespace {

struct PathsOption {
    std::vector<std::string> paths;
};

void AddPaths(CLI::App& app, PathsOption& option) {
    app.add_option("PATH", option.paths,
                   "Model files, or folders to search for .mdl files (in any case of the "
                   "extension) at any depth")
        ->required();
}

}  // namespace

Command AddCheckCommand(CLI::App& parent, const CommonOptions& common) {
    auto options = std::make_shared<PathsOption>();
    CLI::App* app = parent.add_subcommand(
        "check", "Count the rocket, bomb and drop-tank references of each model file");
    AddPaths(*app, *options);
    return {app, [options, &common] {
                const std::vector<Target> targets = CollectTargets(options->paths);
                Output out(common.json, targets.size());
                for (const Target& target : targets) {
                    out.Starting(target.path);
                    if (!target.error.empty()) {
                        out.CheckResult(target.path, {}, target.error);
                        continue;
                    }
                    const ScanResult scan = ScanFile(target.path);
                    out.CheckResult(target.path, scan.counts, scan.error);
                }
                return out.Failed() ? kExitFailed : kExitOk;
            }};
}

Command AddConvertCommand(CLI::App& parent, const CommonOptions& common) {
    struct ConvertOptionsSet : PathsOption {
        bool dryRun = false;
        bool backup = false;
    };
    auto options = std::make_shared<ConvertOptionsSet>();
    CLI::App* app = parent.add_subcommand(
        "convert", "Overwrite those references with filler, in place (the file keeps its length)");
    app->footer(
        "Each reference record is overwritten with filler words of the same length; every "
        "other byte stays as it was. There is no undo: use --backup to keep a copy.");
    app->add_flag("-n,--dry-run", options->dryRun, "Report what would change; write nothing");
    app->add_flag("-b,--backup", options->backup,
                  "Keep a copy FILE.bak of each file before changing it; a file whose backup "
                  "already exists is left alone");
    AddPaths(*app, *options);
    return {app, [options, &common] {
                const std::vector<Target> targets = CollectTargets(options->paths);
                Output out(common.json, targets.size());
                for (const Target& target : targets) {
                    out.Starting(target.path);
                    if (!target.error.empty()) {
                        ConvertReport failed;
                        failed.error = target.error;
                        out.ConvertResult(target.path, failed, options->dryRun);
                        continue;
                    }
                    ConvertOptions convert;
                    convert.dryRun = options->dryRun;
                    if (options->backup) {
                        convert.beforeFirstWrite = [&target](formats::RegularFile& file,
                                                             std::string& error) {
                            return WriteBackup(file, target.path, error);
                        };
                    }
                    const ConvertReport report = RunConvert(target.path, {}, convert);
                    out.ConvertResult(target.path, report, options->dryRun);
                }
                return out.Failed() ? kExitFailed : kExitOk;
            }};
}

}  // namespace brennick::cli
