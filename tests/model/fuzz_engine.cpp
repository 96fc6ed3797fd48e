// Feeds arbitrary bytes, as a model file, to the fast engine and to the
// literal byte-at-a-time one; any difference in counts, in the hook calls of
// Convert (a real run and a dry run) or in the bytes left aborts.
//
// The files live in memory (memfd), reached by their /proc/self/fd paths, so
// that nothing is left behind when a run stops; the journals of Convert go to
// a state folder of the harness's own, in memory too where there is one.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "model/convert.h"
#include "model/literal_engine.h"
#include "model/scan.h"
#include "support/hook_recorder.h"

namespace {

using brennick::test::HookRecorder;

struct MemFile {
    int fd = -1;
    std::string path;

    explicit MemFile(const char* name) {
        fd = ::memfd_create(name, MFD_CLOEXEC);
        if (fd < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path = "/proc/self/fd/" + std::to_string(fd);
    }

    void Fill(const std::uint8_t* data, std::size_t size) const {
        if (::ftruncate(fd, 0) != 0) std::abort();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t put = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
            if (put <= 0) std::abort();
            done += static_cast<std::size_t>(put);
        }
    }

    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)));
        if (!bytes.empty() &&
            ::pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
            std::abort();
        return bytes;
    }
};

// A state folder for the journals, made before the first input, emptied
// before each (journals stay until removed, and one kept for an earlier
// input would serve a later one that looks like it converted in part:
// another run than the literal engine's), and removed at the end of the run.
class OwnStateFolder {
  public:
    OwnStateFolder() {
        std::error_code error;
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path base = std::filesystem::is_directory(shm, error)
                                               ? shm
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "brennick-fuzz-state-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        folder_ = pattern;
        ::setenv("XDG_STATE_HOME", pattern.c_str(), 1);
    }
    ~OwnStateFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    OwnStateFolder(const OwnStateFolder&) = delete;
    OwnStateFolder& operator=(const OwnStateFolder&) = delete;

    void Empty() const {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }

  private:
    std::filesystem::path folder_;
};

void Fail(const char* what) {
    std::fprintf(stderr, "fast and literal engines differ: %s\n", what);
    std::abort();
}

void PrintCalls(const char* title, const std::vector<std::string>& calls) {
    std::fprintf(stderr, "%s:\n", title);
    for (const auto& call : calls) std::fprintf(stderr, "  %s\n", call.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * 1024) return 0;  // the literal engine is slow by design
    static const OwnStateFolder state;
    state.Empty();
    static const MemFile fast("fast.mdl");
    static const MemFile slow("literal.mdl");
    static const MemFile dry("dry.mdl");
    // Chunks of 64 bytes up to 1 KiB, chosen by the input's length, put
    // chunk boundaries into small inputs at every alignment.
    brennick::SetScanChunkSizeForTesting(64 + 2 * (size % 481));
    const std::vector<std::uint8_t> original(data, data + size);
    fast.Fill(data, size);
    slow.Fill(data, size);
    dry.Fill(data, size);

    const brennick::ScanResult scan = brennick::ScanFile(fast.path);
    if (!scan.error.empty()) Fail(scan.error.c_str());
    if (!(scan.counts == brennick::literal::CountReferences(slow.path))) Fail("counts");

    HookRecorder fastHooks;
    HookRecorder slowHooks;
    HookRecorder dryHooks;
    const brennick::ConvertReport report = brennick::RunConvert(fast.path, fastHooks.Hooks());
    brennick::literal::RunConvert(slow.path, slowHooks.Hooks());
    brennick::ConvertOptions dryRun;
    dryRun.dryRun = true;
    const brennick::ConvertReport dryReport =
        brennick::RunConvert(dry.path, dryHooks.Hooks(), dryRun);

    if (fastHooks.calls != slowHooks.calls) {
        PrintCalls("fast", fastHooks.calls);
        PrintCalls("literal", slowHooks.calls);
        Fail("hook calls of Convert");
    }
    if (dryHooks.calls != slowHooks.calls) {
        PrintCalls("dry run", dryHooks.calls);
        PrintCalls("literal", slowHooks.calls);
        Fail("hook calls of a dry run");
    }
    if (fast.Bytes() != slow.Bytes()) Fail("bytes after Convert");
    if (dry.Bytes() != original) Fail("a dry run wrote");
    if (!report.error.empty() || !dryReport.error.empty()) Fail("an error on a plain file");
    if (!(report.after == brennick::ReferenceCounts{})) Fail("references left");
    if (report.overwritten != dryReport.overwritten) Fail("overwrites of a dry run");
    return 0;
}
