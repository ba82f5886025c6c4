// Scan throughput against a plain buffered read of the same file, and extraction and
// package writing against zlib's own inflate and level-8 deflate of the same bytes.
// Every figure that matters is a ratio measured within the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <vector>

#include "BenchFiles.h"
#include "engine/ExtractEntries.h"
#include "engine/FileServices.h"
#include "engine/FormulaGapFill.h"
#include "engine/FormulaPrefix.h"
#include "engine/PackageSource.h"
#include "engine/SalvageFormula.h"
#include "engine/ScanPackage.h"
#include "engine/WritePackage.h"
#include "support/LongFormula.h"
#include "support/TestFiles.h"
#include "support/Zip.h"

namespace qff::bench {
namespace {

constexpr std::uint64_t kDamagedSize = std::uint64_t{512} << 20;
constexpr int kScatteredMembers = 3000;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A plain read of the whole file through a 1 MiB buffer: the floor for any scan.
double PlainReadSeconds(const std::filesystem::path& path) {
    std::vector<char> buffer(1 << 20);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const auto start = Clock::now();
    std::uint64_t offset = 0;
    while (true) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (got <= 0) {
            break;
        }
        offset += static_cast<std::uint64_t>(got);
        benchmark::DoNotOptimize(buffer.data());
    }
    const double seconds = Seconds(Clock::now() - start);
    ::close(fd);
    return seconds;
}

double MaxRssMiB() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_Scan(benchmark::State& state) {
    const auto filler = static_cast<Filler>(state.range(0));
    const auto path = DamagedFile(filler, kDamagedSize, kScatteredMembers);
    PlainReadSeconds(path);  // bring the file into the page cache
    const auto bufferSize = static_cast<std::size_t>(state.range(1)) << 10;
    double readBest = 1e9;
    double scanBest = 1e9;
    std::size_t rows = 0;
    for (auto _ : state) {
        // The baseline is taken next to every scan so that both see the same machine.
        state.PauseTiming();
        readBest = std::min(readBest, PlainReadSeconds(path));
        state.ResumeTiming();
        const auto start = Clock::now();
        PackageSource source;
        source.Open(path);
        EntryTable table;
        std::atomic<int> running{1};
        ScanSource(source, source.Length(), table, running, bufferSize);
        scanBest = std::min(scanBest, Seconds(Clock::now() - start));
        rows = table.size();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["read_GBps"] = static_cast<double>(kDamagedSize) / readBest / 1e9;
    state.counters["scan_GBps"] = static_cast<double>(kDamagedSize) / scanBest / 1e9;
    // Best against best: both runs see the machine at its least disturbed.
    state.counters["scan_x_read"] = scanBest / readBest;
    state.counters["max_rss_MiB"] = MaxRssMiB();
    state.SetBytesProcessed(static_cast<std::int64_t>(kDamagedSize) * state.iterations());
}
BENCHMARK(BM_Scan)
    ->ArgsProduct({{static_cast<int>(Filler::kRandom), static_cast<int>(Filler::kZeros),
                    static_cast<int>(Filler::kLetterP)},
                   {256, 1024}})
    ->ArgNames({"filler_random0_zeros1_P2", "buffer_KiB"})
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

// A member whose header lies about its sizes (compressed size 0, flag bit 3, as
// bsdtar writes them) is measured by inflating it during the scan. That must cost no
// more than inflating it: the scan of such a package against zlib's own inflate of
// the same stream, best against best within one run.
void BM_RecoverLyingMember(benchmark::State& state) {
    const auto path = BenchFolder() / "lying-member.odf";
    static const std::string stream = test::RawDeflate(XmlLikeText(std::size_t{64} << 20, 7), 6);
    {
        std::string header("PK\3\4\x14\0\x08\0\x08\0\0\0\0\0", 14);
        header += std::string(8, '\0');          // CRC 0, compressed size 0
        header += std::string("\0\0\0\x04", 4);  // a size, 64 MiB
        header += std::string("\x0b\0\0\0", 4);  // name length 11, no extra
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << header << "content.xml" << stream;
    }
    std::vector<unsigned char> output(1 << 16);
    double inflateBest = 1e9;
    double scanBest = 1e9;
    std::uint32_t measured = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto start = Clock::now();
        benchmark::DoNotOptimize(test::InflatedLength(
            reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), output));
        inflateBest = std::min(inflateBest, Seconds(Clock::now() - start));
        state.ResumeTiming();
        start = Clock::now();
        PackageSource source;
        source.Open(path);
        EntryTable table;
        std::atomic<int> running{1};
        ScanSource(source, source.Length(), table, running);
        scanBest = std::min(scanBest, Seconds(Clock::now() - start));
        measured = table.empty() ? 0 : table[0].entry.compressedSize;
    }
    state.counters["measured_ok"] = measured == stream.size() ? 1 : 0;
    state.counters["recover_x_inflate"] = scanBest / inflateBest;
}
BENCHMARK(BM_RecoverLyingMember)->Iterations(5)->Unit(benchmark::kMillisecond);

class NullHost : public EngineHost {
  public:
    void AppendLogLine(const std::string&, ColorRef) override {}
    int ShowAppMessage(const std::string&, unsigned) override { return kIdOk; }
    void ResetFileEstimate() override {}
    void SetFileRange(int) override {}
    void SetFilePosition(int) override {}
};

// The realistic package, its members' bytes and their total size.
struct Realistic {
    std::filesystem::path folder;
    std::filesystem::path package;
    std::vector<std::string> files;
    std::uint64_t bytes = 0;
};

const Realistic& RealisticPackage() {
    static const Realistic realistic = [] {
        Realistic r;
        r.folder = RealisticFolder(std::uint64_t{24} << 20);
        r.package = BenchFolder() / "realistic.odf";
        WritePackage(r.folder, r.package);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(r.folder)) {
            if (entry.is_regular_file()) {
                r.files.push_back(test::ReadFile(entry.path()));
                r.bytes += r.files.back().size();
            }
        }
        return r;
    }();
    return realistic;
}

// zlib alone: inflate every member from memory into memory.
void BM_ZlibInflate(benchmark::State& state) {
    const Realistic& r = RealisticPackage();
    std::vector<std::string> streams;
    for (const auto& file : r.files) {
        streams.push_back(test::RawDeflate(file, 8));
    }
    std::vector<unsigned char> out(1 << 20);
    for (auto _ : state) {
        for (std::size_t i = 0; i < streams.size(); ++i) {
            benchmark::DoNotOptimize(test::InflatedLength(
                reinterpret_cast<const unsigned char*>(streams[i].data()), streams[i].size(), out));
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(r.bytes) * state.iterations());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The whole extraction of the package into a per-file folder.
void BM_ExtractEntries(benchmark::State& state) {
    const Realistic& r = RealisticPackage();
    NullHost host;
    EntryTable table;
    std::atomic<int> running{1};
    ScanPackage(r.package, table, running, host);
    const auto folder = BenchFolder() / "extracted";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        state.ResumeTiming();
        ExtractEntries(folder, r.package, table, host);
    }
    state.counters["members"] = static_cast<double>(table.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(r.bytes) * state.iterations());
}
BENCHMARK(BM_ExtractEntries)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// zlib alone: level-8 raw deflate of every member, memory to memory.
void BM_ZlibDeflate8(benchmark::State& state) {
    const Realistic& r = RealisticPackage();
    for (auto _ : state) {
        for (const auto& file : r.files) {
            benchmark::DoNotOptimize(test::RawDeflate(file, 8));
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(r.bytes) * state.iterations());
}
BENCHMARK(BM_ZlibDeflate8)->Unit(benchmark::kMillisecond)->Iterations(3);

// Packing the folder into a new package on disk.
void BM_WritePackage(benchmark::State& state) {
    const Realistic& r = RealisticPackage();
    const auto out = BenchFolder() / "MENDED_realistic.odf";
    for (auto _ : state) {
        benchmark::DoNotOptimize(WritePackage(r.folder, out));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(r.bytes) * state.iterations());
}
BENCHMARK(BM_WritePackage)->Unit(benchmark::kMillisecond)->Iterations(3);

// A formula body nested a million levels deep: rows in rows, each with a prefix of its
// own, around one identifier per level, cut off before any row closes.
std::string MillionLevels() {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><semantics>";
    text.reserve(text.size() + 40000000);
    for (int i = 0; i < 1000000; ++i) {
        text += "<mrow xmlns:p=\"n\"><mi>a</mi>";
    }
    return text;
}

// The rebuild alone, every level kept: linear in its input, whatever the depth.
void BM_RebuildMillionLevels(benchmark::State& state) {
    const std::string text = MillionLevels();
    FormulaRebuildRules rules;
    rules.deepest = SIZE_MAX;
    for (auto _ : state) {
        const auto rebuilt = RebuildFormulaPrefix(text, rules);
        benchmark::DoNotOptimize(rebuilt);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RebuildMillionLevels)->Unit(benchmark::kMillisecond)->Iterations(3);

// The salvage of the same body deflated and cut off at the end of the file: inflated
// in step with its input, then rebuilt and cut where the office suite would refuse it.
void BM_SalvageMillionLevels(benchmark::State& state) {
    const std::string stream = test::RawDeflate(MillionLevels(), 9);
    FormulaBody body;
    body.data = std::string_view(stream).substr(0, stream.size() - 16);
    body.endsAtEndOfFile = true;
    state.counters["deflated_KiB"] = static_cast<double>(stream.size()) / 1024.0;
    for (auto _ : state) {
        const FormulaSalvage salvage = SalvageDeflatedFormula(body, {});
        benchmark::DoNotOptimize(salvage);
        if (salvage.kind != SalvagedFormula::kPartial) {
            state.SkipWithError("nothing rebuilt");
        }
    }
}
BENCHMARK(BM_SalvageMillionLevels)->Unit(benchmark::kMillisecond)->Iterations(3);

// Decoding a damaged formula stream past its damage, per KiB of the stream, against
// zlib inflating the intact stream, best against best within one run. Arguments: the
// formula's terms, and whether the search runs to the end without taking anything
// (the most it can cost: every bit a resume point) or as a repair runs it, up to the
// tail whose gap filling passes the CRC (16 bytes garbled just past the code tables).
void BM_ResumePastDamage(benchmark::State& state) {
    const std::string body = test::PowerSumFormula(static_cast<int>(state.range(0)));
    const bool sweep = state.range(1) == 1;
    const std::string stream = test::RawDeflate(body, 6);
    std::string damaged = stream;
    for (std::size_t k = 70; k < 86; ++k) {
        damaged[k] = static_cast<char>(damaged[k] ^ (0x5A + k * 7));
    }
    const std::uint32_t crc = test::Crc32(body);
    std::vector<unsigned char> output(1 << 16);
    double inflateBest = 1e9;
    double searchBest = 1e9;
    bool found = false;
    ResumeStats stats;
    std::uint64_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto start = Clock::now();
        benchmark::DoNotOptimize(test::InflatedLength(
            reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), output));
        inflateBest = std::min(inflateBest, Seconds(Clock::now() - start));
        state.ResumeTiming();
        start = Clock::now();
        FormulaGapFill gap({}, body.size(), crc);
        ResumeSearch search;
        search.bodySize = body.size();
        search.wanted = [&](std::uint64_t, std::uint64_t at) { return gap.Fillable(at, 0); };
        stats = {};
        WorkBudget budget(kRepairWork);
        found = SearchResumePoints(
            damaged, search, budget,
            [&](const ResumedTail& tail) { return !sweep && gap.Prove(tail, 0).has_value(); },
            &stats);
        searchBest = std::min(searchBest, Seconds(Clock::now() - start));
        steps = budget.Used();
    }
    const double kib = static_cast<double>(damaged.size()) / 1024.0;
    state.counters["stream_KiB"] = kib;
    state.counters["found"] = found ? 1 : 0;
    state.counters["points"] = static_cast<double>(stats.tried);
    // What the search drew on its budget, and how many of those steps a second takes.
    state.counters["work_steps"] = static_cast<double>(steps);
    state.counters["steps_per_us"] = static_cast<double>(steps) / (searchBest * 1e6);
    state.counters["search_us_per_KiB"] = searchBest * 1e6 / kib;
    state.counters["inflate_us_per_KiB"] = inflateBest * 1e6 / kib;
    state.counters["search_x_inflate"] = searchBest / inflateBest;
}
BENCHMARK(BM_ResumePastDamage)
    ->Args({60, 0})
    ->Args({60, 1})
    ->Args({400, 0})
    ->Args({400, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace qff::bench

BENCHMARK_MAIN();
