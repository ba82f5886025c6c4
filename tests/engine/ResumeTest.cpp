// What decoding a damaged formula stream past its damage gives back: bodies deflated
// at several levels, damaged by flipped bits and by bursts of bytes in the MathML, in
// the annotation and across the block header, each of which must come back as the
// original, an honest leading part or nothing, never with a token the original lacks.
#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <iostream>
#include <random>

#include "engine/DeflateResume.h"
#include "engine/FormulaGapFill.h"
#include "engine/MendDeflated.h"
#include "engine/SalvageFormula.h"
#include "support/FormulaTokens.h"
#include "support/TestFiles.h"
#include "support/Zip.h"

namespace qff::test {
namespace {

// What the searches may do on a damaged body of the tables when the result is only
// judged (never wrong), not demanded: a fortieth of the pass's budget, so that the
// tables stay quick under the sanitizers too. Counted like the pass's, so each case
// takes the same road on any machine. A body that must come back gets the pass's
// budget (kRepairWork).
constexpr WorkBudget kTableWork{kRepairWork / 40};
constexpr WorkBudget kPassWork{kRepairWork};

std::string RealBody(const char* name) {
    const auto members = ReadPackage(std::filesystem::path(QFF_TEST_DATA_DIR) / name);
    return members ? members->at("content.xml") : std::string();
}

// A formula of `terms` numbered terms with its StarMath source, as the office suite
// writes it (without the source when annotated is false).
std::string GeneratedFormula(int terms, bool annotated = true) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><semantics><mrow>";
    std::string source;
    std::uint32_t seed = 777;
    for (int i = 0; i < terms; ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::string number = std::to_string((seed >> 9) % 1000);
        const char* name = (seed >> 20) % 3 == 0 ? "x" : (seed >> 20) % 3 == 1 ? "y" : "z";
        text += "<msup><mi>" + std::string(name) + "</mi><mn>" + number +
                "</mn></msup><mo stretchy=\"false\">+</mo>";
        source += std::string(name) + "^" + number + " + ";
    }
    text += "<mn>1</mn></mrow>";
    if (annotated) {
        text += "<annotation encoding=\"StarMath 5.0\">" + source + "1</annotation>";
    }
    return text + "</semantics></math>";
}

// A raw deflate stream of text cut into blocks: a full flush after every `every` bytes.
std::string DeflateInBlocks(const std::string& text, std::size_t every) {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, text.size()) + 64 * (text.size() / every + 1), '\0');
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    for (std::size_t at = 0; at < text.size(); at += every) {
        const std::size_t count = std::min(every, text.size() - at);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + at));
        stream.avail_in = static_cast<uInt>(count);
        deflate(&stream, at + count == text.size() ? Z_FINISH : Z_FULL_FLUSH);
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// What came of the damaged bodies of one table.
struct Tally {
    int cases = 0;
    int exact = 0;
    int partial = 0;
    int nothing = 0;
    int wrong = 0;
    ResumeStats stats;
};

// Salvages original's stream as damaged, and counts the result: the original, an
// honest leading part (every token of it the original's, in order, no annotation) or
// nothing; anything else is wrong. Parts go to dir for the XML check.
void Judge(const std::string& original, const std::string& damaged, Tally& tally,
           const std::filesystem::path& dir, std::vector<std::filesystem::path>& parts,
           WorkBudget budget = kTableWork) {
    FormulaBody body;
    body.data = damaged;
    body.crc = Crc32(original);
    body.size = original.size();
    const FormulaSalvage got = SalvageDeflatedFormula(body, {}, budget, &tally.stats);
    ++tally.cases;
    if (got.kind == SalvagedFormula::kExact) {
        got.document == original ? ++tally.exact : ++tally.wrong;
        return;
    }
    if (got.kind == SalvagedFormula::kNothing) {
        ++tally.nothing;
        return;
    }
    const std::vector<std::string> kept = TokenTexts(got.document);
    const std::vector<std::string> all = TokenTexts(original);
    const bool honest = !kept.empty() && kept.size() <= all.size() &&
                        std::equal(kept.begin(), kept.end(), all.begin()) &&
                        got.document.find("<annotation") == std::string::npos;
    honest ? ++tally.partial : ++tally.wrong;
    if (honest && tally.partial % 7 == 1) {
        parts.push_back(dir / ("part" + std::to_string(parts.size()) + ".xml"));
        WriteFile(parts.back(), got.document);
    }
}

TEST(ResumePastDamage, FlipsAndBurstsGiveTheOriginalAnHonestPartOrNothing) {
    struct Body {
        std::string label;
        std::string text;
        int level;
        double opening;  // where in the stream a burst covers the fixed opening only
    };
    std::vector<Body> bodies;
    for (const char* name : {"sum.odf", "quadratic.odf"}) {
        bodies.push_back({name, RealBody(name), 6, 0.3});
    }
    for (const int level : {1, 6, 9}) {
        bodies.push_back(
            {"generated, level " + std::to_string(level), GeneratedFormula(60), level, 0.1});
    }
    TempDir dir;
    std::vector<std::filesystem::path> parts;
    Tally all;
    std::mt19937 random(2207);
    for (const Body& body : bodies) {
        SCOPED_TRACE(body.label);
        ASSERT_FALSE(body.text.empty());
        const std::string stream = RawDeflate(body.text, body.level);
        Tally flips;
        Tally tally;
        // Single flipped bits at sampled offsets (put back by the search for flipped
        // bits, mostly).
        for (std::size_t bit = 5; bit < stream.size() * 8; bit += 211) {
            std::string damaged = stream;
            damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (1 << (bit % 8)));
            SCOPED_TRACE("bit " + std::to_string(bit));
            Judge(body.text, damaged, flips, dir.path(), parts);
        }
        // Bursts of random or wiped bytes: across the block header at the start, in
        // the MathML in the middle, in the annotation near the end.
        for (const std::size_t length : {16, 64, 512}) {
            for (const double place : {0.0, 0.1, 0.3, 0.5, 0.7, 0.85, 0.93}) {
                const std::size_t at = static_cast<std::size_t>(place * stream.size());
                if (at + length + 1 >= stream.size()) {
                    continue;
                }
                for (const bool wiped : {false, true}) {
                    if (wiped && length != 16) {
                        continue;
                    }
                    std::string damaged = stream;
                    for (std::size_t k = at; k < at + length; ++k) {
                        damaged[k] = wiped ? '\0' : static_cast<char>(random());
                    }
                    SCOPED_TRACE("burst of " + std::to_string(length) + " at " +
                                 std::to_string(at));
                    // A burst just past the code tables covers the fixed opening only,
                    // which is filled back: it must come back whole, with the pass's
                    // budget. The others get a small one to keep the table quick.
                    const bool opening = length == 16 && place == body.opening;
                    const int exact = tally.exact;
                    Judge(body.text, damaged, tally, dir.path(), parts,
                          opening ? kPassWork : kTableWork);
                    if (opening) {
                        EXPECT_EQ(tally.exact, exact + 1);
                    }
                }
            }
        }
        std::cout << body.label << " (" << stream.size() << " bytes): " << flips.cases << " flips, "
                  << flips.exact << " exact, " << flips.wrong << " wrong; " << tally.cases
                  << " bursts, " << tally.exact << " exact, " << tally.partial << " partial, "
                  << tally.nothing << " nothing, " << tally.wrong << " wrong; resume points "
                  << tally.stats.tried << " tried, " << tally.stats.chained << " to the end, "
                  << tally.stats.placed << " placed\n";
        EXPECT_EQ(tally.wrong + flips.wrong, 0);
        all.exact += tally.exact;
        all.wrong += tally.wrong + flips.wrong;
    }
    EXPECT_EQ(all.wrong, 0);
    std::string why;
    EXPECT_TRUE(WellFormed(parts, &why)) << why;
}

TEST(RepairByFlips, OneOverwrittenByteComesBackWhole) {
    std::mt19937 random(41);
    for (const char* name : {"sum.odf", "quadratic.odf"}) {
        SCOPED_TRACE(name);
        const std::string text = RealBody(name);
        ASSERT_FALSE(text.empty());
        const std::string stream = RawDeflate(text, 6);
        // In the code tables, in the middle and near the end of the stream: a byte
        // with three bits or more changed, which no search for flipped bits puts back.
        for (const double place : {0.05, 0.5, 0.95}) {
            std::string damaged = stream;
            const std::size_t at = static_cast<std::size_t>(place * stream.size());
            unsigned mask = 0;
            while (std::popcount(mask) < 3) {
                mask = random() % 256;
            }
            damaged[at] = static_cast<char>(damaged[at] ^ static_cast<char>(mask));
            SCOPED_TRACE("byte " + std::to_string(at));
            FormulaBody body;
            body.data = damaged;
            body.crc = Crc32(text);
            body.size = text.size();
            const FormulaSalvage got = SalvageDeflatedFormula(body, {});
            EXPECT_EQ(got.kind, SalvagedFormula::kExact);
            EXPECT_EQ(got.document, text);
        }
    }
}

// The tail of body from start, as decoding past the damage gives it: literals, except
// the bytes at the offsets in copied, which repeat the body byte `distance` before.
ResumedTail TailOf(const std::string& body, std::size_t start,
                   const std::vector<std::size_t>& copied = {}, std::size_t distance = 0) {
    ResumedTail tail;
    tail.start = start;
    tail.bytes = body.substr(start);
    tail.copies.assign(tail.bytes.size(), -1);
    for (const std::size_t at : copied) {
        tail.bytes[at - start] = '\0';
        tail.copies[at - start] = static_cast<std::int64_t>(at - distance);
    }
    return tail;
}

TEST(FormulaGapFill, OnlyForcedFillingsThatPassTheCheckAreTaken) {
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><semantics><mrow>"
        "<msqrt><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow></msqrt><mo>=</mo><msqrt><mrow>"
        "<mi>c</mi></mrow></msqrt></mrow><annotation encoding=\"StarMath 5.0\">sqrt{a+b} = "
        "sqrt{c}</annotation></semantics></math>";
    const std::uint32_t crc = Crc32(body);
    // The gap is the run "</mrow></msqrt>" after "b</mi>"; the tail's second run of it
    // is copied from the gap, so it takes the filled bytes.
    const std::size_t keep = body.find("</mrow></msqrt>");
    const std::size_t start = keep + 15;
    const std::size_t again = body.find("</mrow></msqrt>", start);
    std::vector<std::size_t> copied;
    for (std::size_t k = 0; k < 15; ++k) {
        copied.push_back(again + k);
    }
    const ResumedTail closing = TailOf(body, start, copied, again - keep);
    ResumedTail altered = closing;
    altered.bytes[altered.bytes.find("<mi>c") + 4] = 'd';
    // The gap holds "<mo>=</mo>", which nothing forces.
    const std::size_t token = body.find("<mo>=</mo>");
    struct Case {
        const char* label;
        ResumedTail tail;
        std::string prefix;   // what decoding from the start gave
        std::uint64_t known;  // how much of it is before the damage
        bool taken;
    };
    const std::string garbled = body.substr(0, keep) + "<mn>9</mn>";
    const Case cases[] = {
        {"closing tags, copied later", closing, garbled, keep, true},
        // From before "</mi>" on, the run is "</mi></mrow></msqrt>": known that far, it
        // is enough; one byte less, the "b" is lost and nothing forces it.
        {"closing tags, the prefix known up to the text", closing, garbled, keep - 5, true},
        {"closing tags, the text lost", closing, garbled, keep - 6, false},
        {"closing tags, a tail byte changed", altered, garbled, keep, false},
        {"a token lost", TailOf(body, token + 10), body.substr(0, token), token, false},
        {"the fixed opening lost", TailOf(body, 60), "", 0, true},
        {"the fixed opening and more lost", TailOf(body, 130), "", 0, false},
        {"nothing lost", TailOf(body, keep), body.substr(0, keep), keep, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FormulaGapFill gap(c.prefix, body.size(), crc);
        EXPECT_TRUE(gap.Fillable(c.tail.start, c.known) || !c.taken);
        const std::optional<std::string> got = gap.Prove(c.tail, c.known);
        EXPECT_EQ(got.has_value(), c.taken);
        if (got) {
            EXPECT_EQ(*got, body);
        }
        EXPECT_LE(gap.Proofs(), 16);
    }
    // A tail that starts far beyond what is known is not worth decoding.
    FormulaGapFill gap(body.substr(0, 10), 5000, crc);
    EXPECT_FALSE(gap.Fillable(2000, 10));
}

std::string Burst(std::string stream, std::size_t at, std::size_t length, std::mt19937& random) {
    for (std::size_t k = at; k < at + length && k < stream.size(); ++k) {
        stream[k] = static_cast<char>(random());
    }
    return stream;
}

TEST(ResumePastDamage, HostileStreamsNeitherHangNorGiveAWrongFormula) {
    std::mt19937 random(5);
    const std::string formula = GeneratedFormula(400);
    const std::string plain = GeneratedFormula(60, false);
    std::string letters(64 << 10, ' ');
    for (char& c : letters) {
        c = static_cast<char>('a' + random() % 26);
    }
    const std::string literals =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<math><mtext>" + letters + "</mtext></math>";
    const std::string stream = RawDeflate(formula);
    const std::string blocks = DeflateInBlocks(formula, 700);
    // The empty stored block a full flush ends with, garbled: no output came from it,
    // so nothing is lost when decoding resumes at the next block's header.
    std::string marker = blocks;
    const std::size_t flush = marker.find(std::string("\0\0\xff\xff", 4), marker.size() / 2);
    marker.replace(flush, 4, "\x12\x34\x56\x78");
    const std::string plainStream = RawDeflate(plain);
    const std::string literalStream = RawDeflate(literals, 1);
    struct Case {
        const char* label;
        const std::string& original;
        std::string damaged;
        bool exact;  // whether the original must come back
    };
    const std::vector<Case> cases{
        {"damage over the block header", formula, Burst(stream, 2, 64, random), false},
        {"two damaged stretches", formula,
         Burst(Burst(stream, stream.size() / 3, 16, random), stream.size() * 2 / 3, 16, random),
         false},
        {"many blocks, one damaged", formula, Burst(blocks, blocks.size() / 2, 16, random), false},
        {"many blocks, the first one's opening damaged", formula, Burst(blocks, 70, 16, random),
         true},
        {"many blocks, the empty block between two garbled", formula, marker, true},
        {"a tail of random bytes", formula,
         Burst(stream, stream.size() / 2, stream.size() - stream.size() / 2, random), false},
        {"64 KiB of literals", literals, Burst(literalStream, literalStream.size() / 2, 64, random),
         false},
        {"no annotation, damage in the middle", plain,
         Burst(plainStream, plainStream.size() / 2, 16, random), false},
        {"no annotation, the opening damaged", plain, Burst(plainStream, 62, 16, random), true},
    };
    TempDir dir;
    std::vector<std::filesystem::path> parts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Tally tally;
        // The bodies that must come back get the pass's budget.
        Judge(c.original, c.damaged, tally, dir.path(), parts, c.exact ? kPassWork : kTableWork);
        EXPECT_EQ(tally.wrong, 0);
        if (c.exact) {
            EXPECT_EQ(tally.exact, 1);
        }
    }
    std::string why;
    EXPECT_TRUE(WellFormed(parts, &why)) << why;
}

TEST(ResumePastDamage, OnlyABodyOfKnownSizeAndKnownEndIsDecodedPastItsDamage) {
    std::mt19937 random(3);
    const std::string formula = GeneratedFormula(60);
    const std::string damaged = Burst(RawDeflate(formula), 62, 16, random);
    for (int lacking = 0; lacking < 4; ++lacking) {
        SCOPED_TRACE(lacking);
        FormulaBody body;
        body.data = damaged;
        body.crc = Crc32(formula);
        body.size = formula.size();
        if (lacking == 1) {
            // The stream runs to the end of the file: where it ends is not known.
            body.endsAtEndOfFile = true;
        } else if (lacking == 2) {
            body.size.reset();
        } else if (lacking == 3) {
            body.crc.reset();
        }
        ResumeStats stats;
        const FormulaSalvage got = SalvageDeflatedFormula(body, {}, kPassWork, &stats);
        EXPECT_EQ(got.kind == SalvagedFormula::kExact, lacking == 0);
        EXPECT_EQ(stats.tried > 0, lacking == 0);
        if (got.kind == SalvagedFormula::kExact) {
            EXPECT_EQ(got.document, formula);
        }
    }
}

TEST(ResumePastDamage, TheStopFlagAndTheBudgetEndTheSearch) {
    std::mt19937 random(9);
    const std::string formula = GeneratedFormula(400);
    const std::string damaged = Burst(RawDeflate(formula), 2000, 64, random);
    ResumeSearch search;
    search.bodySize = formula.size();
    int polls = 0;
    search.stopped = [&polls] { return ++polls == 3; };
    int handed = 0;
    const auto take = [&handed](const ResumedTail&) {
        ++handed;
        return false;
    };
    ResumeStats stats;
    WorkBudget plenty(kRepairWork);
    EXPECT_FALSE(SearchResumePoints(damaged, search, plenty, take, &stats));
    EXPECT_EQ(polls, 3);
    EXPECT_LT(stats.tried, damaged.size() * 8);
    search.stopped = {};
    // Nothing left: not even the stream's start is decoded.
    WorkBudget none(0);
    stats = {};
    EXPECT_FALSE(SearchResumePoints(damaged, search, none, take, &stats));
    EXPECT_EQ(stats.tried, 0u);
    // Too large a member is not searched at all, and costs nothing.
    stats = {};
    EXPECT_FALSE(SearchResumePoints(std::string(kLargestResumedMember + 1, 'x'), search, plenty,
                                    take, &stats));
    EXPECT_EQ(stats.tried, 0u);
}

// The searches are bounded by counted work, never by time: the same damaged body with
// the same budget takes the same road to the same result, and a budget one step short
// of what a search that succeeded used gives up at exactly that step.
TEST(WorkBudget, TheSameBudgetGivesTheSameResultAndEndsWhereItIsCounted) {
    std::mt19937 random(17);
    const std::string formula = GeneratedFormula(60);
    const std::string stream = RawDeflate(formula);
    const std::string flipped = [&] {
        std::string damaged = stream;
        damaged[damaged.size() / 3] ^= 0x08;
        return damaged;
    }();
    const std::string burst = Burst(stream, 62, 16, random);
    {
        SCOPED_TRACE("flipped-bit search");
        const auto search = [&](WorkBudget& budget) {
            return RepairByFlips(flipped, flipped.size(), Crc32(formula), formula.size(), {},
                                 budget);
        };
        WorkBudget first(kRepairWork);
        WorkBudget second(kRepairWork);
        const std::optional<std::string> found = search(first);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, formula);
        EXPECT_EQ(search(second), found);
        EXPECT_EQ(second.Used(), first.Used());
        EXPECT_GT(first.Used(), 0u);
        WorkBudget exact(first.Used());
        EXPECT_EQ(search(exact), found);
        EXPECT_TRUE(exact.Spent());
        WorkBudget short1(first.Used() - 1);
        EXPECT_FALSE(search(short1).has_value());
        EXPECT_TRUE(short1.Spent());
    }
    {
        SCOPED_TRACE("search past the damage");
        FormulaBody body;
        body.data = burst;
        body.crc = Crc32(formula);
        body.size = formula.size();
        const SteppedInflate inflated = InflateStepped(burst);
        const auto run = [&](WorkBudget& budget, ResumeStats& stats) {
            return RecoverPastDamage(body, inflated, {}, budget, &stats);
        };
        WorkBudget first(kRepairWork);
        WorkBudget second(kRepairWork);
        ResumeStats firstStats;
        ResumeStats secondStats;
        const std::optional<std::string> found = run(first, firstStats);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, formula);
        EXPECT_EQ(run(second, secondStats), found);
        EXPECT_EQ(second.Used(), first.Used());
        EXPECT_EQ(secondStats.tried, firstStats.tried);
        EXPECT_EQ(secondStats.placed, firstStats.placed);
        WorkBudget exact(first.Used());
        ResumeStats exactStats;
        EXPECT_EQ(run(exact, exactStats), found);
        WorkBudget short1(first.Used() - 1);
        ResumeStats shortStats;
        EXPECT_FALSE(run(short1, shortStats).has_value());
        EXPECT_TRUE(short1.Spent());
        // It gave up at the last point the search that succeeded looked at.
        EXPECT_EQ(shortStats.tried, firstStats.tried);
    }
    {
        SCOPED_TRACE("the whole salvage, judged twice");
        // Bodies the table budget can and cannot bring back: each comes out the same.
        for (const std::string* damaged : {&flipped, &burst}) {
            for (const WorkBudget budget : {kTableWork, kPassWork, WorkBudget(kRepairWork / 400)}) {
                FormulaBody body;
                body.data = *damaged;
                body.crc = Crc32(formula);
                body.size = formula.size();
                ResumeStats firstStats;
                ResumeStats secondStats;
                const FormulaSalvage first = SalvageDeflatedFormula(body, {}, budget, &firstStats);
                const FormulaSalvage second =
                    SalvageDeflatedFormula(body, {}, budget, &secondStats);
                EXPECT_EQ(first.kind, second.kind);
                EXPECT_EQ(first.document, second.document);
                EXPECT_EQ(firstStats.tried, secondStats.tried);
                EXPECT_EQ(firstStats.placed, secondStats.placed);
            }
        }
    }
}

}  // namespace
}  // namespace qff::test
