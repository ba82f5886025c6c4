/*
 * Parses style sheet text into a map from lower-cased selector to the raw text between its braces,
 * and splits such declaration text into name/value pairs. A rule stored later for the same
 * selector replaces the earlier one.
 */
#include "htmlbox/CssStyleSheet.h"

#include "htmlbox/NameScanner.h"

namespace qff {

void CssStyleSheet::AddRules(const QString& text) {
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const QString selector = ScanName(text, i, QLatin1Char('{')).toLower();
        // An empty selector stops the reading; rules already stored stay.
        if (selector.isEmpty()) {
            return;
        }
        const int open = text.indexOf(QLatin1Char('{'), i);
        if (open < 0) {
            return;
        }
        // The first "}" ends the rule, so braces do not nest: for "{b {c} d}" the stored text is
        // "b {c".
        const int close = text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0) {
            return;
        }
        rules_[selector] = text.mid(open + 1, close - open - 1);
        i = close + 1;
    }
}

// The pointer is into the map; a later AddRules for the same selector changes the text it points
// at.
const QString* CssStyleSheet::Find(const QString& selector) const {
    const auto it = rules_.find(selector.toLower());
    return it == rules_.end() ? nullptr : &it->second;
}

std::vector<CssDeclaration> ReadDeclarations(const QString& declarations) {
    // Lower-casing the whole text lower-cases quoted values too: a value written "Arial" is read
    // as "arial".
    const QString text = declarations.toLower();
    std::vector<CssDeclaration> result;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const QString name = ScanName(text, i, QLatin1Char(':'));
        if (name.isEmpty()) {
            break;
        }
        while (i < n && text.at(i) == QLatin1Char(' ')) {
            ++i;
        }
        // A name with no colon after it ends the whole reading, and later declarations are
        // dropped.
        if (i >= n || text.at(i) != QLatin1Char(':')) {
            break;
        }
        ++i;
        while (i < n && text.at(i) == QLatin1Char(' ')) {
            ++i;
        }
        QString value;
        // A quoted value may hold ";": for x: "a;b" ; the value is "a;b" and the rest up to ";" is
        // skipped. Without a closing quote the value runs to the end.
        if (i < n && text.at(i) == QLatin1Char('"')) {
            const int valueStart = ++i;
            while (i < n && text.at(i) != QLatin1Char('"')) {
                ++i;
            }
            value = text.mid(valueStart, i - valueStart);
            while (i < n && text.at(i) != QLatin1Char(';')) {
                ++i;
            }
        } else {
            const int valueStart = i;
            while (i < n && text.at(i) != QLatin1Char(';')) {
                ++i;
            }
            value = text.mid(valueStart, i - valueStart);
            while (value.endsWith(QLatin1Char(' '))) {
                value.chop(1);
            }
        }
        result.emplace_back(name, value);
    }
    return result;
}

}  // namespace qff
