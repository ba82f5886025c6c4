/*
 * Reduces formula bodies to comparable lists of strings by plain string scanning, without an XML
 * parser. TokenTexts pulls out the text of token elements, MarkupTokens turns each element start
 * into a normalised token followed by the element's text, and TokensInOrder checks that one list
 * appears in order within another. WellFormed alone leaves the judgement to python's XML parser,
 * run through RunCommand.
 */
#include "support/FormulaTokens.h"

#include <algorithm>

#include "support/TestFiles.h"

namespace qff::test {

namespace {

// Drops everything up to the first colon, so "m:mi" becomes "mi", and a name with no colon is
// returned whole.
std::string LocalName(const std::string& qname) {
    const std::size_t colon = qname.find(':');
    return colon == std::string::npos ? qname : qname.substr(colon + 1);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::vector<std::string> TokenTexts(const std::string& body) {
    std::vector<std::string> tokens;
    // Every "<" is examined, end tags included. "/mi" never matches, and a self-closing "<mi/>"
    // reads as the name "mi/", so only start tags with content give text.
    for (std::size_t at = body.find('<'); at != std::string::npos; at = body.find('<', at + 1)) {
        const std::size_t close = body.find('>', at);
        if (close == std::string::npos) {
            break;
        }
        const std::string name =
            LocalName(body.substr(at + 1, body.find_first_of(" \t\r\n>", at + 1) - at - 1));
        if (name == "mi" || name == "mn" || name == "mo" || name == "mtext") {
            // The text runs from just after ">" up to the next "<". For "<m:mn>42</m:mn>" it is
            // "42", and it is empty when the text would run to the end of the body.
            tokens.push_back(body.substr(close + 1, body.find('<', close) - close - 1));
        }
    }
    return tokens;
}

std::optional<std::vector<std::string>> MarkupTokens(const std::string& body) {
    static const std::vector<std::string> kTextual = {"mi", "mn",     "mo",     "mtext",
                                                      "ms", "mspace", "mglyph", "annotation"};
    std::vector<std::string> tokens;
    std::size_t at = 0;
    // The token being read: its start, and where its text begins (npos when none).
    std::size_t textual = std::string::npos;
    std::string name;
    while ((at = body.find('<', at)) != std::string::npos) {
        // A comment is skipped by moving to its "-->". The next search for "<" starts from there,
        // past the comment.
        if (body.compare(at, 4, "<!--") == 0) {
            at = body.find("-->", at);
            if (at == std::string::npos) {
                return std::nullopt;
            }
            continue;
        }
        if (body.compare(at, 2, "<?") == 0 || body.compare(at, 2, "<!") == 0) {
            at = body.find('>', at);
            if (at == std::string::npos) {
                return std::nullopt;
            }
            continue;
        }
        const std::size_t end = body.find('>', at);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        // An end tag that closes a textual token appends the raw text between the start tag and
        // this tag to the last token. For example, "<mi mathvariant='bold'>x</mi>" becomes "mi
        // mathvariant=bold>x".
        if (body[at + 1] == '/') {
            if (textual != std::string::npos) {
                tokens.back() += body.substr(textual, at - textual);
                textual = std::string::npos;
            }
            at = end + 1;
            continue;
        }
        // A start tag whose ">" follows a "/" has no content, so no text is collected for it.
        const bool empty = body[end - 1] == '/';
        std::size_t i = at + 1;
        while (i < end && !IsSpace(body[i]) && body[i] != '/') {
            ++i;
        }
        name = LocalName(body.substr(at + 1, i - at - 1));
        std::vector<std::string> attributes;
        while (true) {
            while (i < end && (IsSpace(body[i]) || body[i] == '/')) {
                ++i;
            }
            const std::size_t equals = body.find('=', i);
            if (i >= end || equals == std::string::npos || equals >= end) {
                break;
            }
            std::string attribute = body.substr(i, equals - i);
            while (!attribute.empty() && IsSpace(attribute.back())) {
                attribute.pop_back();
            }
            std::size_t open = equals + 1;
            while (open < end && IsSpace(body[open])) {
                ++open;
            }
            // Whatever character follows "=" is treated as the quote, and the value runs to the
            // next occurrence of that character. If there is none, the body is rejected.
            const std::size_t close = body.find(body[open], open + 1);
            if (close == std::string::npos) {
                return std::nullopt;
            }
            // Namespace declarations are left out and the other attribute names are reduced to
            // their local names. This lets the same element compare equal under different
            // prefixes.
            if (attribute != "xmlns" && attribute.rfind("xmlns:", 0) != 0) {
                attributes.push_back(LocalName(attribute) + "=" +
                                     body.substr(open + 1, close - open - 1));
            }
            i = close + 1;
        }
        // Attributes are sorted, so their written order does not matter. The result looks like "mo
        // fence=true stretchy=false>".
        std::sort(attributes.begin(), attributes.end());
        std::string token = name;
        for (const std::string& attribute : attributes) {
            token += " " + attribute;
        }
        token += ">";
        tokens.push_back(token);
        if (!empty && std::find(kTextual.begin(), kTextual.end(), name) != kTextual.end()) {
            textual = end + 1;
        }
        at = end + 1;
    }
    return tokens;
}

// Greedy subsequence check: each token of part must appear after the previous match. For an
// original of {a,b,c}, part {a,c} passes and {c,a} fails. An empty part always passes.
bool TokensInOrder(const std::vector<std::string>& part, const std::vector<std::string>& original) {
    std::size_t next = 0;
    for (const std::string& token : part) {
        while (next < original.size() && original[next] != token) {
            ++next;
        }
        if (next == original.size()) {
            return false;
        }
        ++next;
    }
    return true;
}

bool WellFormed(const std::vector<std::filesystem::path>& files, std::string* why) {
    std::string command =
        "python3 -c 'import sys, xml.dom.minidom\n"
        "for f in sys.argv[1:]: xml.dom.minidom.parse(f)'";
    for (const auto& file : files) {
        // Each file is appended to the python command as a single-quoted argument, and a zero exit
        // status from RunCommand means every file parsed.
        command += " '" + file.string() + "'";
    }
    return RunCommand(command, why) == 0;
}

}  // namespace qff::test
