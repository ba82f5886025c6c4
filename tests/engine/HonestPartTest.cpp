// Whatever damage a formula body takes, the salvage gives the original, a part of it
// that is known to precede the damage, or nothing: never a token the original lacks.
// A table of thousands of damaged bodies at a fixed seed (flipped bits, random bursts,
// wiped sectors, cuts, bursts over the stream's end into the next member) over real
// and long generated formulas, deflated at levels 1, 6 and 9.
#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <map>
#include <optional>
#include <random>

#include "engine/ClosingRunFill.h"
#include "engine/FormulaCheck.h"
#include "engine/SalvageFormula.h"
#include "engine/StoredFlips.h"
#include "engine/WorkBudget.h"
#include "support/FormulaTokens.h"
#include "support/LongFormula.h"
#include "support/TestFiles.h"
#include "support/Zip.h"

namespace qff::test {
namespace {

// The table judges what comes back, not how long the searches past the damage take:
// they get no time, so every body is judged by the rules that stand without them.
constexpr WorkBudget kNoSearch{0};

// Every generated body begins with the XML declaration and opens math, semantics and an outer
// mrow. Closing must end that same mrow, so the two are always used as a pair.
constexpr std::string_view kOpening =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><semantics><mrow>";

// Closes the outer mrow, then puts the StarMath source in an annotation before closing semantics
// and math. IsWholeMathDocument compares the numbers in the MathML with those in this source, so
// each generator builds its source from the same values it writes as MathML.
std::string Closing(const std::string& source) {
    return "</mrow><annotation encoding=\"StarMath 5.0\">" + source +
           "</annotation></semantics></math>";
}

// Builds a 12x12 matrix, 144 cells, each a fraction whose numbers come from a linear congruential
// sequence started at 11, so the body is the same on every run. A numerator is in 0..499. A
// denominator is in 1..97 because of the +1, so it is never zero. Cells are joined by " # " and
// rows by " ## ", with none after column 11 or row 11.
std::string MatrixOfFractions() {
    std::string text(kOpening);
    text += "<mrow><mo fence=\"true\" form=\"prefix\" stretchy=\"true\">[</mo><mtable>";
    std::string source = "left [ matrix{ ";
    std::uint32_t seed = 11;
    for (int row = 0; row < 12; ++row) {
        text += "<mtr>";
        for (int column = 0; column < 12; ++column) {
            // Unsigned arithmetic wraps modulo 2^32, so this update is well defined for any seed.
            seed = seed * 1103515245u + 12345u;
            const std::string a = std::to_string((seed >> 8) % 500);
            const std::string b = std::to_string((seed >> 16) % 97 + 1);
            text += "<mtd><mfrac><mn>" + a + "</mn><mn>" + b + "</mn></mfrac></mtd>";
            source += "{" + a + "} over {" + b + "}" + (column < 11 ? " # " : "");
        }
        text += "</mtr>";
        source += row < 11 ? " ## " : "";
    }
    // The closing fence and the final mrow end make the bracket pair whole, so only damage can
    // leave the opening fence without its partner.
    text += "</mtable><mo fence=\"true\" form=\"postfix\" stretchy=\"true\">]</mo></mrow>";
    return text + Closing(source + " } right ]");
}

// Opens 40 fractions, each with numerator depth+1 and a denominator row "1 + ..." that holds the
// next fraction. The second loop emits exactly 40 "</mrow></mfrac>" and 40 braces, so markup and
// source both balance around the innermost x.
std::string NestedFraction() {
    std::string text(kOpening);
    std::string source;
    for (int depth = 0; depth < 40; ++depth) {
        text += "<mfrac><mn>" + std::to_string(depth + 1) + "</mn><mrow><mn>1</mn><mo>+</mo>";
        source += std::to_string(depth + 1) + " over {1 + ";
    }
    text += "<mi>x</mi>";
    source += "x";
    for (int depth = 0; depth < 40; ++depth) {
        text += "</mrow></mfrac>";
        source += "}";
    }
    return text + Closing(source);
}

// Makes 200 mtext tokens by cycling through five multi-byte UTF-8 words and appending the index.
// For example, i = 7 uses words[2] followed by "7", so no two mtext tokens are equal.
std::string ScriptsText() {
    const std::array<const char*, 5> words = {
        "formula", "\xCF\x84\xCF\x8D\xCF\x80\xCE\xBF\xCF\x82", "\xD1\x84\xD0\xBE\xD1\x80\xD0\xBC",
        "\xE5\x85\xAC\xE5\xBC\x8F", "\xD8\xB5\xD9\x8A\xD8\xBA\xD8\xA9"};
    std::string text(kOpening);
    std::string source;
    for (int i = 0; i < 200; ++i) {
        const std::string word =
            std::string(words[static_cast<std::size_t>(i) % words.size()]) + std::to_string(i);
        text += "<mtext>" + word + "</mtext><mo stretchy=\"false\">=</mo><mi>y</mi>";
        source += "\"" + word + "\" = y ";
    }
    return text + Closing(source);
}

// The token elements of a body (mi, mn, mo, mtext, ms), each with its attributes and
// its text, as MarkupTokens has them: what a reader shows of the formula.
std::vector<std::string> ShownTokens(const std::string& body) {
    // An unparsable body yields no tokens at all. The kPartial check then fails on the empty list
    // instead of comparing against garbage.
    std::vector<std::string> shown;
    const std::optional<std::vector<std::string>> markup = MarkupTokens(body);
    if (!markup) {
        return shown;
    }
    for (const std::string& token : *markup) {
        // The name is everything before the first space or '>'. For example, a token starting mo
        // stretchy="false"> gives "mo".
        const std::string name = token.substr(0, token.find_first_of(" >"));
        if (name == "mi" || name == "mn" || name == "mo" || name == "mtext" || name == "ms") {
            shown.push_back(token);
        }
    }
    return shown;
}

// Returns an empty string when the package cannot be read. Callers either assert it is non-empty
// or let IsWholeMathDocument reject it.
std::string RealBody(const char* name) {
    const auto members = ReadPackage(std::filesystem::path(QFF_TEST_DATA_DIR) / name);
    return members ? members->at("content.xml") : std::string();
}

// The casts from below(5) and below(3) depend on these enumerators keeping their order, starting
// at zero. Layout chooses which checks the body carries: CRC-32 and size, neither, or the CRC
// alone.
enum class Damage { kFlip, kBurst, kWipe, kCut, kBurstOverEnd };
enum class Layout { kCrcAndSize, kNoWitness, kCrcOnly };

// These names key the per-kind counts and appear in every trace. The return after the switch
// covers a value outside the enumeration.
const char* NameOf(Damage damage) {
    switch (damage) {
        case Damage::kFlip:
            return "flipped bit";
        case Damage::kBurst:
            return "burst";
        case Damage::kWipe:
            return "wiped sector";
        case Damage::kCut:
            return "cut";
        case Damage::kBurstOverEnd:
            return "burst over the end";
    }
    return "";
}

// One tally per damage kind. streamNotOriginal counts whole-stream results that differ from the
// original text.
struct Counts {
    int cases = 0;
    int exact = 0;
    int stream = 0;
    int streamNotOriginal = 0;
    int partial = 0;
    int nothing = 0;
};

TEST(HonestPart, EveryDamagedBodyGivesTheOriginalAPartBeforeTheDamageOrNothing) {
    struct Original {
        const char* name;
        std::string text;
        std::vector<std::string> tokens;
    };
    std::vector<Original> originals;
    // Every source must pass IsWholeMathDocument before damage. Any later mismatch therefore comes
    // from the damage and not from the original.
    const std::pair<const char*, std::string> sources[] = {
        {"sum.odf", RealBody("sum.odf")},
        {"quadratic.odf", RealBody("quadratic.odf")},
        {"120-term polynomial", PolynomialFormula()},
        {"12x12 matrix of fractions", MatrixOfFractions()},
        {"40-deep nested fraction", NestedFraction()},
        {"text in five scripts", ScriptsText()},
        {"600-term sum", LongSumFormula(600)},
    };
    for (const auto& [name, text] : sources) {
        ASSERT_TRUE(IsWholeMathDocument(text)) << name;
        originals.push_back({name, text, ShownTokens(text)});
    }
    // What follows content.xml's stream in a package that writes descriptors: the
    // descriptor, then the next member's header and stream.
    const std::string settings = RawDeflate(
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-settings>" +
                    std::string(600, 's') + "</office:document-settings>"));
    // After the stream come the descriptor signature and 12 bytes of 0x11 for its fields. Then
    // comes a local header signature, 26 zero bytes for the rest of the header, the name
    // settings.xml and a deflated stream. A burst over the end therefore reaches real-looking
    // member bytes.
    const std::string following = std::string("PK\x07\x08", 4) + std::string(12, '\x11') +
                                  std::string("PK\x03\x04", 4) + std::string(26, '\x00') +
                                  "settings.xml" + settings;

    // A constant seed makes all 5000 cases repeat exactly, so a failing trace can be replayed.
    // below(n) returns a value in [0, n) and treats 0 as 1, so it never takes a remainder by zero.
    std::mt19937 random(20261213);
    const auto below = [&random](std::size_t n) {
        return static_cast<std::size_t>(random() % std::max<std::size_t>(n, 1));
    };
    const int kCases = 5000;
    std::map<std::string, Counts> counts;
    TempDir dir;
    std::vector<std::filesystem::path> samples;
    for (int i = 0; i < kCases; ++i) {
        // The draws are made in a fixed order: original, level, damage, layout, then the damage's
        // own values. Adding or reordering any draw changes every case after it.
        const Original& original = originals[below(originals.size())];
        const int level = std::array{1, 6, 9}[below(3)];
        const auto damage = static_cast<Damage>(below(5));
        const auto layout = static_cast<Layout>(below(3));
        const std::string stream = RawDeflate(original.text, level);
        std::string data = stream;
        FormulaBody body;
        if (layout != Layout::kNoWitness) {
            body.crc = Crc32(original.text);
        }
        if (layout == Layout::kCrcAndSize) {
            body.size = original.text.size();
        }
        std::string trace = std::string(original.name) + ", level " + std::to_string(level) + ", " +
                            NameOf(damage) + ", layout " + std::to_string(static_cast<int>(layout));
        switch (damage) {
            case Damage::kFlip: {
                // Picks one bit of the stream. For example, bit 21 flips mask 0x20 in byte 2.
                const std::size_t bit = below(stream.size() * 8);
                data[bit / 8] = static_cast<char>(data[bit / 8] ^ (1 << (bit % 8)));
                trace += ", bit " + std::to_string(bit);
                break;
            }
            case Damage::kBurst:
            case Damage::kBurstOverEnd: {
                // A burst is 1..64 bytes long. Over the end, it starts at most length bytes before
                // the stream ends. For example, size 900, length 40 and a draw of 9 give from =
                // 890, so 10 bytes fall in the stream and 30 in what follows.
                const std::size_t length = 1 + below(64);
                if (damage == Damage::kBurstOverEnd) {
                    // The stream runs on into what follows it, as when its end is lost.
                    data += following;
                }
                const std::size_t from =
                    damage == Damage::kBurstOverEnd
                        ? stream.size() - std::min(stream.size(), 1 + below(length))
                        : below(stream.size());
                // The bound stops a burst at the end of data. The random bytes come from the same
                // generator, so they are part of the case's repeatable sequence.
                for (std::size_t k = from; k < std::min(from + length, data.size()); ++k) {
                    data[k] = static_cast<char>(random() & 0xFF);
                }
                trace += ", " + std::to_string(length) + " bytes at " + std::to_string(from);
                break;
            }
            case Damage::kWipe: {
                // Zeroes up to 512 bytes, clamped at the end of data. For example, from 800 in a
                // 1000-byte stream zeroes 200 bytes.
                const std::size_t from = below(stream.size());
                for (std::size_t k = from; k < std::min(from + 512, data.size()); ++k) {
                    data[k] = 0;
                }
                trace += ", at " + std::to_string(from);
                break;
            }
            case Damage::kCut: {
                // below(size) keeps at least one byte off the end. Only a cut marks the data as
                // ending at the end of the file.
                data.resize(below(stream.size()));
                body.endsAtEndOfFile = true;
                trace += ", at " + std::to_string(data.size());
                break;
            }
        }
        SCOPED_TRACE(trace);
        body.data = data;
        // No other members are passed and no search time is given, so only the rules that need no
        // search decide the outcome.
        const FormulaSalvage got = SalvageDeflatedFormula(body, {}, kNoSearch);
        Counts& c = counts[NameOf(damage)];
        ++c.cases;
        switch (got.kind) {
            case SalvagedFormula::kExact:
                // An exact result must match the original byte for byte.
                ASSERT_EQ(got.document, original.text);
                ++c.exact;
                break;
            case SalvagedFormula::kWholeStream:
                // Only a body with no CRC-32 at all is taken on its stream's word.
                ASSERT_EQ(layout, Layout::kNoWitness);
                ASSERT_TRUE(IsWholeMathDocument(got.document));
                ++c.stream;
                c.streamNotOriginal += got.document != original.text ? 1 : 0;
                break;
            case SalvagedFormula::kPartial: {
                // A part must keep at least one shown token, no more than the original has, and
                // only tokens of the original in their order.
                const std::vector<std::string> kept = ShownTokens(got.document);
                ASSERT_FALSE(kept.empty());
                ASSERT_LE(kept.size(), original.tokens.size());
                // The original's tokens in order: a fence left without its partner by
                // the cut is dropped, so a part need not be a plain prefix.
                ASSERT_TRUE(TokensInOrder(kept, original.tokens)) << got.document;
                if (damage != Damage::kCut) {
                    ASSERT_EQ(got.document.find("<annotation"), std::string::npos)
                        << "an annotation from a body that failed its check";
                }
                // Keeps the 1st, 26th, 51st and so on partial result of each kind as a file. All
                // kept files are checked for well-formedness at the end.
                if (++c.partial % 25 == 1) {
                    samples.push_back(dir / ("part" + std::to_string(samples.size()) + ".xml"));
                    WriteFile(samples.back(), got.document);
                }
                break;
            }
            case SalvagedFormula::kNothing:
                ++c.nothing;
                break;
        }
    }
    // std::map orders the kinds by name, so the report lines always print in the same order.
    for (const auto& [kind, c] : counts) {
        std::cout << kind << ": " << c.cases << " bodies, " << c.exact << " exact, " << c.stream
                  << " whole by their stream (" << c.streamNotOriginal << " not the original), "
                  << c.partial << " partial, " << c.nothing << " nothing\n";
    }
    // Cuts and wiped sectors show where the damage begins: parts come back there.
    EXPECT_GT(counts[NameOf(Damage::kCut)].partial, 0);
    // No result is required from flips or bursts, because they can hide where the damage begins.
    EXPECT_GT(counts[NameOf(Damage::kWipe)].partial, 0);
    std::string why;
    EXPECT_TRUE(WellFormed(samples, &why)) << why;
}

// ---- The proofs that stand without the searches.

TEST(HonestPart, WholeMathDocumentIsStrict) {
    // The later cases append to or cut this real body, so it must not be empty.
    const std::string whole = RealBody("sum.odf");
    ASSERT_FALSE(whole.empty());
    struct Case {
        const char* label;
        std::string body;
        bool whole;
    };
    const std::string prefixed =
        "<m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\"><m:mi>x</m:mi></m:math>";
    // Cases come in pairs that differ in one respect. Two of them have the same numbers, once in
    // another order than the source and once agreeing with it.
    const Case cases[] = {
        {"a real body", whole, true},
        {"with a line feed after it", whole + "\n", true},
        {"every element prefixed", prefixed, true},
        {"cut short", whole.substr(0, whole.size() - 3), false},
        {"garbage after the root", whole + "x\x01", false},
        {"another root", "<office:document xmlns:office=\"urn:o\"><mi>x</mi></office:document>",
         false},
        {"math outside the MathML namespace", "<math xmlns=\"urn:x\"><mi>x</mi></math>", false},
        {"an element MathML lacks",
         "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>x</mi><blink/></math>", false},
        {"an element of another namespace",
         "<m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\"><m:mi>x</m:mi><mi>y</mi></m:math>",
         false},
        {"a number its StarMath source lacks",
         "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><semantics><mn>42</mn><mn>7</mn>"
         "<annotation encoding=\"StarMath 5.0\">42 + 1</annotation></semantics></math>",
         false},
        {"numbers in another order than its source",
         "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><semantics><mn>7</mn><mn>42</mn>"
         "<annotation encoding=\"StarMath 5.0\">42 + 7</annotation></semantics></math>",
         false},
        {"numbers its source agrees with",
         "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><semantics><mrow><mn>42</mn><mo>+"
         "</mo><mn>7</mn></mrow><annotation encoding=\"StarMath 5.0\">42 + 7</annotation>"
         "</semantics></math>",
         true},
        {"a namespace declared again",
         "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mrow xmlns=\"urn:x\"><mi>x</mi>"
         "</mrow></math>",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWholeMathDocument(c.body), c.whole) << c.label;
    }
}

TEST(HonestPart, DamageOverTheClosingRunIsFilledWhenTheCrcAgrees) {
    const std::string original = RealBody("quadratic.odf");
    ASSERT_FALSE(original.empty());
    // The closing run starts at the last "</annotation>". The loop damages every third position
    // from there to the end.
    const std::size_t run = original.rfind("</annotation>");
    ASSERT_NE(run, std::string::npos);
    const std::uint32_t crc = Crc32(original);
    for (std::size_t damagedFrom = run; damagedFrom < original.size(); damagedFrom += 3) {
        SCOPED_TRACE(damagedFrom);
        // The original is kept up to damagedFrom and foreign bytes are appended, so the tail
        // length no longer matches the original.
        std::string damaged = original.substr(0, damagedFrom) + "\x9C\x01garbage";
        EXPECT_EQ(FillClosingRun(damaged, original.size(), crc), original);
        if (damagedFrom > run) {
            // Without the size only the starts of markup are tried: the first one of the
            // closing run survived.
            EXPECT_EQ(FillClosingRun(damaged, std::nullopt, crc), original);
        }
        // With the CRC changed by one bit, no fill may be accepted, even when the size matches.
        EXPECT_FALSE(FillClosingRun(damaged, original.size(), crc ^ 1)) << "another CRC";
    }
    // Damage inside the annotation's text: the closing run cannot give it back.
    EXPECT_FALSE(FillClosingRun(original.substr(0, run - 2), original.size(), crc));
}

TEST(HonestPart, StoredBodyGetsItsFlippedBitsBack) {
    const std::string original = RealBody("sum.odf");
    const std::uint32_t crc = Crc32(original);
    // Tests every 37th byte with one low bit, one high bit and a two-bit mask. Each case damages
    // only a single byte.
    for (std::size_t at = 0; at < original.size(); at += 37) {
        for (const unsigned mask : {0x01u, 0x80u, 0x24u}) {
            std::string damaged = original;
            damaged[at] = static_cast<char>(damaged[at] ^ static_cast<char>(mask));
            EXPECT_EQ(RepairStoredByFlips(damaged, crc), original) << at << " " << mask;
        }
    }
    // Damage in two bytes 190 apart must not be repaired. This assumes the body is longer than 200
    // bytes.
    std::string twoBytes = original;
    twoBytes[10] ^= 1;
    twoBytes[200] ^= 1;
    EXPECT_FALSE(RepairStoredByFlips(twoBytes, crc)) << "two bytes apart: beyond what is tried";
}

}  // namespace
}  // namespace qff::test
