// Randomly damaged copies of genuine documents: whatever the damage, the repair ends,
// writes only inside its folder, leaves no temporary file, and the rebuilt package is
// a sound archive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "engine/ExtractEntries.h"
#include "engine/WritePackage.h"
#include "support/RecordingHost.h"
#include "support/RepairRoad.h"
#include "support/TestFiles.h"
#include "support/Zip.h"

namespace qff::test {
namespace {

const std::filesystem::path kData = QFF_TEST_DATA_DIR;

// Returns a damaged copy of bytes after one to six edits, each of a kind drawn at random. Every
// choice comes from random, so the same seed and input always give the same damage.
std::string Damage(std::string bytes, std::mt19937& random) {
    // Draws uniformly from 0 to bound - 1. A bound of zero gives 0 without building a
    // distribution, whose upper limit would otherwise wrap to the largest size_t.
    const auto pick = [&](std::size_t bound) {
        return bound == 0 ? std::size_t{0}
                          : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
    };
    // pick(6) gives 0..5, so a copy gets 1 to 6 edits.
    const int steps = 1 + static_cast<int>(pick(6));
    for (int step = 0; step < steps; ++step) {
        switch (pick(6)) {
            case 0:  // flip bytes
                for (int i = 0; i < 8 && !bytes.empty(); ++i) {
                    // The mask is 1..255 and never 0, so each chosen byte really changes. One byte
                    // may be hit twice and change back.
                    bytes[pick(bytes.size())] ^= static_cast<char>(1 + pick(255));
                }
                break;
            case 1:  // cut the end off
                // The new length runs from 0 to the full size, so the copy can end up empty or
                // unchanged.
                bytes.resize(pick(bytes.size() + 1));
                break;
            case 2:  // junk in front
                // Inserts 0 to 39 copies of one random byte value, so this edit can also leave the
                // copy unchanged.
                bytes.insert(0, std::string(pick(40), static_cast<char>(pick(256))));
                break;
            case 3:  // a stray signature somewhere
                // The position runs from 0 to size inclusive, so the signature may also be
                // appended at the very end.
                bytes.insert(pick(bytes.size() + 1), pick(2) ? "PK\x03\x04" : "PK\x07\x08");
                break;
            case 4: {  // a huge size or name length in a header
                // Finds the first local header signature at or after a random start, so earlier
                // headers can be skipped. If none is found, this edit does nothing.
                const std::size_t header = bytes.find("PK\x03\x04", pick(bytes.size() + 1));
                // Edits only a header whose fixed 30 bytes are all present, so both written bytes
                // stay inside the string.
                if (header != std::string::npos && header + 30 <= bytes.size()) {
                    // The offsets are 18, 20, 22, 24, 26 or 28 from the header. These are a half
                    // of the compressed or uncompressed size, the name length or the extra length,
                    // and each becomes 0xFFFF. The highest byte written is header + 29.
                    const std::size_t field = header + 18 + 2 * pick(6);
                    bytes[field] = '\xFF';
                    bytes[field + 1] = '\xFF';
                }
                break;
            }
            default: {  // hostile names
                static const char* const kNames[] = {"../../escape.xml", "/abs.xml",
                                                     "..\\..\\x.xml", "a:b:c.xml",
                                                     "\xE9\xFF\x80.png"};
                const std::size_t header = bytes.find("PK\x03\x04", pick(bytes.size() + 1));
                if (header != std::string::npos && header + 30 <= bytes.size()) {
                    const std::string name = kNames[pick(5)];
                    const auto length = static_cast<unsigned char>(bytes[header + 26]);
                    // Swaps the old name for the hostile one. The min keeps the replaced span
                    // within the string when the file is cut short. The 2-byte length field is
                    // then set to the new name's size, whose high byte is zero because every name
                    // here is shorter than 256 bytes.
                    bytes.replace(header + 30,
                                  std::min<std::size_t>(length, bytes.size() - header - 30), name);
                    bytes[header + 26] = static_cast<char>(name.size());
                    bytes[header + 27] = 0;
                }
            }
        }
    }
    return bytes;
}

// Runs 200 rounds, alternating between the two genuine documents, each damaged afresh by the same
// seeded generator.
TEST(HostileInput, RandomDamageStaysInsideTheWorkspace) {
    TempDir dir;
    const auto tmp = dir / "tmp";
    std::filesystem::create_directories(tmp);
    // Points TMPDIR at a folder of the test's own, so any temporary file the repair leaves is seen
    // by the emptiness check below.
    const ScopedEnv tmpdir("TMPDIR", tmp.c_str());
    const std::string originals[] = {ReadFile(kData / "quadratic.odf"),
                                     ReadFile(kData / "sum.odf")};
    // A fixed seed makes every round reproducible, so a round named in a failure trace can be
    // replayed.
    std::mt19937 random(20261211);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto package = dir / "damaged.odf";
        // The folder sits two levels below ws, so a name such as "../../escape.xml" resolves into
        // ws but outside the folder, where the count below catches it.
        const auto folder = dir / "ws" / "inner" / "damaged.odf0";
        WriteFile(package, Damage(originals[round % 2], random));
        RecordingHost host;
        EntryTable table;
        // Extraction must report success however the input is damaged. ASSERT stops the test
        // before the checks below read a folder that was never filled.
        ASSERT_TRUE(ScanAndExtractInto(package, folder, table, host));
        // Equal counts mean every file under ws lies under the folder.
        EXPECT_EQ(FilesBelow(dir / "ws").size(), FilesBelow(folder).size())
            << "nothing outside the folder";
        EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "no temporary file left";
        for (const std::string& notice : host.notices) {
            // Each notice must be about an over-long name; any other notice fails the round.
            EXPECT_EQ(notice, "File name too long") << "only names beyond the file system's limit";
        }
        // Apart from the folder's files, the test folder may hold just one file: the damaged
        // package written this round.
        ASSERT_EQ(FilesBelow(dir.path()).size(), FilesBelow(folder).size() + 1);
        // Only rounds 0, 60, 120 and 180 rebuild the package and test it.
        if (round % 60 == 0) {
            const auto mended = dir / "MENDED_damaged.odf";
            ASSERT_TRUE(WritePackage(folder, mended));
            std::string report;
            // Runs unzip in test mode, quiet, on the rebuilt package and expects exit status 0;
            // its output is shown on failure.
            EXPECT_EQ(RunCommand("unzip -tq '" + mended.string() + "'", &report), 0) << report;
            // Removes the rebuilt package so that the next round's file count is not one too many.
            std::filesystem::remove(mended);
        }
        // Clears the workspace so the next round's counts cover only that round's extraction.
        std::filesystem::remove_all(dir / "ws");
    }
}

// Text that deflates to a few hundred bytes.
std::string Lines(const std::string& tag, int count, int seed) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "<" + tag + ">" + std::to_string((i * 7919 + seed) % 1009) + "</" + tag + ">\n";
    }
    return text;
}

// A 16-byte burst over every boundary of a package that a streaming writer left (flag
// bit 3, descriptors, a central directory): the end of each stream, each descriptor,
// each next local header, and the central directory. The repair ends, and every
// member whose header and data the burst left alone comes back byte for byte.
TEST(HostileInput, BurstsOverEveryBoundaryLoseNoIntactMember) {
    std::vector<Member> members;
    members.push_back(TextMember("mimetype", "application/vnd.oasis.opendocument.formula", false));
    for (const auto& [name, seed] :
         {std::pair<std::string, int>{"styles.xml", 1}, {"content.xml", 2}, {"settings.xml", 3}}) {
        Member m = TextMember(name, Lines("mi", 120, seed));
        m.descriptor = true;
        m.directoryTrue = true;
        members.push_back(m);
    }
    Member picture;
    picture.name = "Thumbnails/thumbnail.png";
    for (int i = 0; i < 600; ++i) {
        picture.data.push_back(static_cast<unsigned char>((i * 61) ^ (i >> 4)));
    }
    picture.deflate = false;
    members.push_back(picture);
    ZipBuilder zip;
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // header to end of data
    std::vector<std::size_t> boundaries;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::size_t header = zip.Add(members[i]);
        const std::size_t dataEnd = zip.DataOffset(i) + ZipBuilder::StoredBytes(members[i]).size();
        spans.emplace_back(header, dataEnd);
        boundaries.push_back(header);
        boundaries.push_back(dataEnd);
        boundaries.push_back(zip.Size());  // after the descriptor, if there is one
    }
    const std::size_t directory = zip.Size();
    zip.Finish();
    boundaries.push_back(directory);
    boundaries.push_back((directory + zip.Size()) / 2);
    const Bytes original = zip.Data();

    TempDir dir;
    std::mt19937 random(20261213);
    for (const std::size_t boundary : boundaries) {
        for (const std::size_t before : {std::size_t{0}, std::size_t{8}, std::size_t{16}}) {
            const std::size_t from = boundary >= before ? boundary - before : 0;
            const std::size_t to = std::min(from + 16, original.size());
            SCOPED_TRACE("burst over " + std::to_string(from) + ".." + std::to_string(to));
            Bytes damaged = original;
            for (std::size_t at = from; at < to; ++at) {
                damaged[at] = static_cast<unsigned char>(random());
            }
            const auto package = dir / "burst.odf";
            const auto folder = dir / "ws" / "burst.odf0";
            WriteFile(package, ToString(damaged));
            RecordingHost host;
            EntryTable table;
            ASSERT_TRUE(ScanAndExtractInto(package, folder, table, host));
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (to <= spans[i].first || from >= spans[i].second) {
                    EXPECT_EQ(ReadFile(folder / members[i].name), ToString(members[i].data))
                        << members[i].name;
                }
            }
            std::filesystem::remove_all(dir / "ws");
        }
    }
}

}  // namespace
}  // namespace qff::test
