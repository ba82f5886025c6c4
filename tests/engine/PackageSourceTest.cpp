// The one read of a package per pass: a small package read whole, a large one through
// a window over its file, the same bytes either way; the extraction after a scan reads
// what the scan read without opening the file again; and the one judge of whether a
// member's sizes fit the file.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "engine/DataFit.h"
#include "engine/ExtractEntries.h"
#include "engine/PackageSource.h"
#include "engine/ScanPackage.h"
#include "support/RecordingHost.h"
#include "support/TestFiles.h"
#include "support/Zip.h"

namespace qff::test {
namespace {

namespace fs = std::filesystem;

// A package of a few members, then filler up to size bytes, then one more member.
ZipBuilder PackageOfSize(std::size_t size) {
    ZipBuilder zip;
    zip.Add(TextMember("mimetype", "application/vnd.oasis.opendocument.formula", false));
    zip.Add(TextMember("content.xml", "<math>" + std::string(4000, 'x') + "</math>"));
    zip.Junk(size > zip.Size() + 200 ? size - zip.Size() - 200 : 0);
    zip.Add(TextMember("last.xml", "<last/>"));
    return zip;
}

TEST(PackageSource, SmallAndLargePackagesReadTheSameBytesAndTable) {
    for (const std::size_t size : {std::size_t{6000}, kWholePackageLimit + 5000}) {
        SCOPED_TRACE(size);
        TempDir dir;
        const ZipBuilder zip = PackageOfSize(size);
        zip.WriteTo(dir / "a.odf");
        PackageSource source;
        ASSERT_TRUE(source.Open(dir / "a.odf"));
        EXPECT_EQ(source.Length(), zip.Size());
        // Read whole only up to the limit: beyond it memory use stays the scan's window.
        EXPECT_EQ(source.Whole().empty(), size > kWholePackageLimit);
        Bytes read(zip.Size() + 10);
        EXPECT_EQ(source.Read(0, read.data(), read.size()), zip.Size()) << "short at the end";
        read.resize(zip.Size());
        EXPECT_TRUE(read == zip.Data());
        EXPECT_EQ(source.Read(zip.Size(), read.data(), 1), 0u);

        std::atomic<int> running{1};
        EntryTable table;
        ScanSource(source, source.Length(), table, running);
        ASSERT_EQ(table.size(), 3u);
        EXPECT_EQ(table[2].name, "last.xml");
        EXPECT_EQ(table[2].entry.dataOffset, zip.DataOffset(2));
    }
}

TEST(PackageSource, AFileThatCannotBeOpenedSaysWhy) {
    TempDir dir;
    PackageSource source;
    EXPECT_FALSE(source.Open(dir / "missing.odf"));
    EXPECT_FALSE(source.IsOpen());
    EXPECT_EQ(source.FailureText(), "No such file or directory");
    EXPECT_FALSE(source.Open(dir.path()));
    EXPECT_EQ(source.FailureText(), "Is a directory");
}

// The extraction reads the bytes the scan read: a package removed (or rewritten) right
// after its scan still gives every member the scan found, for small and large files.
TEST(PackageSource, TheExtractionAfterAScanDoesNotOpenThePackageAgain) {
    for (const std::size_t size : {std::size_t{6000}, kWholePackageLimit + 5000}) {
        SCOPED_TRACE(size);
        TempDir dir;
        const fs::path package = dir / "a.odf";
        PackageOfSize(size).WriteTo(package);
        RecordingHost host;
        EntryTable table;
        const std::atomic<int> running{1};
        PackageSource source;
        ASSERT_TRUE(ScanPackage(package, source, table, running, host));
        fs::remove(package);
        const fs::path folder = dir / "folder";
        fs::create_directory(folder);
        const ExtractSummary summary = ExtractEntries(folder, source, table, host);
        EXPECT_EQ(summary.salvaged, 3);
        EXPECT_EQ(ReadFile(folder / "last.xml"), "<last/>");
        EXPECT_EQ(summary.formula, FormulaSource::kOwn);
    }
}

// Without the scan's source, the extraction opens the package itself, once for all its
// rows; nothing of a scan of another package before it is taken for it.
TEST(PackageSource, AnExtractionWithoutItsScanOpensThePackage) {
    TempDir dir;
    PackageOfSize(6000).WriteTo(dir / "a.odf");
    ZipBuilder other;
    other.Add(TextMember("other.xml", "<other/>"));
    other.WriteTo(dir / "b.odf");
    RecordingHost host;
    EntryTable table;
    const std::atomic<int> running{1};
    ASSERT_TRUE(ScanPackage(dir / "a.odf", table, running, host));
    EntryTable otherTable;
    ASSERT_TRUE(ScanPackage(dir / "b.odf", otherTable, running, host));
    fs::create_directory(dir / "folder");
    const ExtractSummary summary = ExtractEntries(dir / "folder", dir / "a.odf", table, host);
    EXPECT_EQ(summary.salvaged, 3);
    EXPECT_FALSE(fs::exists(dir / "folder" / "other.xml"));
}

TEST(DataFit, SizesAgainstTheFile) {
    struct Case {
        std::uint64_t offset, claimed, length;
        bool starts, fits, within, reachesEnd;
        std::uint64_t available;
    };
    const Case cases[] = {
        {10, 20, 100, true, true, true, false, 90},               // inside
        {10, 90, 100, true, true, true, true, 90},                // up to the end exactly
        {10, 91, 100, true, false, false, true, 90},              // one byte past the end
        {10, 0, 100, true, true, false, true, 90},                // no claim: the rest
        {100, 0, 100, false, true, false, true, 0},               // at the end, nothing claimed
        {101, 0, 100, false, false, false, true, 0},              // past the end
        {10, UINT64_MAX - 5, 100, true, false, false, true, 90},  // no overflow
        {UINT64_MAX, 1, 100, false, false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.claimed));
        const DataFit fit = FitOf(c.offset, c.claimed, c.length);
        EXPECT_EQ(fit.starts, c.starts);
        EXPECT_EQ(fit.fits, c.fits);
        EXPECT_EQ(fit.within, c.within);
        EXPECT_EQ(fit.reachesEnd, c.reachesEnd);
        EXPECT_EQ(fit.available, c.available);
    }
    EXPECT_TRUE(InflatableTo(2, 2064));
    EXPECT_FALSE(InflatableTo(2, 2065));
    EXPECT_FALSE(InflatableTo(0, 1));
}

}  // namespace
}  // namespace qff::test
