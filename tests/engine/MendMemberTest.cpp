// What a repair makes of a damaged styles.xml, settings.xml, meta.xml or manifest:
// each is deflated, damaged in its stream, packed beside a whole formula and taken
// through the scan and the extraction as the repair pass does it. A member comes back
// only byte for byte as it was, proven by its CRC-32; otherwise it is left out.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "engine/EnsureMimetype.h"
#include "engine/ExtractEntries.h"
#include "engine/MendMember.h"
#include "engine/ScanPackage.h"
#include "support/RecordingHost.h"
#include "support/TestFiles.h"
#include "support/Zip.h"

namespace qff::test {
namespace {

std::string RealMember(const char* name) {
    const auto members = ReadPackage(std::filesystem::path(QFF_TEST_DATA_DIR) / "sum.odf");
    return members ? members->at(name) : std::string();
}

// A styles.xml as LibreOffice writes one for a text document, about 4 KB.
std::string StylesXml() {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
        "office:version=\"1.3\"><office:font-face-decls>";
    for (const char* font : {"Liberation Serif", "Liberation Sans", "OpenSymbol", "DejaVu Sans"}) {
        text += "<style:font-face style:name=\"" + std::string(font) +
                "\" svg:font-family=\"&apos;" + font +
                "&apos;\" style:font-family-generic=\"roman\" style:font-pitch=\"variable\"/>";
    }
    text += "</office:font-face-decls><office:styles>";
    int size = 10;
    for (const char* name : {"Standard", "Heading", "Text_20_body", "List", "Caption", "Index",
                             "Formula", "Frame_20_contents", "Table_20_Contents", "Footer"}) {
        text += "<style:style style:name=\"" + std::string(name) +
                "\" style:family=\"paragraph\" style:class=\"text\"><style:paragraph-properties "
                "fo:margin-top=\"0in\" fo:margin-bottom=\"0." +
                std::to_string(size % 7) +
                "in\" style:contextual-spacing=\"false\"/><style:text-properties "
                "style:font-name=\"Liberation Serif\" fo:font-size=\"" +
                std::to_string(size) + "pt\"/></style:style>";
        ++size;
    }
    return text +
           "</office:styles><office:automatic-styles><style:page-layout style:name=\"pm1\">"
           "<style:page-layout-properties fo:page-width=\"8.5in\" fo:page-height=\"11in\" "
           "fo:margin-top=\"0.7874in\" fo:margin-bottom=\"0.7874in\"><style:footnote-sep "
           "style:width=\"0.0071in\"/></style:page-layout-properties><style:header-style/>"
           "<style:footer-style/></style:page-layout></office:automatic-styles>"
           "<office:master-styles><style:master-page style:name=\"Standard\" "
           "style:page-layout-name=\"pm1\"/></office:master-styles></office:document-styles>";
}

// Damages a member's stream in the package: at is its first data byte, length its size.
using Damage = std::function<void(Bytes& bytes, std::size_t at, std::size_t length)>;

Damage FlipInTheMiddle() {
    return [](Bytes& b, std::size_t at, std::size_t length) { b[at + length / 2] ^= 0x10; };
}

// count bytes garbled from the byte `from` of the stream (counted from its end when
// negative).
Damage Garble(std::ptrdiff_t from, std::size_t count) {
    return [from, count](Bytes& b, std::size_t at, std::size_t length) {
        const std::size_t start =
            at +
            static_cast<std::size_t>(from < 0 ? static_cast<std::ptrdiff_t>(length) + from : from);
        for (std::size_t i = start; i < start + count; ++i) {
            b[i] = static_cast<unsigned char>(b[i] ^ (0x5A + i * 7));
        }
    };
}

class MendMemberRoad : public ::testing::Test {
  protected:
    // A formula package holding name (text deflated at level, then damaged), followed by
    // a thumbnail and the central directory unless it is the last thing in the file.
    Bytes Package(const std::string& name, const std::string& text, int level, const Damage& damage,
                  bool last = false) {
        ZipBuilder zip;
        zip.Add(TextMember("mimetype", std::string(kFormulaMimetype), false));
        zip.Add(TextMember("content.xml", RealMember("content.xml")));
        Member member = TextMember(name, text);
        member.level = level;
        zip.Add(member);
        damage(zip.Data(), zip.DataOffset(2), ZipBuilder::StoredBytes(member).size());
        if (!last) {
            zip.Add(
                TextMember("Thumbnails/thumbnail.png", "\x89PNG" + std::string(200, 'p'), false));
            zip.Finish();
        }
        return zip.Data();
    }
    // Scans and extracts the package as the repair pass does, the job's flag at running.
    ExtractSummary Repair(const Bytes& bytes, int running = 1, const MendBudgets& budgets = {}) {
        WriteFile(package, ToString(bytes));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        table.clear();
        std::atomic<int> job{1};
        EXPECT_TRUE(ScanPackage(package, table, job, host));
        job = running;
        return ExtractEntries(folder, package, table, host, &job, budgets);
    }

    TempDir dir;
    std::filesystem::path package = dir / "a.odf";
    std::filesystem::path folder = dir / "ws" / "a.odf0";
    EntryTable table;
    RecordingHost host;
};

TEST_F(MendMemberRoad, DamagedMembersComeBackExactlyWhenTheCrcProvesThem) {
    struct Case {
        const char* label;
        std::string name;
        std::string text;
        int level;
        Damage damage;
        bool last;  // the member's stream runs to the end of the file
        bool mended;
    };
    const std::string styles = StylesXml();
    const std::string settings = RealMember("settings.xml");
    const std::string meta = RealMember("meta.xml");
    const std::string manifest = RealMember("META-INF/manifest.xml");
    const Case cases[] = {
        {"styles.xml, a flipped bit", "styles.xml", styles, 6, FlipInTheMiddle(), false, true},
        {"settings.xml, a flipped bit", "settings.xml", settings, 6, FlipInTheMiddle(), false,
         true},
        {"meta.xml, a flipped bit in the code tables", "meta.xml", meta, 6,
         [](Bytes& b, std::size_t at, std::size_t) { b[at + 5] ^= 0x04; }, false, true},
        {"the manifest, a flipped bit", "META-INF/manifest.xml", manifest, 6, FlipInTheMiddle(),
         false, true},
        // Decoded past the damage, the gap filled with the closing tags that end the
        // document: far more than two bits are lost.
        {"settings.xml, 16 bytes over its closing tags", "settings.xml", settings, 1,
         Garble(-19, 16), false, true},
        {"meta.xml, 8 bytes over its closing tags", "meta.xml", meta, 6, Garble(-12, 8), false,
         true},
        // What the damage took is text that nothing forces.
        {"styles.xml, 64 bytes in the middle", "styles.xml", styles, 6, Garble(300, 64), false,
         false},
        // A stream that runs into the end of the file is never searched, however little
        // it lacks.
        {"styles.xml, a flipped bit, last in the file", "styles.xml", styles, 6, FlipInTheMiddle(),
         true, false},
    };
    // All with the pass's budgets, which are counted in work: the same on any machine.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_FALSE(c.text.empty());
        const ExtractSummary summary = Repair(Package(c.name, c.text, c.level, c.damage, c.last));
        const int members = c.last ? 3 : 4;
        EXPECT_EQ(summary.salvaged, c.mended ? members : members - 1);
        EXPECT_EQ(summary.leftOut, c.mended ? 0 : 1);
        EXPECT_EQ(summary.formula, FormulaSource::kOwn);
        const std::filesystem::path member = folder / c.name;
        if (c.mended) {
            EXPECT_EQ(ReadFile(member), c.text);
        } else {
            EXPECT_FALSE(std::filesystem::exists(member));
        }
    }
}

TEST_F(MendMemberRoad, AStopOrASpentBudgetGivesUpAtOnce) {
    const std::string styles = StylesXml();
    // The job stopped: the member a search would mend is left out.
    ExtractSummary summary = Repair(Package("styles.xml", styles, 6, FlipInTheMiddle()), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "styles.xml"));
    EXPECT_EQ(summary.leftOut, 1);

    const auto row = std::find_if(table.begin(), table.end(),
                                  [](const EntryRow& r) { return r.name == "styles.xml"; });
    ASSERT_NE(row, table.end());
    const std::filesystem::path output = folder / "styles.xml";
    PackageSource source;
    ASSERT_TRUE(source.Open(package));
    ASSERT_EQ(ExtractMember(source, output, row->entry), MemberOutcome::kCrcMismatch);
    int polls = 0;
    const auto stopped = [&polls] {
        ++polls;
        return true;
    };
    MemberMender halted(source, stopped);
    EXPECT_EQ(halted.Mend(output, row->entry, MemberOutcome::kCrcMismatch),
              MemberOutcome::kCrcMismatch);
    EXPECT_EQ(polls, 1) << "asked once, before anything is read";
    MemberMender spent(source, {}, MendBudgets{WorkBudget(0)});
    EXPECT_EQ(spent.Mend(output, row->entry, MemberOutcome::kCrcMismatch),
              MemberOutcome::kCrcMismatch);
    EXPECT_FALSE(std::filesystem::exists(output));
    // Neither stopped nor spent, the same member comes back.
    MemberMender running(source, {});
    EXPECT_EQ(running.Mend(output, row->entry, MemberOutcome::kCrcMismatch),
              MemberOutcome::kWritten);
    EXPECT_EQ(ReadFile(output), styles);
}

}  // namespace
}  // namespace qff::test
