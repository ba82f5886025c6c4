/*
 * Turns markup into text and tag tokens, one for each Next call, and reads the name/value pairs of
 * a tag's attribute text. Next only moves pos_ forward, and that is what lets FindGreater keep the
 * next ">" between calls. The tokenizer holds a reference to the text, so the string must outlive
 * it.
 */
#include "htmlbox/HtmlTokenizer.h"

#include "htmlbox/NameScanner.h"

namespace qff {

HtmlTokenizer::HtmlTokenizer(const QString& text, int from, int to)
    : text_(text), pos_(from), end_(to < 0 || to > text.size() ? text.size() : to) {}

int HtmlTokenizer::FindGreater(int from) {
    // Searches never start beyond a cached ">", because pos_ does not move back. A cached -1 is
    // final, so text full of unmatched "<" is not scanned again.
    if (nextGreater_ == -1 || (nextGreater_ >= from && nextGreater_ != -2)) {
        return nextGreater_;
    }
    nextGreater_ = text_.indexOf(QLatin1Char('>'), from);
    // A ">" at or beyond end_ counts as none.
    if (nextGreater_ >= end_) {
        nextGreater_ = -1;
    }
    return nextGreater_;
}

HtmlToken HtmlTokenizer::Next() {
    HtmlToken token;
    QString run;
    while (pos_ < end_) {
        int lt = text_.indexOf(QLatin1Char('<'), pos_);
        if (lt < 0 || lt >= end_) {
            run += QStringView(text_).mid(pos_, end_ - pos_);
            pos_ = end_;
            break;
        }
        run += QStringView(text_).mid(pos_, lt - pos_);
        if (lt + 1 >= end_) {
            run += QLatin1Char('<');
            pos_ = end_;
            break;
        }
        if (text_.at(lt + 1) == QLatin1Char('<')) {
            run += QLatin1Char('<');
            pos_ = lt + 2;
            continue;
        }
        const int gt = FindGreater(lt + 1);
        if (gt < 0) {
            pos_ = lt + 1;  // the "<" is dropped
            continue;
        }
        if (!run.isEmpty()) {
            // The same "<" is found again on the next call, and FindGreater answers from its
            // cache.
            pos_ = lt;  // deliver the run first, the tag on the next call
            break;
        }
        QString tag = text_.mid(lt + 1, gt - lt - 1);
        pos_ = gt + 1;
        int split = 0;
        // The name stops at a space or "=": "<font=3>" gives name "font" and attributes "=3", and
        // "</b>" gives the closing name "b".
        while (split < tag.size() && tag.at(split) != QLatin1Char(' ') &&
               tag.at(split) != QLatin1Char('=')) {
            ++split;
        }
        token.kind = HtmlToken::Tag;
        token.name = tag.left(split);
        int attrStart = split;
        while (attrStart < tag.size() && tag.at(attrStart) == QLatin1Char(' ')) {
            ++attrStart;
        }
        token.attributes = tag.mid(attrStart);
        if (token.name.startsWith(QLatin1Char('/'))) {
            token.closing = true;
            token.name.remove(0, 1);
        }
        return token;
    }
    // With no run left, the token stays End, which tells the caller the range is used up.
    if (!run.isEmpty()) {
        token.kind = HtmlToken::Text;
        token.text = run;
    }
    return token;
}

std::vector<HtmlAttribute> ReadAttributes(const QString& text) {
    std::vector<HtmlAttribute> attributes;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        QString name = ScanName(text, i, QLatin1Char('='));
        if (name.isEmpty()) {
            break;
        }
        while (i < n && text.at(i) == QLatin1Char(' ')) {
            ++i;
        }
        QString value;
        if (i < n && text.at(i) == QLatin1Char('=')) {
            // Spaces and further "=" signs are skipped, so "a = =b" reads as ("a", "b").
            while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('='))) {
                ++i;
            }
            if (i < n && (text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('\''))) {
                const QChar quote = text.at(i);
                const int valueStart = ++i;
                while (i < n && text.at(i) != quote) {
                    ++i;
                }
                value = text.mid(valueStart, i - valueStart);
                // An unclosed quote takes the rest of the text; a closing quote is consumed.
                if (i < n) {
                    ++i;
                }
            } else {
                const int valueStart = i;
                while (i < n && text.at(i) != QLatin1Char(' ')) {
                    ++i;
                }
                value = text.mid(valueStart, i - valueStart);
            }
        }
        // Names keep their case, and duplicates are all kept in order.
        attributes.emplace_back(std::move(name), std::move(value));
    }
    return attributes;
}

}  // namespace qff
