#include "engine/FormulaCheck.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/FormulaPrefix.h"
#include "engine/TagCursor.h"
#include "engine/XmlText.h"

namespace qff {

namespace {

constexpr std::string_view kMathMlNamespace = "http://www.w3.org/1998/Math/MathML";

bool IsMathMlElement(std::string_view local) {
    static constexpr std::array<std::string_view, 44> kNames = {
        "math",        "semantics", "annotation",  "annotation-xml",
        "mrow",        "mi",        "mn",          "mo",
        "mtext",       "ms",        "mspace",      "mglyph",
        "mfrac",       "msqrt",     "mroot",       "mstyle",
        "merror",      "mpadded",   "mphantom",    "mfenced",
        "menclose",    "msub",      "msup",        "msubsup",
        "munder",      "mover",     "munderover",  "mmultiscripts",
        "mprescripts", "none",      "mtable",      "mtr",
        "mlabeledtr",  "mtd",       "maligngroup", "malignmark",
        "maction",     "mstack",    "mlongdiv",    "msgroup",
        "msrow",       "mscarries", "mscarry",     "msline"};
    return std::find(kNames.begin(), kNames.end(), local) != kNames.end();
}

// The value of the namespace declaration for prefix (the default one when prefix is
// empty) among the attributes of a start tag (what follows its name); nothing when the
// tag declares none.
std::optional<std::string_view> DeclaredNamespace(std::string_view tag, std::string_view prefix) {
    const std::string wanted =
        prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    std::size_t at = 0;
    while (true) {
        at = xml::SkipSpace(tag, at);
        if (at >= tag.size() || tag[at] == '/' || tag[at] == '>') {
            return std::nullopt;
        }
        const std::optional<xml::Attribute> attribute = xml::AttributeAt(tag, at);
        if (!attribute) {
            return std::nullopt;
        }
        if (attribute->name == wanted) {
            return attribute->value;
        }
    }
}

// Letters and digits of ASCII only: an identifier the StarMath source spells the same.
bool IsPlainName(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Whether the attributes of a start tag whose values MathML lists take one of them.
bool KnownValues(std::string_view tag) {
    static constexpr std::array<std::string_view, 3> kTruth = {"true", "false", ""};
    struct Listed {
        std::string_view name;
        std::array<std::string_view, 3> values;
    };
    static constexpr std::array<Listed, 7> kListed = {{
        {"stretchy", kTruth},
        {"fence", kTruth},
        {"separator", kTruth},
        {"largeop", kTruth},
        {"movablelimits", kTruth},
        {"display", {"block", "inline", ""}},
        {"form", {"prefix", "infix", "postfix"}},
    }};
    for (const Listed& listed : kListed) {
        for (const std::string_view quote : {std::string_view("\""), std::string_view("'")}) {
            const std::string opening = " " + std::string(listed.name) + "=" + std::string(quote);
            const std::size_t at = tag.find(opening);
            if (at == std::string_view::npos) {
                continue;
            }
            const std::size_t from = at + opening.size();
            const std::size_t to = tag.find(quote, from);
            const std::string_view value = tag.substr(from, to - from);
            if (value.empty() || std::find(listed.values.begin(), listed.values.end(), value) ==
                                     listed.values.end()) {
                return false;
            }
        }
    }
    return true;
}

// Whether every element of a well-formed document is a MathML one, in the namespace
// its root declares, with a math root, whose listed attributes take listed values; and
// whether every number, text and plain identifier the MathML shows stands, in the
// same order, in its StarMath annotation when it has one.
bool AllMathMl(std::string_view text) {
    bool rooted = false;
    std::string_view prefix;
    std::vector<std::string_view> shown;
    std::optional<std::string_view> source;
    // The document was read strictly before: only its elements are looked at here.
    xml::TagRules rules;
    rules.closeFromStart = true;
    rules.declarations = xml::TagRules::Declarations::kUpToClose;
    xml::TagCursor cursor(text, rules);
    while (cursor.Next()) {
        const xml::Tag& element = cursor.Current();
        if (element.kind != xml::Tag::Kind::kStart && element.kind != xml::Tag::Kind::kEmpty) {
            continue;
        }
        // What follows the name, up to and with the tag's '>'.
        const std::string_view tag = text.substr(element.nameEnd, element.to - element.nameEnd);
        if (!rooted) {
            prefix = element.Prefix();
            if (element.Local() != "math" || DeclaredNamespace(tag, prefix) != kMathMlNamespace) {
                return false;
            }
            rooted = true;
        } else {
            const std::optional<std::string_view> redeclared =
                DeclaredNamespace(tag, element.Prefix());
            if (redeclared && *redeclared != kMathMlNamespace) {
                return false;
            }
        }
        const std::string_view local = element.Local();
        if (element.Prefix() != prefix || !IsMathMlElement(local) || !KnownValues(tag)) {
            return false;
        }
        const std::string_view inside = cursor.TextAfter();
        if (local == "mn" || local == "mtext" || (local == "mi" && IsPlainName(inside))) {
            shown.push_back(inside);
        } else if (local == "annotation" && !source &&
                   tag.find("StarMath") != std::string_view::npos) {
            source = inside;
        }
    }
    if (!cursor.Ended()) {
        return false;
    }
    if (!rooted) {
        return false;
    }
    if (source) {
        std::size_t from = 0;
        for (const std::string_view number : shown) {
            const std::size_t found = source->find(number, from);
            if (found == std::string_view::npos) {
                return false;
            }
            from = found + number.size();
        }
    }
    return true;
}

}  // namespace

bool IsWholeMathDocument(std::string_view bytes) {
    FormulaRebuildRules rules;
    rules.keepAnnotation = true;
    rules.deepest = SIZE_MAX;
    const std::optional<std::string> rebuilt = RebuildFormulaPrefix(bytes, rules);
    if (!rebuilt || rebuilt->size() > bytes.size() ||
        bytes.compare(0, rebuilt->size(), *rebuilt) != 0) {
        return false;
    }
    const std::string_view rest = bytes.substr(rebuilt->size());
    if (!std::all_of(rest.begin(), rest.end(), [](char c) { return xml::IsSpace(c); })) {
        return false;
    }
    return AllMathMl(bytes);
}

}  // namespace qff
