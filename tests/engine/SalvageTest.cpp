// What a repair keeps of packages whose headers lie, whose folder entries carry data,
// whose members fail their CRC, and whose formula body breaks off mid-way. Each
// fixture is a package built and damaged in code, then scanned and extracted exactly
// as the repair pass does it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iostream>

#include "engine/EnsureContentXml.h"
#include "engine/EnsureMimetype.h"
#include "engine/ExtractEntries.h"
#include "engine/FormulaPrefix.h"
#include "engine/SalvageFormula.h"
#include "engine/ScanPackage.h"
#include "engine/StreamEnd.h"
#include "support/FormulaTokens.h"
#include "support/LongFormula.h"
#include "support/RecordingHost.h"
#include "support/RepairRoad.h"
#include "support/TestFiles.h"
#include "support/Zip.h"

namespace qff::test {
namespace {

// A formula body as LibreOffice writes it, long enough that a good part of it
// survives as more than the 191-byte default.
const std::string kFormula =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><semantics><mrow>"
    "<mi>x</mi><mo stretchy=\"false\">=</mo><mfrac><mrow><mrow><mo stretchy=\"false\">\xE2\x88\x92"
    "</mo><mi>b</mi></mrow><mo stretchy=\"false\">\xC2\xB1</mo><msqrt><mrow><mrow><msup><mi>b</mi>"
    "<mn>2</mn></msup><mo stretchy=\"false\">\xE2\x88\x92</mo><mn>4</mn></mrow><mi "
    "mathvariant=\"italic\">ac</mi></mrow></msqrt></mrow><mrow><mn>2</mn><mi>a</mi></mrow>"
    "</mfrac></mrow><annotation encoding=\"StarMath 5.0\">x = {-b +- sqrt{b^2 - 4ac}} over "
    "{2a}</annotation></semantics></math>";

// The declaration the rebuild writes in place of a damaged or foreign one. Expected bodies below
// put it directly before the body, which begins with the newline, so it carries no newline of its
// own.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Each Repair call rewrites the package file, empties the entry table and the recorded log lines,
// and removes the output folder first. A test can therefore repair several packages in turn, and
// every check sees only the latest run.
class RepairRoad : public ::testing::Test {
  protected:
    // Scans and extracts the package as the repair pass does.
    ExtractSummary Repair(const Bytes& bytes, const MendBudgets& budgets = {}) {
        // The bytes go to disk because the scan reads the package from a path, just as the repair
        // pass does.
        WriteFile(package, ToString(bytes));
        table.clear();
        host.lines.clear();
        // Without this, files extracted by an earlier Repair call in the same test would still be
        // found by the checks that follow.
        std::filesystem::remove_all(folder);
        const auto summary = ScanAndExtractInto(package, folder, table, host, budgets);
        // A missing summary fails the test, but a default summary is still returned so the checks
        // after it can run and report.
        EXPECT_TRUE(summary.has_value());
        return summary.value_or(ExtractSummary{});
    }
    std::string Body() const { return ReadFile(folder / "content.xml"); }
    // The first line with the partial-recovery text decides the result, and it must be black. When
    // no such line exists, the answer is false.
    bool LoggedPartial() const {
        for (const auto& line : host.lines) {
            if (line.text == package.string() +
                                 " content.xml is damaged; the formula is recovered up to the "
                                 "damage....\r\n") {
                return line.colour == kLogBlack;
            }
        }
        return false;
    }
    // True only for a black line saying the formula was kept whole on the proof of its own stream.
    bool LoggedStreamProof() const {
        return std::any_of(host.lines.begin(), host.lines.end(), [this](const auto& line) {
            return line.text == package.string() +
                                    " content.xml has no checksum left; the formula is kept "
                                    "whole, proven only by its own stream....\r\n" &&
                   line.colour == kLogBlack;
        });
    }
    // The default-formula line is the only one here that must be amber. The text is matched
    // exactly, down to the trailing dots and CRLF.
    bool LoggedDefault() const {
        return std::any_of(host.lines.begin(), host.lines.end(), [this](const auto& line) {
            return line.text == package.string() +
                                    " content.xml could not be recovered; the document gets an "
                                    "empty formula....\r\n" &&
                   line.colour == kLogAmber;
        });
    }

    TempDir dir;
    // The package file and the folder it is extracted into both live under dir, so each test
    // cleans up after itself.
    std::filesystem::path package = dir / "a.odf";
    std::filesystem::path folder = dir / "ws" / "a.odf0";
    EntryTable table;
    RecordingHost host;
};

// ---- Sizes that lie: every formula whose bytes survived comes back whole.

TEST_F(RepairRoad, LyingSizesOfEveryWriterGiveTheFormulaBackUnchanged) {
    struct Case {
        const char* label;
        // Changes the content member's header fields before it is added, so the local header
        // carries the lie.
        std::function<void(Member&)> lie;
        // When set, a descriptor with the true CRC, compressed size and size is written right
        // after the stream.
        bool descriptorAfter;  // a "PK\7\8" descriptor with the true values follows
        // Most cases are proven by a CRC, from the header or the descriptor.
        FormulaProof proof = FormulaProof::kCrc;
    };
    const Case cases[] = {
        {"compressed size 0, real size (bsdtar)",
         [](Member& m) {
             // Bit 3 with the CRC and the compressed size zeroed, the real size kept: the
             // descriptor that follows must supply what is missing.
             m.flags = 0x0008;
             m.crc = 0;
             m.compressedSize = 0;
         },
         true},
        {"true compressed size, size 0, bit 3 (LibreOffice, field mended)",
         [](Member& m) {
             m.flags = 0x0008;
             m.crc = 0;
             m.uncompressedSize = 0;
         },
         true},
        {"compressed size past the end", [](Member& m) { m.compressedSize = 0x7FFFFFFF; }, false},
        {"size past the end of a zip writer's member",
         [](Member& m) { m.compressedSize = 0xFFFFFFF0; }, false},
        {"zero sizes, descriptor lost",
         [](Member& m) {
             // Every value zeroed and no descriptor: nothing holds the CRC, so only a stream that
             // ends cleanly on a whole formula proves it.
             m.flags = 0x0008;
             m.crc = 0;
             m.compressedSize = 0;
             m.uncompressedSize = 0;
         },
         false, FormulaProof::kStream},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZipBuilder zip;
        // Two zero bytes in front of the first local header, so the scan cannot assume the package
        // starts at offset 0.
        zip.Junk(2, 0x00);  // junk in front too: the header at position 2 is found
        zip.Add(TextMember("mimetype", std::string(kFormulaMimetype), false));
        Member content = TextMember("content.xml", kFormula);
        c.lie(content);
        zip.Add(content);
        if (c.descriptorAfter) {
            // The descriptor's compressed size is the length of the member's stream as written,
            // and its size is the formula's length.
            const Bytes stream = ZipBuilder::StoredBytes(content);
            zip.Descriptor(Crc32(content.data), static_cast<std::uint32_t>(stream.size()),
                           static_cast<std::uint32_t>(kFormula.size()));
        }
        // A member after the lying one shows that the scan resumed at the true end of
        // content.xml's stream.
        zip.Add(TextMember("styles.xml", "<styles/>"));
        const ExtractSummary summary = Repair(zip.Data());
        EXPECT_EQ(Body(), kFormula);
        EXPECT_EQ(summary.formula, FormulaSource::kOwn);
        // With the descriptor lost nothing holds its CRC-32: the stream that ends
        // cleanly on a whole formula document is the only proof, and the log says so.
        EXPECT_EQ(summary.proof, c.proof);
        EXPECT_EQ(LoggedStreamProof(), c.proof == FormulaProof::kStream);
        EXPECT_EQ(ReadFile(folder / "styles.xml"), "<styles/>") << "the member after it";
        EXPECT_EQ(ReadFile(folder / "mimetype"), kFormulaMimetype);
        // Three: the mimetype, content.xml and styles.xml.
        EXPECT_EQ(summary.salvaged, 3);
        EXPECT_FALSE(LoggedPartial());
    }
}

TEST_F(RepairRoad, DescriptorThatContradictsTheStreamStillLeavesTheMemberOut) {
    ZipBuilder zip;
    Member content = TextMember("styles.xml", std::string(400, 's'));
    content.flags = 0x0008;
    content.crc = 0;
    content.compressedSize = 0;
    zip.Add(content);
    const Bytes stream = ZipBuilder::StoredBytes(content);
    // The CRC is off by one bit from the stream's own while the sizes agree, so the descriptor
    // contradicts the bytes. Nothing is written and one member counts as left out.
    zip.Descriptor(Crc32(content.data) ^ 1, static_cast<std::uint32_t>(stream.size()), 400);
    const ExtractSummary summary = Repair(zip.Data());
    EXPECT_FALSE(std::filesystem::exists(folder / "styles.xml"));
    EXPECT_EQ(summary.leftOut, 1);
}

// ---- Folder entries with data, as streaming writers make them.

TEST_F(RepairRoad, FolderEntriesMakeFoldersOnlyWhateverTheirMethodAndSizes) {
    struct Case {
        const char* label;
        Member entry;
    };
    // Each entry below is a folder name paired with a stream or sizes that a folder should not
    // have. TextMember with no third argument deflates, so even an empty text gives a non-empty
    // stream.
    Member deflatedEmpty = TextMember("META-INF/", "");
    Member streamed = TextMember("Pictures/", "");
    // A folder entry whose stream is followed by a descriptor.
    streamed.descriptor = true;
    Member huge = TextMember("Thumbnails/", "", false);
    // Sizes close to 4 GiB on a stored entry. If they were taken as real, the scan would skip past
    // every later member.
    huge.compressedSize = 0xFFFFFF00;
    huge.uncompressedSize = 0xFFFFFF00;
    // A backslash as separator, and bytes that a folder entry must not turn into a file.
    Member withData = TextMember("Configurations2\\", "folder entries carry no bytes");
    Member dotted = TextMember("Pictures/.", "");
    const Case cases[] = {
        {"deflated empty stream", deflatedEmpty},
        {"deflated with a descriptor", streamed},
        {"stored with a huge size", huge},
        {"backslash and data", withData},
        {"last part a dot", dotted},
    };
    // In every case the same four files follow, one in each folder the entries name. Only those
    // four count as salvaged, and the folder entry counts neither as salvaged nor as left out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZipBuilder zip;
        zip.Add(c.entry);
        zip.Add(TextMember("META-INF/manifest.xml", "<manifest:manifest/>"));
        zip.Add(TextMember("Pictures/a.png", "png", false));
        zip.Add(TextMember("Thumbnails/thumbnail.png", "thumb", false));
        zip.Add(TextMember("Configurations2/x.xml", "<x/>"));
        const ExtractSummary summary = Repair(zip.Data());
        EXPECT_EQ(ReadFile(folder / "Pictures" / "a.png"), "png");
        EXPECT_EQ(ReadFile(folder / "Thumbnails" / "thumbnail.png"), "thumb");
        EXPECT_EQ(ReadFile(folder / "Configurations2" / "x.xml"), "<x/>");
        // META-INF must exist as a folder even when its own entry is the odd one, because
        // manifest.xml is written into it.
        EXPECT_TRUE(std::filesystem::is_directory(folder / "META-INF"));
        EXPECT_EQ(summary.salvaged, 4);
        EXPECT_EQ(summary.leftOut, 0) << "a folder entry is not a lost member";
    }
}

// ---- Members that fail their CRC.

TEST_F(RepairRoad, GarbledPicturesAreKeptGarbledTextIsLeftOut) {
    ZipBuilder zip;
    const std::vector<std::pair<std::string, bool>> members = {
        {"Pictures/photo.png", true}, {"Pictures/stored.png", false},
        {"styles.xml", true},         {"meta.rdf", false},
        {"mimetype", false},          {"Thumbnails/t.PNG", true},
    };
    for (const auto& [name, deflate] : members) {
        // Over 300 bytes each, so a deflated body is a real stream. The mix covers deflated and
        // stored members, pictures with either case of extension, and text.
        Member m = TextMember(name, "bytes of " + name + std::string(300, 'q'), deflate);
        // Only the recorded CRC is wrong; the data itself is intact, so a kept stored picture is
        // byte for byte the original.
        m.crc = Crc32(m.data) ^ 0x00010000;
        zip.Add(m);
    }
    const ExtractSummary summary = Repair(zip.Data());
    EXPECT_TRUE(std::filesystem::exists(folder / "Pictures" / "photo.png"));
    // The stored picture is kept as it was, bad CRC and all.
    EXPECT_EQ(ReadFile(folder / "Pictures" / "stored.png"),
              "bytes of Pictures/stored.png" + std::string(300, 'q'));
    EXPECT_TRUE(std::filesystem::exists(folder / "Thumbnails" / "t.PNG"));
    EXPECT_FALSE(std::filesystem::exists(folder / "styles.xml"));
    EXPECT_FALSE(std::filesystem::exists(folder / "meta.rdf"));
    // The mimetype with the bad CRC is dropped like the text members, and the standard formula
    // mimetype is written in its place.
    EXPECT_EQ(ReadFile(folder / "mimetype"), kFormulaMimetype) << "the standard one instead";
    // Salvaged: the three pictures. Left out: styles.xml, meta.rdf and the mimetype.
    EXPECT_EQ(summary.salvaged, 3);
    EXPECT_EQ(summary.leftOut, 3);
}

// ---- The mimetype member.

TEST_F(RepairRoad, MimetypeIsWrittenOnlyWhenNoneWasSalvaged) {
    ZipBuilder none;
    none.Add(TextMember("content.xml", kFormula));
    Repair(none.Data());
    // With no mimetype member at all, the formula mimetype is written.
    EXPECT_EQ(ReadFile(folder / "mimetype"), "application/vnd.oasis.opendocument.formula");

    ZipBuilder own;
    own.Add(TextMember("mimetype", "application/vnd.oasis.opendocument.text", false));
    Repair(own.Data());
    // A salvaged mimetype is kept even though it names a text document, not a formula.
    EXPECT_EQ(ReadFile(folder / "mimetype"), "application/vnd.oasis.opendocument.text");
}

// ---- Formulas cut off or broken mid-way.

// The package with content.xml (text) damaged by `damage`, which gets the bytes and
// the offset and length of content.xml's stream.
Bytes DamagedFormula(const std::function<void(Bytes&, std::size_t, std::size_t)>& damage,
                     bool streaming, const std::string& text = kFormula) {
    // The package always holds three members in this order, so content.xml's data is found at
    // member index 1.
    ZipBuilder zip;
    zip.Add(TextMember("mimetype", std::string(kFormulaMimetype), false));
    Member content = TextMember("content.xml", text);
    // A streaming member writes its sizes and CRC in a descriptor after the stream, not in the
    // header.
    content.descriptor = streaming;
    zip.Add(content);
    zip.Add(TextMember("styles.xml", "<styles/>"));
    // The stream's length is taken before any damage, so the damage lambda can place itself by
    // fraction along the stream.
    const std::size_t length = ZipBuilder::StoredBytes(content).size();
    damage(zip.Data(), zip.DataOffset(1), length);
    return zip.Data();
}

TEST_F(RepairRoad, BrokenFormulaIsRebuiltFromItsSurvivingStart) {
    struct Case {
        const char* label;
        std::function<void(Bytes&, std::size_t, std::size_t)> damage;
        bool streaming;
        std::string text;
        // Some of it must come back, may come back (an honest part or the default:
        // a burst that the inflater decodes through to the stream's end leaves no
        // trace of where it lies), or the default must stand.
        enum { kMust, kMay, kNever } partial;
    };
    const auto cutAt = [](double fraction) {
        // Truncates the whole package inside content.xml's stream, which drops any descriptor and
        // styles.xml with it. With a 400-byte stream and 0.85, the file ends 340 bytes into the
        // stream.
        return [fraction](Bytes& b, std::size_t at, std::size_t length) {
            b.resize(at + static_cast<std::size_t>(static_cast<double>(length) * fraction));
        };
    };
    const auto burstAt = [](double fraction, std::size_t count, bool wipe) {
        // Starts at the given fraction of the stream and either zeroes count bytes or XORs each
        // with a mask that changes with its offset.
        return [fraction, count, wipe](Bytes& b, std::size_t at, std::size_t length) {
            const std::size_t from =
                at + static_cast<std::size_t>(static_cast<double>(length) * fraction);
            for (std::size_t i = from; i < from + count; ++i) {
                b[i] = wipe ? 0 : static_cast<unsigned char>(b[i] ^ (0x5A + i * 7));
            }
        };
    };
    // A long body, so that a good part of its stream lies before a burst and can be kept.
    const std::string longFormula = LongSumFormula(900);
    const Case cases[] = {
        {"cut at 85%, sizes in the header", cutAt(0.85), false, kFormula, Case::kMust},
        {"cut at 70%, sizes in a lost descriptor", cutAt(0.70), true, kFormula, Case::kMust},
        // Whatever the inflater gave shortly before it noticed the damage may be
        // garbage: in a small body, nothing is left that is known to be good.
        {"burst at 75%", burstAt(0.75, 12, false), false, kFormula, Case::kNever},
        {"burst at 75%, streaming", burstAt(0.75, 12, false), true, kFormula, Case::kNever},
        {"long formula, burst at 75%", burstAt(0.75, 64, false), false, longFormula, Case::kMay},
        {"long formula, burst at 30%, streaming", burstAt(0.3, 8, false), true, longFormula,
         Case::kMay},
        {"long formula, wiped sector at 60%", burstAt(0.6, 512, true), false, longFormula,
         Case::kMust},
        {"long formula, wiped sector at 40%, streaming", burstAt(0.4, 512, true), true, longFormula,
         Case::kMust},
    };
    std::vector<std::filesystem::path> rebuilt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ExtractSummary summary = Repair(DamagedFormula(c.damage, c.streaming, c.text));
        const std::string body = Body();
        // The default must stand in full: its exact body, the amber default line and no partial
        // line.
        if (c.partial == Case::kNever ||
            (c.partial == Case::kMay && summary.formula == FormulaSource::kDefault)) {
            EXPECT_EQ(summary.formula, FormulaSource::kDefault) << body;
            EXPECT_EQ(body, DefaultContentXml());
            EXPECT_FALSE(LoggedPartial());
            EXPECT_TRUE(LoggedDefault());
            continue;
        }
        // Every other case must be a partial recovery, logged as such and not as the default.
        ASSERT_EQ(summary.formula, FormulaSource::kPartial) << body;
        EXPECT_TRUE(LoggedPartial());
        EXPECT_FALSE(LoggedDefault());
        // The surviving start comes back as it was, every token whole and in order.
        const std::size_t open = body.find("<mrow>");
        ASSERT_NE(open, std::string::npos) << body;
        EXPECT_EQ(body.substr(0, open), c.text.substr(0, open));
        // The kept tokens must be a leading run of the original's tokens, in the same order.
        const std::vector<std::string> got = TokenTexts(body);
        const std::vector<std::string> all = TokenTexts(c.text);
        ASSERT_FALSE(got.empty());
        ASSERT_LE(got.size(), all.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin()));
        EXPECT_EQ(body.find("<annotation"), std::string::npos) << "a cut source is dropped";
        // The rebuilt document closes its root; "</math>" is the last 7 bytes.
        EXPECT_EQ(body.substr(body.size() - 7), "</math>");
        // Every rebuilt body is saved so WellFormed can parse them all at the end.
        const auto copy = dir / (std::string("rebuilt-") + std::to_string(rebuilt.size()));
        WriteFile(copy, body);
        rebuilt.push_back(copy);
    }
    std::string why;
    EXPECT_TRUE(WellFormed(rebuilt, &why)) << why;
}

TEST_F(RepairRoad, BurstPastTheCodeTablesGivesTheOwnFormulaBack) {
    // Bytes garbled over the start of the symbols, past the block's code tables (which
    // end near byte 60 of this stream): what they covered is the fixed opening of a
    // formula document, the rest of the stream is decoded past them, and the whole
    // passes the CRC. Over the code tables, nothing of the stream can be decoded.
    for (const bool streaming : {false, true}) {
        // 60, 84 and 108 put the 16 garbled bytes past the block's code tables; 0 and 24 put them
        // over the tables.
        for (const std::size_t from : {60, 84, 108, 0, 24}) {
            SCOPED_TRACE(std::string(streaming ? "streaming" : "sizes in the header") +
                         ", 16 bytes at " + std::to_string(from));
            const auto garble = [from](Bytes& b, std::size_t at, std::size_t) {
                for (std::size_t i = at + from; i < at + from + 16; ++i) {
                    b[i] = static_cast<unsigned char>(b[i] ^ (0x5A + i * 7));
                }
            };
            const bool past = from >= 60;
            const ExtractSummary summary = Repair(DamagedFormula(garble, streaming));
            EXPECT_EQ(Body(), past ? kFormula : DefaultContentXml());
            EXPECT_EQ(summary.formula, past ? FormulaSource::kOwn : FormulaSource::kDefault);
            // Two without content.xml: the default body that replaces it is not counted as
            // salvaged.
            EXPECT_EQ(summary.salvaged, past ? 3 : 2);
            EXPECT_FALSE(LoggedPartial());
            // The default line appears only when the formula could not be brought back.
            EXPECT_EQ(LoggedDefault(), !past);
        }
    }
}

TEST_F(RepairRoad, TooLittleOfTheFormulaLeftGivesTheDefaultAndNoLine) {
    struct Case {
        const char* label;
        std::string text;
        // The number of bytes of content.xml's stream left after its data offset; the rest of the
        // file is cut off.
        std::size_t keep;  // bytes of the deflate stream that survive
    };
    // Text of 33 characters plus 3000 '#': a whole stream, but of no formula.
    const std::string notXml = "This is a letter, not a formula. " + std::string(3000, '#');
    const Case cases[] = {
        {"cut after the stream's first byte", kFormula, 1},
        {"cut inside the declaration", kFormula, 12},
        {"not XML at all", notXml, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZipBuilder zip;
        Member content = TextMember("content.xml", c.text);
        zip.Add(content);
        // Only content.xml is in the package, so the truncation leaves just the first keep bytes
        // of its stream.
        zip.TruncateTo(zip.DataOffset(0) + c.keep);
        const ExtractSummary summary = Repair(zip.Data());
        EXPECT_EQ(summary.formula, FormulaSource::kDefault);
        // 191 bytes is the length of the default content.xml, so this checks the default was
        // written.
        EXPECT_EQ(Body().size(), 191u);
        EXPECT_FALSE(LoggedPartial());
        EXPECT_TRUE(LoggedDefault());
    }
}

TEST_F(RepairRoad, WholeFormulaBodyWinsOverABrokenLaterOne) {
    ZipBuilder zip;
    zip.Add(TextMember("content.xml", kFormula));
    Member broken = TextMember("content.xml", kFormula);
    // A second body with the same name but a wrong CRC. The earlier body, proven by its CRC, must
    // stay.
    broken.crc = Crc32(broken.data) ^ 4;
    zip.Add(broken);
    const ExtractSummary summary = Repair(zip.Data());
    EXPECT_EQ(Body(), kFormula);
    EXPECT_EQ(summary.formula, FormulaSource::kOwn);
    EXPECT_FALSE(LoggedPartial());

    // A later body that nothing proves (another document's, carried in without its
    // descriptor) does not replace the proven one.
    ZipBuilder two;
    two.Add(TextMember("content.xml", kFormula));
    Member other = TextMember("content.xml", LongSumFormula(900));
    // No CRC, no sizes and no descriptor: this body is not proven by its header, so it must not
    // replace the first one.
    other.flags = 0x0008;
    other.crc = 0;
    other.compressedSize = 0;
    other.uncompressedSize = 0;
    two.Add(other);
    const ExtractSummary kept = Repair(two.Data());
    EXPECT_EQ(Body(), kFormula);
    EXPECT_EQ(kept.formula, FormulaSource::kOwn);
    // The proof stays the first body's CRC, not the later body's stream.
    EXPECT_EQ(kept.proof, FormulaProof::kCrc);
}

// ---- What proves a formula the package's own.

TEST_F(RepairRoad, OwnNeedsAProofAndAnUnprovenBodyIsNeverWrittenAsIt) {
    // XORs count bytes from offset from with a mask that changes with each offset.
    const auto garble = [](Bytes& b, std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count; ++i) {
            b[i] = static_cast<unsigned char>(b[i] ^ (0x5A + i * 7));
        }
    };
    struct Case {
        const char* label;
        std::function<Bytes()> package;
        FormulaSource formula;
        FormulaProof proof;
    };
    const Case cases[] = {
        {"stored, one flipped bit, CRC in the header",
         [] {
             ZipBuilder zip;
             zip.Add(TextMember("content.xml", kFormula, false));
             // One bit of the stored text flipped, 150 bytes into it, while the header's CRC is
             // still the original's.
             zip.Data()[zip.DataOffset(0) + 150] ^= 0x08;
             zip.Add(TextMember("styles.xml", "<styles/>"));
             return zip.Data();
         },
         FormulaSource::kOwn, FormulaProof::kCrc},
        {"stored, its last 12 bytes garbled, CRC in the header",
         [garble] {
             ZipBuilder zip;
             zip.Add(TextMember("content.xml", kFormula, false));
             // The last 12 stored bytes are "tics></math>", inside the closing tags. The case
             // expects the original back as own, proven by the header's CRC.
             garble(zip.Data(), zip.DataOffset(0) + kFormula.size() - 12, 12);
             zip.Add(TextMember("styles.xml", "<styles/>"));
             return zip.Data();
         },
         FormulaSource::kOwn, FormulaProof::kCrc},
        {"stored, no CRC anywhere",
         [] {
             ZipBuilder zip;
             Member content = TextMember("content.xml", kFormula, false);
             // Stored with bit 3 set and a zero CRC but no descriptor: nothing anywhere holds a
             // checksum for these bytes.
             content.crc = 0;
             content.flags = 0x0008;
             zip.Add(content);
             zip.Add(TextMember("styles.xml", "<styles/>"));
             return zip.Data();
         },
         FormulaSource::kDefault, FormulaProof::kNone},
        {"deflated, no CRC, a whole stream that is no formula document",
         [] {
             ZipBuilder zip;
             Member content =
                 TextMember("content.xml",
                            "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>x</mi>"
                            "<blink>" +
                                std::string(300, 'b') + "</blink></math>");
             content.flags = 0x0008;
             content.crc = 0;
             content.compressedSize = 0;
             content.uncompressedSize = 0;
             zip.Add(content);
             zip.Add(TextMember("styles.xml", "<styles/>"));
             return zip.Data();
         },
         FormulaSource::kDefault, FormulaProof::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ExtractSummary summary = Repair(c.package());
        EXPECT_EQ(summary.formula, c.formula);
        EXPECT_EQ(summary.proof, c.proof);
        EXPECT_EQ(Body(), c.formula == FormulaSource::kOwn ? kFormula : DefaultContentXml());
        EXPECT_EQ(LoggedDefault(), c.formula == FormulaSource::kDefault);
        // In none of these cases is the formula kept on the proof of its stream alone.
        EXPECT_FALSE(LoggedStreamProof());
    }
}

TEST_F(RepairRoad, BurstOverTheStreamEndAndItsDescriptorNeverGivesAnUnprovenOwnFormula) {
    // As the office suite writes it: bit 3, the CRC only in the descriptor, settings.xml
    // after. A burst over the stream's end takes the descriptor with it.
    std::vector<std::filesystem::path> bodies;
    // Each burst starts before bytes ahead of the end of content.xml's stream and runs for length
    // bytes, over the descriptor that follows. For example, 40 bytes from 3 before the end leave
    // 37 damaged bytes past the stream.
    for (const std::size_t length : {4, 16, 40}) {
        for (const std::size_t before : {1, 3, 8}) {
            SCOPED_TRACE(std::to_string(length) + " bytes from " + std::to_string(before) +
                         " before the end");
            ZipBuilder zip;
            zip.Add(TextMember("mimetype", std::string(kFormulaMimetype), false));
            Member content = TextMember("content.xml", LongSumFormula(900));
            content.descriptor = true;
            zip.Add(content);
            zip.Add(
                TextMember("settings.xml", "<settings>" + std::string(800, 's') + "</settings>"));
            // The package is finished before the damage, so the burst hits bytes as they lie in
            // the final file.
            zip.Finish();
            const std::size_t end = zip.DataOffset(1) + ZipBuilder::StoredBytes(content).size();
            for (std::size_t i = end - before; i < end - before + length; ++i) {
                zip.Data()[i] = static_cast<unsigned char>(zip.Data()[i] ^ (0x35 + i * 11));
            }
            const ExtractSummary summary = Repair(zip.Data());
            // If the formula comes out as own, it must be the original exactly. Any other result
            // must claim no proof.
            if (summary.formula == FormulaSource::kOwn) {
                EXPECT_EQ(Body(), LongSumFormula(900)) << "own means the original";
            } else {
                EXPECT_EQ(summary.proof, FormulaProof::kNone);
            }
            EXPECT_EQ(LoggedDefault(), summary.formula == FormulaSource::kDefault);
            // Whatever body came out, partial or default included, must parse.
            bodies.push_back(dir / ("body" + std::to_string(bodies.size()) + ".xml"));
            WriteFile(bodies.back(), Body());
        }
    }
    std::string why;
    EXPECT_TRUE(WellFormed(bodies, &why)) << why;
}

// Serves a byte vector whole.
class WholeSource : public ByteSource {
  public:
    // Holds a reference, so the bytes must outlive the source; here the stream is a local that
    // does.
    explicit WholeSource(const Bytes& bytes) : bytes_(bytes) {}
    // Returns how many bytes were copied: none at or past the end, otherwise the count or whatever
    // is left, whichever is less. With 100 bytes, offset 90 and count 32, it copies 10.
    std::size_t ReadAt(std::uint64_t offset, std::byte* out, std::size_t count) override {
        if (offset >= bytes_.size()) {
            return 0;
        }
        const std::size_t take = std::min<std::size_t>(count, bytes_.size() - offset);
        std::memcpy(out, bytes_.data() + offset, take);
        return take;
    }

  private:
    const Bytes& bytes_;
};

TEST(MeasureBudget, MeasuringStopsWhenItsBudgetRunsOut) {
    // 200000 identical bytes deflate into a short stream that inflates to much more output than
    // input, so the input and output limits can be tested separately.
    const Bytes stream = RawDeflate(ToBytes(std::string(200000, 'm')));
    WholeSource source(stream);
    ScanReader reader(source, stream.size(), 4096);
    // A nonzero flag lets measuring go on.
    std::atomic<int> running{1};
    // A budget sized for the whole stream: measuring reaches its end, consumes every byte and
    // produces all 200000.
    MeasureBudget plenty = BudgetFor(stream.size());
    const StreamEnd whole = FindStreamEnd(reader, 0, running, plenty);
    EXPECT_TRUE(whole.ended);
    EXPECT_EQ(whole.consumed, stream.size());
    EXPECT_EQ(whole.produced, 200000u);
    // First half the input, then half the output (100000 of 200000); neither is enough to reach
    // the end. The loop variable is a copy that FindStreamEnd updates, so afterwards at least one
    // field must be zero.
    for (MeasureBudget tight :
         {MeasureBudget{stream.size() / 2, 1u << 30}, MeasureBudget{1u << 30, 100000}}) {
        EXPECT_FALSE(FindStreamEnd(reader, 0, running, tight).ended);
        EXPECT_TRUE(tight.input == 0 || tight.output == 0) << "what was spent is taken";
    }
    // With the flag at zero, measuring does not reach the end even with a full budget.
    std::atomic<int> stopped{0};
    MeasureBudget again = BudgetFor(stream.size());
    EXPECT_FALSE(FindStreamEnd(reader, 0, stopped, again).ended);
}

// ---- The rebuilding of a cut document itself.

TEST(FormulaPrefix, CutsInsideEachKindOfMarkupDropTheDanglingPart) {
    // A head with a declaration, a document type, a comment, a prefixed root and one whole token.
    // Every cut below comes after it, so something can always be rebuilt.
    const std::string head =
        "<?xml version=\"1.0\"?><!DOCTYPE math:math PUBLIC \"-//x\" "
        "\"math.dtd\"><!-- c --><math:math xmlns:math=\"m\"><math:mi>x"
        "</math:mi>";
    struct Case {
        const char* label;
        std::string cut;       // what follows head before the bytes end
        std::string expected;  // what follows head in the rebuilt document
    };
    const Case cases[] = {
        {"inside a tag name", "<math:mr", "</math:math>"},
        {"inside an attribute value", "<math:mo stretchy=\"fa", "</math:math>"},
        {"after an attribute", "<math:mo stretchy=\"false\"", "</math:math>"},
        // A token element that did not survive whole goes whole: "7" of "78" is
        // another number.
        {"inside an entity", "<math:mo>&am", "</math:math>"},
        {"after an entity", "<math:mo>&amp;&#x2212;", "</math:math>"},
        {"a whole token after an entity", "<math:mo>&amp;&#x2212;</math:mo><math:mn>7",
         "<math:mo>&amp;&#x2212;</math:mo></math:math>"},
        {"inside a CDATA section", "<math:mtext><![CDATA[a<b", "</math:math>"},
        {"inside a comment", "<math:mrow><!-- note", "<math:mrow></math:mrow></math:math>"},
        {"inside an end tag", "<math:mn>2</math:m", "</math:math>"},
        {"inside a character", "<math:mo>\xE2\x88", "</math:math>"},
        {"garbage after good text", "<math:mn>12\x01\xFF<<", "</math:math>"},
        {"a token cut inside a row", "<math:mrow><math:mn>78</math:mn><math:mn>7",
         "<math:mrow><math:mn>78</math:mn></math:mrow></math:math>"},
        {"an undeclared prefix", "<junk:mi>y</junk:mi>", "</math:math>"},
        {"an end tag that does not match", "<math:mrow></math:mi>",
         "<math:mrow></math:mrow></math:math>"},
        {"a duplicate attribute", "<math:mi a=\"1\" a=\"2\">", "</math:math>"},
        {"a cut annotation", "<math:semantics><math:annotation encoding=\"StarMath\">x = ",
         "<math:semantics></math:semantics></math:math>"},
        {"a whole annotation", "<math:annotation encoding=\"s\">x</math:annotation>",
         "<math:annotation encoding=\"s\">x</math:annotation></math:math>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // "nothing" stands in for an empty result, so a missing rebuild shows up in the failure
        // message.
        EXPECT_EQ(RebuildFormulaPrefix(head + c.cut).value_or("nothing"), head + c.expected);
    }
}

TEST(FormulaPrefix, NothingComesBackWithoutACompleteTokenElement) {
    // None of these holds a whole token element. An empty mrow and a cut mspace are not tokens,
    // and a cut mi has no end tag.
    const std::string texts[] = {
        "",
        "<",
        "<?xml version=\"1.0\"?>",
        "<math xmlns=\"m\"><mrow><mi>x",
        "plain text, no XML",
        "\x89PNG\r\n\x1A\n binary",
        "<math><mrow/><mspace",
    };
    for (const std::string& text : texts) {
        EXPECT_FALSE(RebuildFormulaPrefix(text).has_value()) << text;
    }
    // The second mi would be a second root, so only the first comes back.
    EXPECT_EQ(RebuildFormulaPrefix("<mi>x</mi><mi>y</mi>").value_or(""), "<mi>x</mi>")
        << "a second root is not XML";
}

TEST(FormulaPrefix, WholeDocumentComesBackUnchanged) {
    EXPECT_EQ(RebuildFormulaPrefix(kFormula).value_or(""), kFormula);
    // A trailing newline after the root is kept as well.
    EXPECT_EQ(RebuildFormulaPrefix(kFormula + "\n").value_or(""), kFormula + "\n");
}

// Every place the document can be cut: either nothing, or a well-formed document
// that starts with everything before the cut up to its last complete piece.
TEST(FormulaPrefix, EveryCutGivesNothingOrAWellFormedStart) {
    TempDir dir;
    std::vector<std::filesystem::path> files;
    // Every cut from the empty string to the whole document, both ends included.
    for (std::size_t cut = 0; cut <= kFormula.size(); ++cut) {
        const auto rebuilt = RebuildFormulaPrefix(std::string_view(kFormula).substr(0, cut));
        if (!rebuilt) {
            continue;
        }
        // Compares the original and the rebuilt document up to the end of the rebuilt document's
        // last "</mi>" or up to the cut, whichever comes first.
        const std::size_t kept = rebuilt->rfind("</mi>") + 5;
        EXPECT_EQ(rebuilt->substr(0, std::min(kept, cut)), kFormula.substr(0, std::min(kept, cut)))
            << "cut at " << cut;
        files.push_back(dir / ("cut" + std::to_string(cut) + ".xml"));
        WriteFile(files.back(), *rebuilt);
    }
    // More than half the cuts must give a document, so the check cannot pass with a rebuild that
    // gives nothing.
    EXPECT_GT(files.size(), kFormula.size() / 2);
    std::string why;
    EXPECT_TRUE(WellFormed(files, &why)) << why;
}

TEST(FormulaPrefix, DamagedMarkupEndsWhatIsKeptAndTheRestParses) {
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<math xmlns=\"http://www.w3.org/1998/"
        "Math/MathML\"><mrow><mi>x</mi>";
    const std::string closed = "</mrow></math>";
    struct Case {
        const char* label;
        std::string text;      // the whole text rebuilt
        std::string expected;  // what comes back
    };
    // The head without its declaration, starting at the newline, so each case can put a different
    // declaration in front.
    const std::string body = head.substr(head.find('\n'));
    // A damaged declaration is replaced by kDeclaration. Damaged markup after the head ends what
    // is kept there, and the open row and root are closed. Markup that is well-formed, such as a
    // good instruction, a non-ASCII name character or a properly declared prefix, is kept along
    // with what follows it.
    const Case cases[] = {
        {"a declaration at offset 0 with a damaged name",
         "<?xmlnversion=\"1.0\" encoding=\"UTF-8\"?>" + body,
         std::string(kDeclaration) + body + closed},
        {"a declaration with a damaged version", "<?xml version=\"1.\x30\x01\"?>" + body,
         std::string(kDeclaration) + body + closed},
        {"a declaration naming another encoding",
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body,
         std::string(kDeclaration) + body + closed},
        {"a declaration inside the root", head + "<?xml version=\"1.0\"?><mi>y</mi>",
         head + closed},
        {"a processing instruction without a target", head + "<? x?><mi>y</mi>", head + closed},
        {"a processing instruction named xml in capitals", head + "<?XmL a?><mi>y</mi>",
         head + closed},
        {"a good processing instruction", head + "<?pi data?><mi>y</mi>",
         head + "<?pi data?><mi>y</mi>" + closed},
        {"two dashes inside a comment", head + "<!-- a--b --><mi>y</mi>", head + closed},
        {"a comment ending in three dashes", head + "<!-- a ---><mi>y</mi>", head + closed},
        {"]]> in text", head + "<mtext>a]]>b</mtext>", head + closed},
        {"broken UTF-8 in a name", head + "<m\xC3i>y</m\xC3i>", head + closed},
        {"a character that is no name character", head + "<m\xC3\x97>y</m\xC3\x97>", head + closed},
        {"a name character beyond ASCII", head + "<m\xC3\xA9 a=\"1\"/><mi>y</mi>",
         head + "<m\xC3\xA9 a=\"1\"/><mi>y</mi>" + closed},
        {"a prefix bound to nothing", head + "<mi xmlns:p=\"\">y</mi>", head + closed},
        {"a prefix on its own declaration", head + "<xmlns:mi>y</xmlns:mi>", head + closed},
        {"two colons in a name", head + "<a:b:c xmlns:a=\"n\"/><mi>y</mi>", head + closed},
        {"a second prefix declared and used", head + "<p:mi xmlns:p=\"n\">y</p:mi><mi>z</mi>",
         head + "<p:mi xmlns:p=\"n\">y</p:mi><mi>z</mi>" + closed},
        {"a prefix used after its element closed", head + "<p:mi xmlns:p=\"n\">y</p:mi><p:mi>z",
         head + "<p:mi xmlns:p=\"n\">y</p:mi>" + closed},
    };
    TempDir dir;
    std::vector<std::filesystem::path> files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto rebuilt = RebuildFormulaPrefix(c.text);
        ASSERT_TRUE(rebuilt.has_value());
        EXPECT_EQ(*rebuilt, c.expected);
        files.push_back(dir / ("case" + std::to_string(files.size()) + ".xml"));
        WriteFile(files.back(), *rebuilt);
    }
    std::string why;
    EXPECT_TRUE(WellFormed(files, &why)) << why;
}

// A formula nested `levels` deep: rows in rows around one identifier, with or without
// its annotation.
std::string NestedFormula(std::size_t levels, bool annotation) {
    // Nests math, semantics, levels rows and the innermost mi. Two levels give
    // "<mrow><mi>a</mi><mrow><mi>a</mi></mrow></mrow>" inside semantics.
    std::string text = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><semantics>";
    for (std::size_t i = 0; i < levels; ++i) {
        text += "<mrow><mi>a</mi>";
    }
    for (std::size_t i = 0; i < levels; ++i) {
        text += "</mrow>";
    }
    if (annotation) {
        text += "<annotation encoding=\"StarMath 5.0\">a</annotation>";
    }
    return text + "</semantics></math>";
}

// The deepest element nesting in a well-formed document.
std::size_t Depth(const std::string& text) {
    // Counts tags from their '<': an end tag goes up one level, a tag not ending in "/>" goes down
    // one. "<math><mi>a</mi></math>" gives 2.
    std::size_t depth = 0;
    std::size_t deepest = 0;
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        if (text[at + 1] == '/') {
            --depth;
        } else if (text[text.find('>', at) - 1] != '/') {
            deepest = std::max(deepest, ++depth);
        }
    }
    return deepest;
}

// The rules for bytes that failed their check.
FormulaRebuildRules FailedCheck() {
    FormulaRebuildRules rules;
    // Bytes that failed their check keep no annotation.
    rules.keepAnnotation = false;
    return rules;
}

TEST(FormulaPrefix, AFormulaWithoutItsAnnotationIsCutWhereItWouldNestTooDeep) {
    const std::string deep = NestedFormula(200, true);
    // 200 levels come back whole while the annotation survives with them.
    EXPECT_EQ(RebuildFormulaPrefix(deep).value_or(""), deep) << "its annotation carries it";
    // Cut 20 bytes into the annotation start tag, so the annotation is lost.
    const std::string cut = deep.substr(0, deep.find("<annotation") + 20);
    // Three ways of ending up without an annotation. Each must be cut at the depth limit, keep a
    // leading part of the original and carry no annotation.
    for (const auto& [label, rebuilt] :
         {std::pair{"annotation cut", RebuildFormulaPrefix(cut)},
          std::pair{"annotation not to be kept", RebuildFormulaPrefix(deep, FailedCheck())},
          std::pair{"no annotation", RebuildFormulaPrefix(NestedFormula(200, false))}}) {
        SCOPED_TRACE(label);
        ASSERT_TRUE(rebuilt.has_value());
        EXPECT_EQ(Depth(*rebuilt), kDeepestFormulaWithoutSource);
        const std::size_t kept = rebuilt->rfind("</mi>") + 5;
        EXPECT_EQ(rebuilt->substr(0, kept), deep.substr(0, kept)) << "a leading part";
        EXPECT_EQ(rebuilt->find("<annotation"), std::string::npos);
    }
    // kDeepestFormulaWithoutSource minus 3 levels nest math, semantics, that many rows and the mi:
    // exactly the limit, so nothing is cut.
    const std::string shallow = NestedFormula(kDeepestFormulaWithoutSource - 3, false);
    EXPECT_EQ(RebuildFormulaPrefix(shallow).value_or(""), shallow);
}

// How fast the rebuild is, is measured in bench/engine; here a rebuild that copied its
// stack per element would not end within the test's time limit.
TEST(FormulaPrefix, AMillionLevelsRebuildWholeAndTheStopFlagIsHeard) {
    const std::size_t levels = 1000000;
    std::string text = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">";
    // A million rows, each declaring a prefix and never closed; the rebuild has to close them all.
    for (std::size_t i = 0; i < levels; ++i) {
        text += "<mrow xmlns:p=\"n\"><mi>a</mi>";
    }
    FormulaRebuildRules rules;
    // SIZE_MAX lifts the depth limit, so the full million levels are rebuilt.
    rules.deepest = SIZE_MAX;
    const auto rebuilt = RebuildFormulaPrefix(text, rules);
    ASSERT_TRUE(rebuilt.has_value());
    // One "</mrow>" (7 bytes) per level plus "</math>" (7 bytes).
    EXPECT_EQ(rebuilt->size(), text.size() + levels * 7 + 7);
    int polls = 0;
    // The third poll says stop, so the rebuild gives nothing and polls exactly three times.
    rules.stopped = [&polls] { return ++polls == 3; };
    EXPECT_FALSE(RebuildFormulaPrefix(text, rules).has_value());
    EXPECT_EQ(polls, 3);
}

// The content.xml of a LibreOffice formula document of tests/data.
std::string RealBody(const char* name) {
    const auto members = ReadPackage(std::filesystem::path(QFF_TEST_DATA_DIR) / name);
    // Empty when the package cannot be read. at throws when the package holds no content.xml.
    return members ? members->at("content.xml") : std::string();
}

TEST(FormulaSalvage, EveryFlippedBitGivesTheOriginalAnHonestPartOrNothing) {
    TempDir dir;
    std::vector<std::filesystem::path> parts;
    // Two real bodies, every bit; and a long one, whose stream is long enough that
    // some of it is kept before the damage, every 23rd bit.
    for (const char* name : {"sum.odf", "quadratic.odf", "long"}) {
        SCOPED_TRACE(name);
        // The long body is generated, not read from test data.
        const bool real = std::string_view(name) != "long";
        const std::string original = real ? RealBody(name) : LongSumFormula(900);
        ASSERT_FALSE(original.empty());
        const std::string stream = RawDeflate(original);
        const std::vector<std::string> tokens = TokenTexts(original);
        int flips = 0;
        int exact = 0;
        int partial = 0;
        // Every bit of the real bodies, every 23rd bit of the long one.
        for (std::size_t bit = 0; bit < stream.size() * 8; bit += real ? 1 : 23) {
            ++flips;
            std::string damaged = stream;
            damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (1 << (bit % 8)));
            FormulaBody body;
            body.data = damaged;
            body.crc = Crc32(original);
            body.size = original.size();
            // Without the search, what is kept is what the damage cannot have reached;
            // with it and the pass's budget (every 29th bit, to keep the loop short), the
            // original comes back.
            const bool search = real && bit % 29 == 0;
            const FormulaSalvage got =
                SalvageDeflatedFormula(body, {}, WorkBudget(search ? kRepairWork : 0));
            SCOPED_TRACE("bit " + std::to_string(bit));
            if (search) {
                // With the search and the full budget, the original must come back.
                ASSERT_EQ(got.kind, SalvagedFormula::kExact);
            }
            if (got.kind == SalvagedFormula::kExact) {
                ASSERT_EQ(got.document, original);
                ++exact;
            } else if (got.kind == SalvagedFormula::kPartial) {
                const std::vector<std::string> kept = TokenTexts(got.document);
                ASSERT_FALSE(kept.empty());
                ASSERT_LE(kept.size(), tokens.size());
                ASSERT_TRUE(std::equal(kept.begin(), kept.end(), tokens.begin()));
                // A body that failed its check keeps no annotation.
                ASSERT_EQ(got.document.find("<annotation"), std::string::npos)
                    << "an annotation from a body that failed its check";
                // Saves the 1st, 11th, 21st and so on of the partial results for the parse at the
                // end.
                if (++partial % 10 == 1) {
                    parts.push_back(dir / ("part" + std::to_string(parts.size()) + ".xml"));
                    WriteFile(parts.back(), got.document);
                }
            }
        }
        // A flipped bit leaves no trace of where it lies: without the search, nothing
        // of the output is known to precede it.
        if (real) {
            // The real bodies must come back at least once. The long body, searched at no budget,
            // must give no partial result at all.
            EXPECT_GT(exact, 0);
        } else {
            EXPECT_EQ(partial, 0);
        }
        std::cout << name << ": " << flips << " flips, " << exact << " exact, " << partial
                  << " partial\n";
    }
    std::string why;
    EXPECT_TRUE(WellFormed(parts, &why)) << why;
}

TEST_F(RepairRoad, AFlippedBitPutBackIsTheOwnFormulaAndARebuiltBodyTooShortIsTheDefault) {
    for (const bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "streaming" : "sizes in the header");
        const auto flip = [](Bytes& b, std::size_t at, std::size_t length) {
            // One bit flipped in the middle of content.xml's stream, with the package otherwise
            // intact.
            b[at + length / 2] ^= 0x10;
        };
        const ExtractSummary summary = Repair(DamagedFormula(flip, streaming));
        EXPECT_EQ(Body(), kFormula);
        EXPECT_EQ(summary.formula, FormulaSource::kOwn);
        EXPECT_EQ(summary.salvaged, 3);
        EXPECT_EQ(summary.leftOut, 0);
        EXPECT_FALSE(LoggedPartial());
    }
    // Cut after its first token: what is rebuilt is shorter than the default, which
    // takes its place, and the summary says so.
    const std::string small =
        "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>x</mi><mi>y</mi>" +
        std::string(400, ' ') + "</math>";
    ZipBuilder zip;
    zip.Add(TextMember("content.xml", small, false));
    // 80 stored bytes keep the root start tag, both tokens and 11 spaces. Any rebuild from them is
    // shorter than the 191-byte default.
    zip.TruncateTo(zip.DataOffset(0) + 80);
    const ExtractSummary summary = Repair(zip.Data());
    EXPECT_EQ(Body(), DefaultContentXml());
    EXPECT_EQ(summary.formula, FormulaSource::kDefault);
    // Nothing is salvaged: the only member is the one that was replaced by the default.
    EXPECT_EQ(summary.salvaged, 0);
    EXPECT_EQ(summary.leftOut, 1);
    EXPECT_FALSE(LoggedPartial());
    EXPECT_TRUE(LoggedDefault());
}

}  // namespace
}  // namespace qff::test
