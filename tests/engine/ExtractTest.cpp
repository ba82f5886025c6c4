/*
 * Tests the extraction of recovered package members into a working folder. ExtractMember takes an
 * opened package and one scan entry (offset, sizes, CRC) and returns an outcome. It writes the
 * output only for kWritten and never leaves a partial file. ExtractEntries runs over a whole
 * table: it reports progress to a RecordingHost, turns member names into paths inside the folder,
 * never follows links, and keeps the last duplicate that can be written. Afterwards it still runs
 * the content check. Packages are built with ZipBuilder, and each table is made beside its
 * package.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/ExtractEntries.h"
#include "engine/RepairWorkspace.h"
#include "support/RecordingHost.h"
#include "support/TestFiles.h"
#include "support/Zip.h"

namespace qff::test {
namespace {

// 5013 bytes of long runs, which compress to far fewer bytes, so a stored copy and a deflated
// stream of this text differ in size.
const std::string kText = std::string(3000, 'a') + "formula body " + std::string(2000, 'z');

// The package at path, read as the repair pass reads it before extracting.
PackageSource Opened(const std::filesystem::path& path) {
    PackageSource source;
    source.Open(path);
    return source;
}

class ExtractMemberTest : public ::testing::Test {
  protected:
    // Writes bytes as the package and returns the entry for `data` placed after 7
    // bytes of junk, as a scan would have located it.
    RecoveredEntry Place(const Bytes& data, std::uint32_t usize, std::uint32_t crc,
                         bool crcKnown = true) {
        // Seven junk bytes before the data and five after, so an offset or size that is not
        // honoured exactly picks up junk.
        WriteFile(package, std::string(7, '\x11') + ToString(data) + std::string(5, '\x22'));
        RecoveredEntry entry;
        entry.compressedSize = static_cast<std::uint32_t>(data.size());
        entry.uncompressedSize = usize;
        entry.dataOffset = 7;
        entry.crc32 = crc;
        entry.crcKnown = crcKnown;
        return entry;
    }
    TempDir dir;
    std::filesystem::path package = dir / "damaged.odf";
    std::filesystem::path output = dir / "out.xml";
};

TEST_F(ExtractMemberTest, MemberKinds) {
    const Bytes text = ToBytes(kText);
    const Bytes stream = RawDeflate(text);
    const std::uint32_t crc = Crc32(text);
    const auto usize = static_cast<std::uint32_t>(text.size());
    Bytes corrupt = stream;
    // Two bytes in the middle of the stream are altered, so inflating fails instead of yielding
    // other text.
    corrupt[corrupt.size() / 2] ^= 0xFF;
    corrupt[corrupt.size() / 2 + 1] ^= 0x5A;
    Bytes flipped = text;
    flipped[100] ^= 1;
    // Only the first half of the stream, which ends before its last block.
    Bytes cut(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2));
    struct Case {
        std::string label;
        Bytes data;  // the member's bytes in the package
        std::uint32_t usize;
        std::uint32_t crc;
        bool crcKnown;
        MemberOutcome outcome;
        std::string content;        // expected file content when written
        std::uint32_t shortBy = 0;  // the compressed size claims this much less than data
    };
    // The table shows these rules. Equal sizes are copied as stored bytes, unless a known CRC
    // matches the inflated text, as with "55555". A CRC is checked only when known. An unknown CRC
    // with a smaller size keeps that many bytes, while a larger size is damage. A zero compressed
    // size with a non-zero size, or a size no small file could hold, is impossible.
    const Case cases[] = {
        {"stored copy", text, usize, crc, true, MemberOutcome::kWritten, kText},
        {"stored copy with a flipped bit", flipped, usize, crc, true, MemberOutcome::kCrcMismatch,
         ""},
        {"flipped bit, no CRC known", flipped, usize, crc, false, MemberOutcome::kWritten,
         ToString(flipped)},
        {"inflated", stream, usize, crc, true, MemberOutcome::kWritten, kText},
        {"stream exactly as long as its text, CRC known", RawDeflate(ToBytes("55555")), 5,
         Crc32(ToBytes("55555")), true, MemberOutcome::kWritten, "55555"},
        {"empty member from a 2-byte stream", RawDeflate(Bytes{}), 0, 0, true,
         MemberOutcome::kWritten, ""},
        {"stream cut short", cut, usize, crc, true, MemberOutcome::kStreamDamaged, ""},
        {"stream corrupted", corrupt, usize, crc, false, MemberOutcome::kStreamDamaged, ""},
        {"size larger than the stream yields", stream, usize + 1, crc, false,
         MemberOutcome::kStreamDamaged, ""},
        {"size smaller than the stream yields", stream, 3000, 0, false, MemberOutcome::kWritten,
         std::string(3000, 'a')},
        // Sizes that lie about a whole stream: it is followed to its own end and kept
        // when the CRC matches, else the outcome of the sizes as they are stands.
        {"size smaller, CRC of the whole known", stream, 3000, crc, true, MemberOutcome::kWritten,
         kText},
        {"size larger, CRC of the whole known", stream, usize + 100, crc, true,
         MemberOutcome::kWritten, kText},
        {"compressed size short, the stream runs on", stream, usize, crc, true,
         MemberOutcome::kWritten, kText, 10},
        {"compressed size short, the stream breaks further on", corrupt, usize, crc, true,
         MemberOutcome::kStreamDamaged, "", 10},
        {"size smaller, CRC of neither", stream, 3000, crc ^ 1, true, MemberOutcome::kCrcMismatch,
         ""},
        {"size larger, CRC of neither", stream, usize + 100, crc ^ 1, true,
         MemberOutcome::kStreamDamaged, ""},
        {"wrong CRC on an inflated member", stream, usize, crc ^ 1, true,
         MemberOutcome::kCrcMismatch, ""},
        {"4 GiB size in a tiny file", stream, 0xFFFFFFFF, crc, true, MemberOutcome::kImpossibleSize,
         ""},
        {"compressed size 0, size not 0", {}, 10, 0, true, MemberOutcome::kImpossibleSize, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(output);
        RecoveredEntry entry = Place(c.data, c.usize, c.crc, c.crcKnown);
        // Lowers the claimed compressed size after placing: with shortBy 10, the stream's last 10
        // bytes still lie in the file, before the 5 junk bytes.
        entry.compressedSize -= c.shortBy;
        EXPECT_EQ(ExtractMember(Opened(package), output, entry), c.outcome);
        // Only kWritten leaves the output. Two files (package and output) or one shows that no
        // temporary file stayed.
        EXPECT_EQ(std::filesystem::exists(output), c.outcome == MemberOutcome::kWritten);
        if (c.outcome == MemberOutcome::kWritten) {
            EXPECT_TRUE(ReadFile(output) == c.content) << "content differs";
        }
        EXPECT_EQ(FilesBelow(dir.path()).size(), c.outcome == MemberOutcome::kWritten ? 2u : 1u)
            << "no partial file stays behind";
    }
}

// A compressed size of 0xFFFFFFF0 from offset 7, or an offset of 2^30, both lie past the end of a
// 24-byte package. Both return kPastEnd and write nothing.
TEST_F(ExtractMemberTest, SizesPastTheEndAreRefusedBeforeReading) {
    RecoveredEntry entry = Place(ToBytes("abcdef"), 6, Crc32(ToBytes("abcdef")));
    entry.compressedSize = 0xFFFFFFF0;
    entry.uncompressedSize = 0xFFFFFFF0;
    EXPECT_EQ(ExtractMember(Opened(package), output, entry), MemberOutcome::kPastEnd);
    entry.compressedSize = 6;
    entry.uncompressedSize = 6;
    entry.dataOffset = 1u << 30;
    EXPECT_EQ(ExtractMember(Opened(package), output, entry), MemberOutcome::kPastEnd);
    EXPECT_FALSE(std::filesystem::exists(output));
}

// Equal sizes with no CRC known: the deflate bytes are written unchanged, as a stored copy.
TEST_F(ExtractMemberTest, DeflatedBytesOfEqualSizesAreCopiedNotInflated) {
    const Bytes stream = RawDeflate(ToBytes(kText));
    const auto size = static_cast<std::uint32_t>(stream.size());
    const RecoveredEntry entry = Place(stream, size, 0, false);
    EXPECT_EQ(ExtractMember(Opened(package), output, entry), MemberOutcome::kWritten);
    EXPECT_EQ(ReadFile(output), ToString(stream));
}

// 200000 bytes against a 100000-byte file size limit fail halfway. The outcome is kNoSpace, the
// earlier output keeps its text, and no hidden file stays beside it. The limit lives only inside
// the lambda, so the checks after it run without it.
TEST_F(ExtractMemberTest, FailedWriteLeavesTheEarlierFileAndNoPartOfTheNewOne) {
    WriteFile(output, "earlier member");
    const Bytes text = ToBytes(std::string(200000, 'q'));
    const RecoveredEntry entry = Place(RawDeflate(text), 200000, Crc32(text));
    // A file size limit makes the write fail half-way, as a full disk would.
    const MemberOutcome outcome = [&] {
        const FileSizeLimit limit(100000);
        return ExtractMember(Opened(package), output, entry);
    }();
    EXPECT_EQ(outcome, MemberOutcome::kNoSpace);  // the disk is full: said as such
    EXPECT_EQ(ReadFile(output), "earlier member");
    EXPECT_EQ(FilesBelow(dir.path()), (std::vector<std::string>{"damaged.odf", "out.xml"}));
}

class ExtractEntriesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(temp);
    }
    // Writes a package of the given members and the table a scan would make of it.
    EntryTable Package(const std::vector<Member>& members) {
        ZipBuilder zip;
        EntryTable table;
        for (std::size_t i = 0; i < members.size(); ++i) {
            zip.Add(members[i]);
            const Bytes stored = ZipBuilder::StoredBytes(members[i]);
            RecoveredEntry entry;
            // The compressed size is the length of the bytes ZipBuilder stores, and the
            // uncompressed size is that of the member's own data.
            entry.compressedSize = static_cast<std::uint32_t>(stored.size());
            entry.uncompressedSize = static_cast<std::uint32_t>(members[i].data.size());
            entry.dataOffset = zip.DataOffset(i);
            entry.crc32 = Crc32(members[i].data);
            entry.crcKnown = true;
            std::string name = members[i].name;
            std::replace(name.begin(), name.end(), '/', '\\');
            table.push_back({name, entry});
        }
        zip.WriteTo(package);
        return table;
    }
    TempDir dir;
    std::filesystem::path folder = dir / "ws" / "a.odf0";
    std::filesystem::path temp = dir / "tmp";
    std::filesystem::path package = dir / "a.odf";
    RecordingHost host;

  private:
    // Points TMPDIR at temp for the test's length, so any file left in the temporary folder can be
    // seen. It is declared after temp, so temp is built first and c_str() refers to a live path.
    ScopedEnv tmpdir_{"TMPDIR", temp.c_str()};
};

TEST_F(ExtractEntriesTest, ProgressAndTemporaryFiles) {
    const EntryTable table =
        Package({TextMember("a.xml", "1"), TextMember("b.xml", "22"), TextMember("c.xml", "333"),
                 TextMember("d.xml", "4444"), TextMember("e.xml", "55555")});
    ExtractEntries(folder, package, table, host);
    // A reset, a range of 5 for five members, two 0 positions, then one position for each member
    // up to 5.
    EXPECT_EQ(host.progress,
              (std::vector<std::string>{"reset", "range 5", "0", "0", "1", "2", "3", "4", "5"}));
    EXPECT_TRUE(FilesBelow(temp).empty()) << "nothing is left in the temporary folder";
    EXPECT_EQ(ReadFile(folder / "e.xml"), "55555");
}

TEST_F(ExtractEntriesTest, SummaryCountsMembersAndTellsWhereTheFormulaCameFrom) {
    const std::string body = "<math>" + std::string(300, 'x') + "</math>";
    EntryTable withBody = Package(
        {TextMember("content.xml", body), TextMember("a.xml", "1"), TextMember("b.xml", "2")});
    // Breaking b.xml's CRC leaves 2 salvaged and 1 left out. The 313-byte body (6 + 300 + 7) is
    // longer than the 191-byte default, so the formula is the package's own; the 7-byte "<math/>"
    // is shorter, so the default is used.
    withBody[2].entry.crc32 ^= 1;
    const ExtractSummary own = ExtractEntries(folder, package, withBody, host);
    EXPECT_EQ(own.salvaged, 2);
    EXPECT_EQ(own.leftOut, 1);
    EXPECT_EQ(own.formula, FormulaSource::kOwn);

    const auto other = dir / "ws" / "b.odf1";
    std::filesystem::create_directories(other);
    const ExtractSummary fallback =
        ExtractEntries(other, package, Package({TextMember("content.xml", "<math/>")}), host);
    EXPECT_EQ(fallback.salvaged, 1);
    EXPECT_EQ(fallback.formula, FormulaSource::kDefault) << "a body shorter than the default";
}

// Each name maps to the path beside it. A leading "/" and every "." or ".." part are dropped, so
// "sub\..\..\deep.txt" stays under sub. "C:" becomes a folder C, and backslashes separate parts. A
// name that is only ".." writes nothing.
TEST_F(ExtractEntriesTest, NamesNeverLeaveTheFolder) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../evil.txt", "evil.txt"},
        {"/etc/passwd.txt", "etc/passwd.txt"},
        {"..\\..\\up.txt", "up.txt"},
        {"C:\\x.txt", "C/x.txt"},
        {"a/./b/../c.txt", "a/b/c.txt"},
        {"sub\\..\\..\\deep.txt", "sub/deep.txt"},
        {"Configurations2/accelerator/current.xml", "Configurations2/accelerator/current.xml"},
    };
    std::vector<Member> members;
    for (const auto& c : cases) {
        members.push_back(TextMember(c.first, "payload of " + c.first));
    }
    members.push_back(TextMember("..", "nothing left of this name"));
    ExtractEntries(folder, package, Package(members), host);
    for (const auto& c : cases) {
        EXPECT_EQ(ReadFile(folder / c.second), "payload of " + c.first) << c.first;
    }
    // The listing also holds mimetype, content.xml and the manifest, which extraction adds.
    EXPECT_EQ(FilesBelow(dir / "ws"), (std::vector<std::string>{
                                          "a.odf0/C/x.txt",
                                          "a.odf0/Configurations2/accelerator/current.xml",
                                          "a.odf0/META-INF/manifest.xml",
                                          "a.odf0/a/b/c.txt",
                                          "a.odf0/content.xml",
                                          "a.odf0/etc/passwd.txt",
                                          "a.odf0/evil.txt",
                                          "a.odf0/mimetype",
                                          "a.odf0/sub/deep.txt",
                                          "a.odf0/up.txt",
                                      }));
    // None of these names is reported as a failure.
    EXPECT_TRUE(host.notices.empty());
}

// A folder link named Pictures and a file link named settings.xml both lead outside. Nothing is
// written through the folder link, and settings.xml replaces its link with a regular file.
TEST_F(ExtractEntriesTest, SymbolicLinksAreNeverFollowed) {
    const auto outside = dir / "outside";
    std::filesystem::create_directories(outside);
    WriteFile(outside / "victim.xml", "untouched");
    std::filesystem::create_directory_symlink(outside, folder / "Pictures");
    std::filesystem::create_symlink(outside / "victim.xml", folder / "settings.xml");
    ExtractEntries(folder, package,
                   Package({TextMember("Pictures/victim.xml", "through a folder link"),
                            TextMember("Pictures/new.xml", "new file through a link"),
                            TextMember("settings.xml", "replaces the link itself")}),
                   host);
    EXPECT_EQ(FilesBelow(outside), std::vector<std::string>{"victim.xml"});
    EXPECT_EQ(ReadFile(outside / "victim.xml"), "untouched");
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "settings.xml"));
    EXPECT_EQ(ReadFile(folder / "settings.xml"), "replaces the link itself");
}

// A later copy of a name replaces the earlier one only when it extracts. keep.xml's later copy
// fails its CRC, so the first copy stays.
TEST_F(ExtractEntriesTest, LaterDuplicateWinsOnlyWhenItCanBeWritten) {
    EntryTable table =
        Package({TextMember("dup.xml", "first"), TextMember("dup.xml", "second"),
                 TextMember("keep.xml", "kept"), TextMember("keep.xml", "broken later copy")});
    table[3].entry.crc32 ^= 1;
    ExtractEntries(folder, package, table, host);
    EXPECT_EQ(ReadFile(folder / "dup.xml"), "second");
    EXPECT_EQ(ReadFile(folder / "keep.xml"), "kept");
}

// The first member fails its CRC, yet its folders one/two/three stay. A 300-character folder name
// is too long for the file system, and only its system message is reported. With no content member
// written, the 191-byte default appears.
TEST_F(ExtractEntriesTest, FoldersStayWhenTheMemberFailsAndFailuresShowTheSystemText) {
    EntryTable table = Package({TextMember("one/two/three/broken.xml", "x"),
                                TextMember(std::string(300, 'n') + "/long.xml", "name too long")});
    table[0].entry.crc32 ^= 1;
    ExtractEntries(folder, package, table, host);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "one" / "two" / "three"));
    EXPECT_FALSE(std::filesystem::exists(folder / "one" / "two" / "three" / "broken.xml"));
    EXPECT_EQ(host.notices, std::vector<std::string>{"File name too long"});
    // The one failure is shown with the information style.
    EXPECT_EQ(host.styles, std::vector<unsigned>{kMbIconInformation});
    EXPECT_EQ(ReadFile(folder / "content.xml").size(), 191u) << "the content check still runs";
}

}  // namespace
}  // namespace qff::test
