// The soundness of the formula salvage over a large randomized table: real formula
// documents and long generated ones, packed as the writers pack them (deflate levels
// 1, 6 and 9; a CRC in the local header or flag bit 3 with data descriptors; with and
// without the central directory), each damaged in content.xml's stream by a flipped
// bit, a burst of 1 to 64 random bytes or a zeroed 512-byte sector at a random place,
// and repaired the way a repair pass does it. Whatever comes back must be the original,
// an honest part (the original's tokens in order, some left out, none added) or the
// default formula; it must be labelled as what it is (own only when it is the
// original, default only when it is the default) and be well-formed XML.
//
// The table is cut into shards, each a test of its own; a sanitizer build runs a
// fixed tenth of every shard.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>

#include "engine/EnsureContentXml.h"
#include "engine/ExtractEntries.h"
#include "engine/WorkBudget.h"
#include "support/FormulaTokens.h"
#include "support/RecordingHost.h"
#include "support/RepairRoad.h"
#include "support/TestFiles.h"
#include "support/Zip.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QFF_TABLE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QFF_TABLE_SANITIZED 1
#endif
#endif

namespace qff::test {
namespace {

constexpr int kShards = 10;
#ifdef QFF_TABLE_SANITIZED
constexpr int kShare = 10;  // one case in this many runs
#else
constexpr int kShare = 1;
#endif
// Damaged places per body, layout and kind of damage.
constexpr int kPlaces = 40;
constexpr std::uint32_t kSeed = 20261213;

// A fiftieth of one of the repair pass's budgets.
WorkBudget Share(const WorkBudget& full) {
    return WorkBudget(full.Left() / 50);
}

// What the searches of one repair may spend here: the table judges what comes back,
// it does not demand the original, so short searches keep it quick.
MendBudgets TableBudgets() {
    MendBudgets budgets;
    budgets.package = Share(budgets.package);
    budgets.search = Share(budgets.search);
    budgets.formula = Share(budgets.formula);
    return budgets;
}

const std::string kOpening =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><semantics>";

std::string Closing(const std::string& source) {
    return "<annotation encoding=\"StarMath 5.0\">" + source + "</annotation></semantics></math>";
}

std::string Polynomial(int terms) {
    std::string text = kOpening + "<mrow>";
    std::string source;
    std::uint32_t seed = 101;
    for (int k = terms - 1; k >= 0; --k) {
        seed = seed * 1103515245u + 12345u;
        const std::string coefficient = std::to_string((seed >> 10) % 997 + 1);
        const std::string power = std::to_string(k);
        text += "<mn>" + coefficient + "</mn><msup><mi>x</mi><mn>" + power + "</mn></msup>";
        source += coefficient + "x^" + power;
        if (k > 0) {
            const bool minus = (seed >> 20) % 2 == 0;
            text += minus ? "<mo>&#x2212;</mo>" : "<mo stretchy=\"false\">+</mo>";
            source += minus ? " - " : " + ";
        }
    }
    return text + "</mrow>" + Closing(source);
}

std::string MatrixOfFractions(int size) {
    std::string text = kOpening +
                       "<mrow><msub><mi>A</mi><mn>12</mn></msub><mo stretchy=\"false\">=</mo>"
                       "<mrow><mo fence=\"true\" form=\"prefix\" stretchy=\"true\">[</mo><mtable>";
    std::string source = "A_12 = left [ matrix{ ";
    for (int i = 1; i <= size; ++i) {
        text += "<mtr>";
        for (int j = 1; j <= size; ++j) {
            const std::string row = std::to_string(i);
            const std::string column = std::to_string(j);
            const std::string below = std::to_string(i * j + 1);
            text += "<mtd><mfrac><msub><mi>a</mi><mrow><mn>" + row + "</mn><mn>" + column +
                    "</mn></mrow></msub><mn>" + below + "</mn></mfrac></mtd>";
            source += "{a_{" + row + " " + column + "}} over {" + below + "}";
            source += j < size ? " # " : (i < size ? " ## " : " ");
        }
        text += "</mtr>";
    }
    return text +
           "</mtable><mo fence=\"true\" form=\"postfix\" stretchy=\"true\">]</mo></mrow></mrow>" +
           Closing(source + "} right ]");
}

std::string NestedFraction(int depth) {
    std::string text = kOpening + "<mrow>";
    std::string source;
    std::string closing;
    for (int k = 1; k <= depth; ++k) {
        const std::string n = std::to_string(k);
        text += "<mfrac><mn>" + n + "</mn><mrow><mn>1</mn><mo stretchy=\"false\">+</mo>";
        closing = "</mrow></mfrac>" + closing;
        source += "{" + n + "} over {1 + ";
    }
    text += "<mi>x</mi>" + closing + "</mrow>";
    for (int k = 1; k <= depth; ++k) {
        source += k == 1 ? "x}" : "}";
    }
    return text + Closing(source);
}

std::string LongText() {
    const std::array<std::string, 8> pieces = {
        "Die W\xC3\xA4rme flie\xC3\x9Ft vom hei\xC3\x9F"
        "en zum kalten K\xC3\xB6rper",
        "\xCE\xB7 \xCE\xB5\xCE\xBD\xCE\xAD\xCF\x81\xCE\xB3\xCE\xB5\xCE\xB9\xCE\xB1 "
        "\xCE\xB4\xCE\xB9\xCE\xB1\xCF\x84\xCE\xB7\xCF\x81\xCE\xB5\xCE\xAF\xCF\x84\xCE\xB1\xCE\xB9",
        "\xD1\x8D\xD0\xBD\xD0\xB5\xD1\x80\xD0\xB3\xD0\xB8\xD1\x8F "
        "\xD1\x81\xD0\xBE\xD1\x85\xD1\x80\xD0\xB0\xD0\xBD\xD1\x8F\xD0\xB5\xD1\x82\xD1\x81\xD1\x8F",
        "\xD8\xA7\xD9\x84\xD8\xB7\xD8\xA7\xD9\x82\xD8\xA9 \xD9\x85\xD8\xAD\xD9\x81\xD9\x88\xD8\xB8"
        "\xD8\xA9",
        "\xE0\xA4\x8A\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\x9C\xE0\xA4\xBE "
        "\xE0\xA4\xB8\xE0\xA4\x82\xE0\xA4\xB0\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF\xE0"
        "\xA4\xA4",
        "\xE8\x83\xBD\xE9\x87\x8F\xE5\xAE\x88\xE6\x81\x92\xE5\xAE\x9A\xE5\xBE\x8B",
        "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xEC\x97\x90\xEB\x84\x88\xEC\xA7\x80",
        "a &lt; b &amp; c \xF0\x9D\x94\xB8 \xF0\x9F\x98\x80",
    };
    std::string text = kOpening + "<mrow>";
    std::string source;
    for (int k = 0; k < 24; ++k) {
        const std::string& piece = pieces[static_cast<std::size_t>(k) % pieces.size()];
        text +=
            "<mtext>" + piece + " " + std::to_string(k) + "</mtext><mo stretchy=\"false\">,</mo>";
        source += "\"" + piece + " " + std::to_string(k) + "\" , ";
    }
    return text + "<mi>E</mi></mrow>" + Closing(source + "E");
}

// The polynomial again, every element with the math: prefix behind a document type.
std::string Prefixed(int terms) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE math:math PUBLIC "
        "\"-//OpenOffice.org//DTD Modified W3C MathML 1.01//EN\" \"math.dtd\">\n"
        "<math:math xmlns:math=\"http://www.w3.org/1998/Math/MathML\"><math:semantics><math:mrow>";
    std::string source;
    for (int k = 0; k < terms; ++k) {
        const std::string n = std::to_string(k * 7 % 31);
        text += "<math:msub><math:mi>y</math:mi><math:mn>" + n +
                "</math:mn></math:msub><math:mo math:stretchy=\"false\">+</math:mo>";
        source += "y_" + n + " + ";
    }
    return text +
           "<math:mn>1</math:mn></math:mrow><math:annotation math:encoding=\"StarMath 5.0\">" +
           source + "1</math:annotation></math:semantics></math:math>";
}

struct Body {
    std::string label;
    std::string text;
};

const std::vector<Body>& Bodies() {
    static const std::vector<Body> bodies = [] {
        std::vector<Body> all;
        for (const char* name : {"sum.odf", "quadratic.odf"}) {
            const auto members = ReadPackage(std::filesystem::path(QFF_TEST_DATA_DIR) / name);
            all.push_back({name, members ? members->at("content.xml") : std::string()});
        }
        all.push_back({"120-term polynomial", Polynomial(120)});
        all.push_back({"12x12 matrix of fractions", MatrixOfFractions(12)});
        all.push_back({"40-deep nested fraction", NestedFraction(40)});
        all.push_back({"long text in several scripts", LongText()});
        all.push_back({"prefixed elements", Prefixed(60)});
        return all;
    }();
    return bodies;
}

// The members around the formula body, from a real formula document.
const std::map<std::string, std::string>& Others() {
    static const std::map<std::string, std::string> others = [] {
        auto members = ReadPackage(std::filesystem::path(QFF_TEST_DATA_DIR) / "sum.odf");
        std::map<std::string, std::string> kept;
        for (const char* name : {"mimetype", "meta.xml", "settings.xml", "META-INF/manifest.xml"}) {
            kept[name] = members ? members->at(name) : std::string();
        }
        return kept;
    }();
    return others;
}

struct Layout {
    int level;
    bool descriptor;  // flag bit 3 with data descriptors, else the CRC in the local header
    bool directory;   // the central directory and end record are there
    std::string Label() const {
        return "level " + std::to_string(level) + (descriptor ? ", descriptors" : ", crc") +
               (directory ? "" : ", no directory");
    }
};

// A sound package around body, and where content.xml's data (and its descriptor) lie.
struct Package {
    std::string bytes;
    std::size_t from = 0;  // content.xml's first data byte
    std::size_t to = 0;    // the byte after its data, or after its descriptor
};

Package Pack(const std::string& body, const Layout& layout) {
    std::vector<Member> members;
    members.push_back(TextMember("mimetype", Others().at("mimetype"), false));
    for (const char* name : {"meta.xml", "content.xml", "settings.xml", "META-INF/manifest.xml"}) {
        Member member =
            TextMember(name, name == std::string("content.xml") ? body : Others().at(name));
        member.level = layout.level;
        member.descriptor = layout.descriptor;
        members.push_back(member);
    }
    Package package{BuildPackage(members)};
    std::vector<ReadBackMember> read;
    std::string error;
    EXPECT_TRUE(ReadBackPackage(ToBytes(package.bytes), read, error)) << error;
    for (const ReadBackMember& member : read) {
        if (member.name == "content.xml") {
            package.from = member.dataStart;
            package.to = member.end;
        }
    }
    if (!layout.directory) {
        package.bytes = CutCentralDirectory(package.bytes);
    }
    return package;
}

enum Kind { kFlip, kBurst, kSector, kKinds };
const std::array<const char*, kKinds> kKindNames = {"flipped bit", "burst", "512-byte sector"};

// Damages content.xml's stream (and descriptor) in package, drawn from random.
std::string Damage(const Package& package, Kind kind, std::mt19937& random) {
    std::string bytes = package.bytes;
    const std::size_t span = package.to - package.from;
    const std::size_t at = package.from + random() % span;
    if (kind == kFlip) {
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
    } else if (kind == kBurst) {
        const std::size_t length = 1 + random() % 64;
        for (std::size_t k = at; k < at + length && k < bytes.size(); ++k) {
            // Always a change: a burst byte equal to the original is no damage.
            bytes[k] = static_cast<char>(bytes[k] ^ static_cast<char>(1 + random() % 255));
        }
    } else {
        const std::size_t sector = at / 512 * 512;
        for (std::size_t k = sector; k < sector + 512 && k < bytes.size(); ++k) {
            bytes[k] = '\0';
        }
    }
    return bytes;
}

// What came back of the damaged bodies of one kind.
struct Counts {
    int own = 0;
    int partial = 0;
    int exactButPartial = 0;  // the original, labelled partial
    int fallback = 0;         // the default formula
    int foreign = 0;          // holds a token the original lacks, or out of order
    int mislabelled = 0;      // own but not the original, or default but not the default
    int unreadable = 0;       // no formula document at all
};

class SoundnessTable : public ::testing::TestWithParam<int> {};

TEST_P(SoundnessTable, EveryDamagedBodyGivesTheOriginalAnHonestPartOrTheDefault) {
    const int shard = GetParam();
    const std::vector<Layout> layouts = [] {
        std::vector<Layout> all;
        for (const int level : {1, 6, 9}) {
            for (const bool descriptor : {false, true}) {
                for (const bool directory : {true, false}) {
                    all.push_back({level, descriptor, directory});
                }
            }
        }
        return all;
    }();
    const std::string fallback(DefaultContentXml());
    TempDir dir;
    const auto package = dir / "damaged.odf";
    const auto folder = dir / "folder";
    std::array<Counts, kKinds> counts{};
    std::map<std::string, int> failuresByLayout;
    std::set<std::string> outputs;
    int index = 0;
    int ran = 0;
    for (const Body& body : Bodies()) {
        ASSERT_FALSE(body.text.empty()) << body.label;
        const std::optional<std::vector<std::string>> original = MarkupTokens(body.text);
        ASSERT_TRUE(original.has_value()) << body.label;
        for (const Layout& layout : layouts) {
            const Package sound = Pack(body.text, layout);
            ASSERT_LT(sound.from, sound.to);
            for (int kind = 0; kind < kKinds; ++kind) {
                for (int place = 0; place < kPlaces; ++place, ++index) {
                    if (index % kShards != shard || index / kShards % kShare != 0) {
                        continue;
                    }
                    ++ran;
                    std::mt19937 random(kSeed + static_cast<std::uint32_t>(index));
                    WriteFile(package, Damage(sound, static_cast<Kind>(kind), random));
                    std::filesystem::remove_all(folder);
                    EntryTable table;
                    RecordingHost host;
                    const std::optional<ExtractSummary> summary =
                        ScanAndExtractInto(package, folder, table, host, TableBudgets());
                    const std::string got = summary ? ReadFile(folder / "content.xml") : "";
                    Counts& c = counts[static_cast<std::size_t>(kind)];
                    const auto fail = [&](int& counter, const char* what) {
                        ++counter;
                        ++failuresByLayout[layout.Label()];
                        ADD_FAILURE()
                            << what << ": " << body.label << ", " << layout.Label() << ", "
                            << kKindNames[static_cast<std::size_t>(kind)] << ", case " << index;
                        // QFF_TABLE_KEEP names a folder that keeps each failing case.
                        if (const char* keep = std::getenv("QFF_TABLE_KEEP")) {
                            const std::filesystem::path kept =
                                std::filesystem::path(keep) / ("case" + std::to_string(index));
                            std::filesystem::create_directories(kept);
                            std::filesystem::copy_file(package, kept / "damaged.odf");
                            WriteFile(kept / "content.xml", got);
                            WriteFile(kept / "original.xml", body.text);
                        }
                    };
                    if (!summary || got.empty()) {
                        fail(c.unreadable, "no formula document");
                        continue;
                    }
                    outputs.insert(got);
                    const FormulaSource source = summary->formula;
                    if (got == body.text) {
                        source == FormulaSource::kOwn ? ++c.own : ++c.exactButPartial;
                        if (source == FormulaSource::kDefault) {
                            fail(c.mislabelled, "the original labelled default");
                        }
                        continue;
                    }
                    if (got == fallback) {
                        if (source == FormulaSource::kDefault) {
                            ++c.fallback;
                        } else {
                            fail(c.mislabelled, "the default labelled as a recovered formula");
                        }
                        continue;
                    }
                    const std::optional<std::vector<std::string>> tokens = MarkupTokens(got);
                    if (!tokens || !TokensInOrder(*tokens, *original)) {
                        fail(c.foreign, "a token the original lacks");
                    } else if (source != FormulaSource::kPartial) {
                        fail(c.mislabelled, "a part labelled own or default");
                    } else {
                        ++c.partial;
                    }
                }
            }
        }
    }
    // Every distinct output through an independent XML parser.
    std::vector<std::filesystem::path> files;
    for (const std::string& output : outputs) {
        files.push_back(dir / ("out" + std::to_string(files.size()) + ".xml"));
        WriteFile(files.back(), output);
    }
    std::string why;
    EXPECT_TRUE(WellFormed(files, &why)) << why;
    std::cout << "shard " << shard << ": " << ran << " damaged bodies, " << outputs.size()
              << " distinct outputs\n";
    for (int kind = 0; kind < kKinds; ++kind) {
        const Counts& c = counts[static_cast<std::size_t>(kind)];
        std::cout << "  " << kKindNames[static_cast<std::size_t>(kind)] << ": " << c.own << " own, "
                  << c.partial << " partial, " << c.exactButPartial
                  << " exact but labelled partial, " << c.fallback
                  << " default; failing: " << c.foreign << " foreign tokens, " << c.mislabelled
                  << " mislabelled, " << c.unreadable << " unreadable\n";
    }
    for (const auto& [label, failures] : failuresByLayout) {
        std::cout << "  failing in " << label << ": " << failures << "\n";
    }
    EXPECT_GT(ran, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, SoundnessTable, ::testing::Range(0, kShards));

}  // namespace
}  // namespace qff::test
