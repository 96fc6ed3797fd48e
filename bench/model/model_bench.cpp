// Check and Convert on generated model files: the fast engine, the literal
// byte-at-a-time engine, and one plain read of the file for scale.
//
//   model_bench [--benchmark_filter=...]
//
// Files: random bytes with store records planted at random even offsets, in
// /dev/shm (memory, where a flush costs nothing) when it exists, and so is
// the state folder that holds Convert's journals. "256M/19200" is a 256 MiB
// file with 19,200 records, "16M/2000" 16 MiB with 2,000; the literal Convert
// reads the file about 2n + 2 times, so it runs on "1M/100" (1 MiB, 100
// records), where the fast engine runs too for comparison.
// Compare CheckFast, CheckAndLookForAnInterruptedConvert and ConvertFast (its
// journal included: a first Convert, no journal there yet) with PlainRead of
// the same size; the whole programs: bench/model/whole_process.sh.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "model/convert.h"
#include "model/literal_engine.h"
#include "model/scan.h"
#include "model/undo.h"
#include "support/model_bytes.h"
#include "support/test_files.h"

namespace {

using brennick::test::Bytes;

struct Case {
    std::size_t size;
    std::size_t records;
};

const Bytes& Contents(const Case& c) {
    static std::map<std::pair<std::size_t, std::size_t>, Bytes> made;
    Bytes& bytes = made[{c.size, c.records}];
    if (bytes.empty()) {
        std::mt19937_64 rng(42);
        bytes.resize(c.size);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        for (std::size_t i = 0; i < c.records; ++i) {
            const std::size_t at = (rng() % (c.size - 20)) & ~std::size_t{1};
            brennick::test::PutRecord(bytes, at, static_cast<std::uint16_t>(0xDC8E + i % 3));
        }
    }
    return bytes;
}

const std::filesystem::path& Dir() {
    static const brennick::test::TempDir scratch;
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        const std::filesystem::path shm = "/dev/shm";
        if (!std::filesystem::is_directory(shm, ec)) return scratch.path();
        const auto in = shm / ("brennick-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(in, ec);
        return ec ? scratch.path() : in;
    }();
    static const struct Cleanup {
        ~Cleanup() {
            std::error_code ec;
            if (dir != scratch.path()) std::filesystem::remove_all(dir, ec);
        }
    } cleanup;
    return dir;
}

// Convert's journals go beside the files, in a state folder of the bench's own.
const std::filesystem::path& StateFolder() {
    static const std::filesystem::path state = [] {
        const auto folder = Dir() / "state";
        ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
        return folder;
    }();
    return state;
}

std::filesystem::path FileFor(const Case& c) {
    const auto path =
        Dir() / ("bench-" + std::to_string(c.size) + "-" + std::to_string(c.records) + ".mdl");
    brennick::test::WriteBytes(path, Contents(c));
    return path;
}

Case CaseOf(const benchmark::State& state) {
    return {static_cast<std::size_t>(state.range(0)) << 20,
            static_cast<std::size_t>(state.range(1))};
}

// What cat does: read(2) into a 128 KiB buffer.
void PlainRead(benchmark::State& state) {
    const auto path = FileFor(CaseOf(state));
    std::vector<char> buffer(std::size_t{128} << 10);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t total = 0;
        for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += static_cast<std::size_t>(got);
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(CaseOf(state).size));
}

void CheckFast(benchmark::State& state) {
    const auto path = FileFor(CaseOf(state));
    for (auto _ : state) benchmark::DoNotOptimize(brennick::ScanFile(path));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(CaseOf(state).size));
}

// What `check` does: count, and look for a Convert of the file that did not finish.
void CheckAndLookForAnInterruptedConvert(benchmark::State& state) {
    StateFolder();
    const auto path = FileFor(CaseOf(state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(brennick::ScanFile(path));
        benchmark::DoNotOptimize(brennick::InspectJournals(path));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(CaseOf(state).size));
}

void CheckLiteral(benchmark::State& state) {
    const auto path = FileFor(CaseOf(state));
    for (auto _ : state) benchmark::DoNotOptimize(brennick::literal::CountReferences(path));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(CaseOf(state).size));
}

// Convert rewrites the file, so each iteration starts from a fresh copy, with
// no journal of it yet (both made outside the timing).
template <typename Run>
void ConvertWith(benchmark::State& state, Run run) {
    const Case c = CaseOf(state);
    const auto path = FileFor(c);
    const auto& journals = StateFolder();
    for (auto _ : state) {
        state.PauseTiming();
        brennick::test::WriteBytes(path, Contents(c));
        std::error_code ignored;
        for (const auto& entry :
             std::filesystem::directory_iterator(journals / "brennick", ignored))
            std::filesystem::remove(entry.path(), ignored);
        state.ResumeTiming();
        run(path);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.size));
}

void ConvertFast(benchmark::State& state) {
    ConvertWith(state, [](const std::filesystem::path& path) {
        benchmark::DoNotOptimize(brennick::RunConvert(path, {}));
    });
}

void ConvertFastDryRun(benchmark::State& state) {
    brennick::ConvertOptions options;
    options.dryRun = true;
    ConvertWith(state, [&options](const std::filesystem::path& path) {
        benchmark::DoNotOptimize(brennick::RunConvert(path, {}, options));
    });
}

void ConvertLiteral(benchmark::State& state) {
    ConvertWith(state,
                [](const std::filesystem::path& path) { brennick::literal::RunConvert(path, {}); });
}

}  // namespace

BENCHMARK(PlainRead)->Args({256, 19200})->Args({16, 2000})->Unit(benchmark::kMillisecond);
BENCHMARK(CheckFast)->Args({256, 19200})->Args({16, 2000})->Unit(benchmark::kMillisecond);
BENCHMARK(CheckAndLookForAnInterruptedConvert)
    ->Args({256, 19200})
    ->Args({16, 2000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CheckLiteral)->Args({16, 2000})->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertFast)
    ->Args({256, 19200})
    ->Args({16, 2000})
    ->Args({1, 100})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertFastDryRun)->Args({16, 2000})->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertLiteral)->Args({1, 100})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
