// quillmark-fix -j N: several workers, and a run that cannot be told from one worker's.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "PackageFixture.h"
#include "RunFix.h"

namespace qff::test {
namespace {

namespace fs = std::filesystem;

unsigned Le(const std::string& bytes, std::size_t at, int count) {
    unsigned value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value =
            value * 256 + static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

// Zeroes the times in an extra field (the writer's extended timestamps).
void ZeroTimesInExtra(std::string& bytes, std::size_t at, std::size_t length) {
    for (std::size_t end = at + length; at + 4 <= end;) {
        const unsigned id = Le(bytes, at, 2);
        const unsigned size = Le(bytes, at + 2, 2);
        if (id == 0x5455 && size > 1) {
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 5), size - 1, '\0');
        }
        at += 4 + size;
    }
}

// A package the writer made, with every time stamp in it zeroed: those say when the
// members were salvaged, which differs from run to run. Every other byte stays.
std::string WithoutTimes(std::string bytes) {
    const std::size_t end = bytes.rfind("PK\5\6");
    if (end == std::string::npos) {
        return bytes;
    }
    std::size_t central = Le(bytes, end + 16, 4);
    for (unsigned n = Le(bytes, end + 10, 2); n > 0; --n) {
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(central + 12), 4, '\0');
        const unsigned name = Le(bytes, central + 28, 2);
        const unsigned extra = Le(bytes, central + 30, 2);
        ZeroTimesInExtra(bytes, central + 46 + name, extra);
        const std::size_t local = Le(bytes, central + 42, 4);
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(local + 10), 4, '\0');
        ZeroTimesInExtra(bytes, local + 30 + Le(bytes, local + 26, 2), Le(bytes, local + 28, 2));
        central += 46 + name + extra + Le(bytes, central + 32, 2);
    }
    return bytes;
}

// A batch with every kind of row: damaged packages that come back whole, a package
// without any member header, one that does not exist, one with an empty name part,
// and two pairs of packages sharing a file name in different folders (so the same
// output name: the later one in the list must be what stays).
class Batch {
  public:
    Batch() {
        for (const char* sub : {"in", "in/other", "tmp"}) {
            fs::create_directories(dir_.path() / sub);
        }
        for (int i = 0; i < 30; ++i) {
            const std::vector<Member> members = FormulaMembers("f" + std::to_string(i), i % 3 != 0);
            std::string package = BuildPackage(members);
            if (i % 2 == 0) {
                package = CutCentralDirectory(package);
            } else if (i % 5 == 0) {
                package = std::string(100 + static_cast<std::size_t>(i), 'Z') + package;
            }
            Add("in/p" + std::to_string(i) + ".odf", package);
            if (i == 7) {
                Add("in/junk.odf", std::string(3000, '\x5A'));
                files_.push_back((dir_.path() / "in" / "missing.odf").string());
            }
            if (i % 10 == 4) {
                // Same file name as p<i>.odf, other contents.
                Add("in/other/p" + std::to_string(i) + ".odf",
                    CutCentralDirectory(BuildPackage(FormulaMembers("other", true))));
            }
        }
    }

    const fs::path& dir() const { return dir_.path(); }

    // Runs the program with -j workers into dir/out (made empty first), keeps the
    // saved packages as dir/out-<workers>, and returns what it printed.
    FixRun Run(int workers) const {
        const fs::path out = dir_.path() / "out";
        fs::remove_all(out);
        fs::create_directory(out);
        std::vector<std::string> args = {"-j",
                                         std::to_string(workers),
                                         "--summary-json",
                                         (dir_.path() / "summary.json").string(),
                                         "--out",
                                         out.string()};
        args.insert(args.end(), files_.begin(), files_.end());
        FixRun run = RunFix(args, dir_.path() / "tmp");
        run.out += "\n--- summary ---\n" + ReadFile(dir_.path() / "summary.json");
        fs::rename(out, dir_.path() / ("out-" + std::to_string(workers)));
        return run;
    }

  private:
    void Add(const std::string& relative, const std::string& bytes) {
        const fs::path path = dir_.path() / relative;
        WriteFile(path, bytes);
        files_.push_back(path.string());
    }

    TempDir dir_;
    std::vector<std::string> files_;
};

// The log on standard output, the notices and the summary on standard error, the JSON
// summary and every byte of every saved file and picture are those of one worker, for
// fewer workers than files and for more. (Only the packages' time stamps, the moments
// of salvage, are left out of the comparison.)
TEST(FixWorkers, SameLogSummaryAndFilesAsOneWorker) {
    const Batch batch;
    const FixRun one = batch.Run(1);
    ASSERT_EQ(one.status, 1) << one.err;  // missing.odf
    const std::map<std::string, std::string> saved = ReadTree(batch.dir() / "out-1");
    ASSERT_GT(saved.size(), 60u);
    EXPECT_NE(one.out.find("p14.odf"), std::string::npos);

    for (const int workers : {2, 3, 64}) {
        SCOPED_TRACE("-j " + std::to_string(workers));
        const FixRun many = batch.Run(workers);
        EXPECT_EQ(many.status, one.status);
        EXPECT_EQ(many.out, one.out);
        EXPECT_EQ(many.err, one.err);
        const std::map<std::string, std::string> again =
            ReadTree(batch.dir() / ("out-" + std::to_string(workers)));
        EXPECT_EQ(again.size(), saved.size());
        for (const auto& [name, bytes] : saved) {
            const auto it = again.find(name);
            ASSERT_NE(it, again.end()) << name;
            EXPECT_TRUE(name.find("MENDED_") == 0 ? WithoutTimes(it->second) == WithoutTimes(bytes)
                                                  : it->second == bytes)
                << name << " differs";
        }
        // Every worker's workspace went.
        EXPECT_TRUE(fs::is_empty(batch.dir() / "tmp"));
    }
    // Of two packages with one name, the later one in the list is what was saved.
    std::map<std::string, std::string> later;
    for (const Member& m : FormulaMembers("other", true)) {
        later[m.name] = ToString(m.data);
    }
    EXPECT_EQ(ReadPackage(batch.dir() / "out-3" / "MENDED_p14.odf"), later);
}

}  // namespace
}  // namespace qff::test
