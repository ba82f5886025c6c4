// Packages whose size fields lie while the bytes survived, taken the whole road a
// repair pass takes them (scan, extraction, the checks after it): each formula comes
// back exactly and counts as the package's own, and every member after the lie is
// still found.

#include <gtest/gtest.h>

#include <functional>

#include "engine/EnsureMimetype.h"
#include "support/RecordingHost.h"
#include "support/RepairRoad.h"
#include "support/TestFiles.h"
#include "support/Zip.h"

namespace qff::test {
namespace {

// A formula body long enough that its deflate stream is more than 40 bytes.
std::string FormulaBody(std::size_t terms) {
    std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><semantics><mrow>";
    std::string annotation;
    for (std::size_t i = 0; i < terms; ++i) {
        const std::string n = std::to_string((i * 7919 + 11) % 997);
        body += "<mi>x</mi><mo>+</mo><mn>" + n + "</mn>";
        annotation += "x + " + n + " ";
    }
    return body + "</mrow><annotation encoding=\"StarMath 5.0\">" + annotation +
           "</annotation></semantics></math>";
}

const std::string kBody = FormulaBody(40);
const std::string kStyles = "<styles>" + std::string(300, 's') + "</styles>";

class SizeFit : public ::testing::Test {
  protected:
    ExtractSummary Repair(const Bytes& bytes) {
        WriteFile(package, ToString(bytes));
        table.clear();
        host.lines.clear();
        std::filesystem::remove_all(folder);
        const auto summary = ScanAndExtractInto(package, folder, table, host);
        EXPECT_TRUE(summary.has_value());
        return summary.value_or(ExtractSummary{});
    }

    TempDir dir;
    std::filesystem::path package = dir / "a.odf";
    std::filesystem::path folder = dir / "ws" / "a.odf0";
    EntryTable table;
    RecordingHost host;
};

// The members a streaming writer leaves: a mimetype, then content.xml with zero sizes
// and flag bit 3, its descriptor written by `descriptor` (given the true CRC and
// sizes), then a sound styles.xml.
Bytes StreamedPackage(const std::function<void(ZipBuilder&, std::uint32_t, std::uint32_t,
                                               std::uint32_t)>& descriptor) {
    ZipBuilder zip;
    zip.Add(TextMember("mimetype", std::string(kFormulaMimetype), false));
    Member content = TextMember("content.xml", kBody);
    content.flags = 0x0008;
    content.crc = 0;
    content.compressedSize = 0;
    content.uncompressedSize = 0;
    zip.Add(content);
    descriptor(zip, Crc32(kBody), static_cast<std::uint32_t>(RawDeflate(kBody).size()),
               static_cast<std::uint32_t>(kBody.size()));
    zip.Add(TextMember("styles.xml", kStyles));
    zip.Finish();
    return zip.Data();
}

void Unsigned(ZipBuilder& zip, std::uint32_t crc, std::uint32_t csize, std::uint32_t usize) {
    Bytes fields;
    for (const std::uint32_t v : {crc, csize, usize}) {
        for (int i = 0; i < 4; ++i) {
            fields.push_back(static_cast<unsigned char>(v >> (8 * i)));
        }
    }
    zip.Raw(fields);
}

// A package whose stored mimetype's size fields grew over content.xml and styles.xml;
// streamed: flag bit 3, a descriptor after its data.
Bytes GrownMimetype(bool streamed) {
    ZipBuilder zip;
    Member mimetype = TextMember("mimetype", std::string(kFormulaMimetype), false);
    mimetype.compressedSize = 200;  // still inside the file
    mimetype.uncompressedSize = 200;
    if (streamed) {
        mimetype.flags = 0x0008;
        mimetype.crc = 0;
    }
    zip.Add(mimetype);
    if (streamed) {
        const auto size = static_cast<std::uint32_t>(kFormulaMimetype.size());
        zip.Descriptor(Crc32(std::string(kFormulaMimetype)), size, size);
    }
    zip.Add(TextMember("content.xml", kBody));
    zip.Add(TextMember("styles.xml", kStyles));
    zip.Finish();
    return zip.Data();
}

TEST_F(SizeFit, EveryLieAboutSizesGivesTheFormulaBackAsItsOwn) {
    struct Case {
        const char* label;
        Bytes package;
    };
    const Case cases[] = {
        {"signed descriptor, true sizes",
         StreamedPackage([](ZipBuilder& zip, std::uint32_t crc, std::uint32_t c, std::uint32_t u) {
             zip.Descriptor(crc, c, u);
         })},
        {"signed descriptor, compressed size 40 short",
         StreamedPackage([](ZipBuilder& zip, std::uint32_t crc, std::uint32_t c, std::uint32_t u) {
             zip.Descriptor(crc, c - 40, u);
         })},
        {"signed descriptor, compressed size 40 long",
         StreamedPackage([](ZipBuilder& zip, std::uint32_t crc, std::uint32_t c, std::uint32_t u) {
             zip.Descriptor(crc, c + 40, u);
         })},
        {"signed descriptor, size 100 short",
         StreamedPackage([](ZipBuilder& zip, std::uint32_t crc, std::uint32_t c, std::uint32_t u) {
             zip.Descriptor(crc, c, u - 100);
         })},
        {"signed descriptor, size 100 long",
         StreamedPackage([](ZipBuilder& zip, std::uint32_t crc, std::uint32_t c, std::uint32_t u) {
             zip.Descriptor(crc, c, u + 100);
         })},
        {"unsigned descriptor, true sizes", StreamedPackage(Unsigned)},
        {"stored mimetype grew over the members after it", GrownMimetype(false)},
        {"streamed stored mimetype grew over the members after it", GrownMimetype(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ExtractSummary summary = Repair(c.package);
        EXPECT_EQ(ReadFile(folder / "content.xml"), kBody);
        EXPECT_EQ(summary.formula, FormulaSource::kOwn);
        EXPECT_EQ(ReadFile(folder / "mimetype"), kFormulaMimetype);
        EXPECT_EQ(ReadFile(folder / "styles.xml"), kStyles) << "the member after the lie";
        EXPECT_EQ(summary.salvaged, 3);
        EXPECT_EQ(summary.leftOut, 0);
    }
}

// Some writers put the uncompressed size in the local header and the CRC-32 only in
// the descriptor. With the descriptor lost (a wiped stretch, a burst), a stream that
// still ends cleanly but gives another size is not the body that was stored: here a
// well-formed, different formula. It must not come back as the package's own.
TEST_F(SizeFit, LostDescriptorAndAnotherSizeIsNotTheOwnFormula) {
    const std::string other = FormulaBody(39);
    ZipBuilder zip;
    zip.Add(TextMember("mimetype", std::string(kFormulaMimetype), false));
    Member content = TextMember("content.xml", other);
    content.flags = 0x0008;
    content.crc = 0;
    content.compressedSize = 0;
    content.uncompressedSize = static_cast<std::uint32_t>(kBody.size());
    zip.Add(content);
    zip.Add(TextMember("styles.xml", kStyles));
    zip.Finish();
    const ExtractSummary summary = Repair(zip.Data());
    ASSERT_GE(table.size(), 2u);
    EXPECT_TRUE(table[1].entry.sizeDisagrees);
    EXPECT_NE(summary.formula, FormulaSource::kOwn);
    EXPECT_NE(ReadFile(folder / "content.xml"), other);
    EXPECT_EQ(ReadFile(folder / "styles.xml"), kStyles);
}

// A descriptor without its signature is read when its sizes are the measured ones: its
// CRC then shows that a body which still inflates is not the one written.
TEST_F(SizeFit, UnsignedDescriptorsCrcCatchesADamagedBody) {
    ZipBuilder zip;
    zip.Add(TextMember("mimetype", std::string(kFormulaMimetype), false));
    Member content = TextMember("content.xml", kBody);
    content.flags = 0x0008;
    content.crc = 0;
    content.compressedSize = 0;
    content.uncompressedSize = 0;
    zip.Add(content);
    // Stored deflate blocks: a changed byte inflates to a changed body, no data error.
    zip.TruncateTo(zip.DataOffset(1));
    const Bytes stream = RawDeflate(ToBytes(kBody), 0);
    zip.Raw(stream);
    Unsigned(zip, Crc32(kBody), static_cast<std::uint32_t>(stream.size()),
             static_cast<std::uint32_t>(kBody.size()));
    // One digit in each of the first three numbers is another digit: more changed bits,
    // and further apart, than a repair by flipping bits back tries.
    std::size_t mn = zip.DataOffset(1);
    for (int i = 0; i < 3; ++i) {
        mn = ToString(zip.Data()).find("<mn>", mn + 1);
        ASSERT_NE(mn, std::string::npos);
        zip.Data()[mn + 4] ^= 0x01;
    }
    zip.Add(TextMember("styles.xml", kStyles));
    zip.Finish();
    const ExtractSummary summary = Repair(zip.Data());
    ASSERT_GE(table.size(), 2u);
    EXPECT_EQ(table[1].name, "content.xml");
    EXPECT_TRUE(table[1].entry.crcKnown);
    EXPECT_EQ(table[1].entry.crc32, Crc32(kBody));
    EXPECT_NE(summary.formula, FormulaSource::kOwn) << "the changed body is not taken as whole";
    EXPECT_EQ(ReadFile(folder / "styles.xml"), kStyles);
}

// A burst at the end of the member before content.xml made that member's stream run
// over content.xml's header (the member's descriptor went with it): the intact
// content.xml is still the package's own, the members after it are found, the log
// says where content.xml was found, and the damaged member counts as left out.
TEST_F(SizeFit, BurstAtTheEndOfTheMemberBeforeContentLosesNoIntactMember) {
    ZipBuilder swallowed;
    Member content = TextMember("content.xml", kBody);
    content.descriptor = true;
    swallowed.Add(content);
    Bytes payload = ToBytes(kStyles);
    payload.insert(payload.end(), 16, 0xE7);
    payload.insert(payload.end(), swallowed.Data().begin(), swallowed.Data().end());
    ZipBuilder zip;
    zip.Add(TextMember("mimetype", std::string(kFormulaMimetype), false));
    Member styles = TextMember("styles.xml", kStyles);
    styles.flags = 0x0008;
    styles.crc = 0;
    styles.compressedSize = 0;
    styles.uncompressedSize = 0;
    styles.written = StoredBlockStream(payload, false);
    zip.Add(styles);
    zip.Junk(5, 0x11);
    const std::string settings = "<settings>" + std::string(200, 'z') + "</settings>";
    zip.Add(TextMember("settings.xml", settings));
    const ExtractSummary summary = Repair(zip.Data());
    EXPECT_EQ(ReadFile(folder / "content.xml"), kBody);
    EXPECT_EQ(summary.formula, FormulaSource::kOwn);
    EXPECT_EQ(ReadFile(folder / "settings.xml"), settings);
    EXPECT_FALSE(std::filesystem::exists(folder / "styles.xml"));
    EXPECT_EQ(summary.salvaged, 3);
    EXPECT_EQ(summary.leftOut, 1);
    int told = 0;
    for (const auto& line : host.lines) {
        told += line.text == package.string() +
                                 " content.xml lay inside the damaged data of the member "
                                 "before it and is recovered whole....\r\n";
    }
    EXPECT_EQ(told, 1);
}

// A stored picture whose size fields went wrong while its bytes and CRC survived
// comes back whole, never as an empty file; an empty member stays an empty file and
// counts as salvaged.
TEST_F(SizeFit, StoredMembersAreMeasuredByTheirCrcAndEmptyOnesKept) {
    Bytes picture;
    for (int i = 0; i < 900; ++i) {
        picture.push_back(static_cast<unsigned char>((i * 37) ^ (i >> 2)));
    }
    struct Case {
        const char* label;
        std::optional<std::uint32_t> csize, usize;
    };
    const Case cases[] = {{"uncompressed size 0", std::nullopt, 0},
                          {"compressed size 0", 0, std::nullopt},
                          {"both sizes 0", 0, 0},
                          {"sizes past the end", 0x7FFFFF00, 0x7FFFFF00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZipBuilder zip;
        zip.Add(TextMember("mimetype", std::string(kFormulaMimetype), false));
        zip.Add(TextMember("content.xml", kBody));
        Member thumbnail;
        thumbnail.name = "Thumbnails/thumbnail.png";
        thumbnail.data = picture;
        thumbnail.deflate = false;
        thumbnail.compressedSize = c.csize;
        thumbnail.uncompressedSize = c.usize;
        zip.Add(thumbnail);
        zip.Add(TextMember("Configurations2/toolbar.xml", "", false));
        zip.Add(TextMember("styles.xml", kStyles));
        zip.Finish();
        const ExtractSummary summary = Repair(zip.Data());
        EXPECT_EQ(ReadFile(folder / "Thumbnails" / "thumbnail.png"), ToString(picture));
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / "Configurations2" / "toolbar.xml"));
        EXPECT_EQ(ReadFile(folder / "Configurations2" / "toolbar.xml"), "");
        EXPECT_EQ(ReadFile(folder / "styles.xml"), kStyles);
        EXPECT_EQ(summary.salvaged, 5);
        EXPECT_EQ(summary.leftOut, 0);
    }
}

// The last member, its compressed size past the end of the file, its stream ending
// exactly there with output still pending when the last input byte is taken.
TEST_F(SizeFit, StreamEndingAtTheEndOfTheFileIsKept) {
    // 65,547 bytes of one letter: the last 11 bytes of output wait for room when the
    // inflater takes the last input byte.
    const std::string body(65547, 'a');
    ZipBuilder zip;
    zip.Add(TextMember("mimetype", std::string(kFormulaMimetype), false));
    Member content = TextMember("content.xml", body);
    content.compressedSize = 0x7FFFFFF0;
    zip.Add(content);
    const ExtractSummary summary = Repair(zip.Data());
    EXPECT_EQ(ReadFile(folder / "content.xml"), body);
    EXPECT_EQ(summary.formula, FormulaSource::kOwn);
}

}  // namespace
}  // namespace qff::test
