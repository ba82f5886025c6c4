// Text blocks of CPPHtmlDrawer: tokens, lines, wrapping, tabs and rules.
#include <QPainter>
#include <algorithm>

#include "htmlbox/CPPHtmlDrawer.h"
#include "htmlbox/HtmlTagTable.h"
#include "htmlbox/HtmlTokenizer.h"
#include "htmlbox/WordWrap.h"

namespace qff {

namespace {

constexpr int kMaxCount = 1000;  // largest <br=n> or <t=n> count

// The count of <br=n> and <t=n>: the attribute text without its first character.
int TagCount(const QString& attributes) {
    const QString digits = attributes.mid(1);
    if (digits.isEmpty() || !digits.at(0).isDigit()) {
        return 1;
    }
    return std::clamp(ParseInteger(digits), 0, kMaxCount);
}

QString Transformed(const QString& run, int transform) {
    switch (transform) {
        case 1:
            return run.toUpper();
        case 2:
            return run.toLower();
        case 3: {
            QString result = run.toLower();
            for (int i = 0; i < result.size(); ++i) {
                const QChar c = result.at(i);
                if (c >= QLatin1Char('a') && c <= QLatin1Char('z') &&
                    (i == 0 || result.at(i - 1) == QLatin1Char(' '))) {
                    result[i] = c.toUpper();
                }
            }
            return result;
        }
        default:
            return run;
    }
}

}  // namespace

QSize CPPHtmlDrawer::LayoutTextBlock(const QString& text, int from, int to, const QRect& rect,
                                     int wrapWidth) {
    blockLeft_ = rect.left();
    blockWidth_ = std::max(0, rect.width());
    wrapWidth_ = maxWidth_ > 0 && wrapWidth > 0 ? wrapWidth : 0;
    y_ = rect.top();
    measuredWidth_ = 0;
    const size_t firstLine = lines_.size();
    StartLine();

    // The block is laid out as "<body>" text "</body>".
    HtmlToken body;
    body.kind = HtmlToken::Tag;
    body.name = QStringLiteral("body");
    HandleTag(body);
    HtmlTokenizer tokenizer(text, from, to);
    // Only the document's own blocks may stop early: lines of a table cell are followed by
    // the cells beside it, which need the replay to go on.
    const bool mayStop = !measuring_ && topLevel_;
    for (HtmlToken token = tokenizer.Next(); token.kind != HtmlToken::End;
         token = tokenizer.Next()) {
        if (mayStop && y_ > visibleBottom_) {
            break;
        }
        if (token.kind == HtmlToken::Text) {
            HandleTextRun(token.text);
        } else {
            HandleTag(token);
        }
    }
    body.closing = true;
    HandleTag(body);
    if (lineHasContent_) {
        EndLine(false, 1);
    }

    int width = measuredWidth_;
    if (measuring_) {
        for (size_t i = firstLine; i < lines_.size(); ++i) {
            if (lines_[i].percent > 0) {
                const long long grown =
                    lines_[i].width +
                    static_cast<long long>(lines_[i].percent) * measuredWidth_ / 100;
                width = std::max<long long>(width, std::min<long long>(grown, kMaxLength));
            }
        }
    }
    return QSize(width, AddExtent(y_, -static_cast<long long>(rect.top())));
}

void CPPHtmlDrawer::HandleTag(const HtmlToken& token) {
    const auto& table = HtmlTagTable();
    const auto it = table.find(token.name);
    if (it == table.end()) {
        return;
    }
    const HtmlTag& tag = it->second;
    if (tag.groupName.isEmpty()) {
        switch (tag.id) {
            case TAG_BR:
                EndLine(false, TagCount(token.attributes));
                break;
            case TAG_TAB:
                AdvanceTab(TagCount(token.attributes));
                break;
            case TAG_HR:
                LayoutRule(token.attributes);
                break;
            case TAG_BMP:
            case TAG_ICON:
            case TAG_ILST:
                LayoutImageTag(tag.id, token.attributes);
                break;
            case TAG_STRING:
                LayoutStringTag(token.attributes);
                break;
            default:
                break;
        }
        return;
    }
    if (token.closing) {
        CloseStyleTag(tag.groupName);
    } else {
        OpenStyleTag(tag.groupName, tag.id, token.name, token.attributes);
    }
    style_.tagName.clear();
    CreateFont();
}

void CPPHtmlDrawer::HandleTextRun(QString run) {
    const QString text = Transformed(run, style_.textTransform);
    QStringView rest(text);
    while (!rest.isEmpty()) {
        if (!measuring_ && topLevel_ && y_ > visibleBottom_) {
            return;  // the rest of the run is below what can be seen
        }
        const int size = static_cast<int>(rest.size());
        WrapSplit split{size, size};
        if (wrapWidth_ > 0) {
            const int space = wrapWidth_ - lineUsed_;
            const auto widthOf = [this, rest](int n) {
                return metrics_.horizontalAdvance(rest.left(n).toString());
            };
            const int hint = std::max(0, space) / std::max(1, metrics_.averageCharWidth()) * 2 + 8;
            split = WrapRun(rest, space, !lineHasContent_, widthOf, hint);
        }
        if (split.pieceLength > 0) {
            LayoutPiece(rest.left(split.pieceLength).toString(), split.restStart < size);
        }
        rest = rest.mid(split.restStart);
        if (!rest.isEmpty()) {
            EndLine(true, 1);
        }
    }
}

void CPPHtmlDrawer::MarkLineContent(int width) {
    lineUsed_ = AddExtent(lineUsed_, width);
    lineHasContent_ = true;
}

void CPPHtmlDrawer::LayoutPiece(const QString& piece, bool lastOnLine) {
    const int width = metrics_.horizontalAdvance(piece);
    const int ascent = metrics_.ascent();
    const int fontHeight = metrics_.height();
    if (measuring_) {
        line_.width = AddExtent(line_.width, width);
        line_.align = style_.textAlign;
        line_.spaceCount += static_cast<int>(piece.count(QLatin1Char(' ')));
        line_.descent = std::max(line_.descent, fontHeight - ascent);
        line_.height = std::max(line_.height, ascent);
        MarkLineContent(width);
        return;
    }

    QString shown = piece;
    if (lastOnLine) {
        while (shown.endsWith(QLatin1Char(' '))) {
            shown.chop(1);
        }
    }
    int top = y_;
    switch (style_.verticalAlign) {
        case 1:
            top = y_ + (line_.height - fontHeight) / 2;
            break;
        case 2:
            top = y_ + line_.height - ascent;
            break;
        case 3:
            top = y_ + line_.height - ascent - line_.descent;
            break;
        default:
            break;
    }

    // Split at spaces when the line is justified, each space taking its share of the gap.
    std::vector<std::pair<QString, int>> segments;
    int drawnWidth = 0;
    if (justifySpaces_ > 0 && shown.contains(QLatin1Char(' '))) {
        int start = 0;
        for (int i = 0; i < shown.size(); ++i) {
            if (shown.at(i) == QLatin1Char(' ') && justifySpaces_ > 0) {
                const int share = justifyExtra_ / justifySpaces_;
                justifyExtra_ -= share;
                --justifySpaces_;
                const QString segment = shown.mid(start, i - start + 1);
                const int advance = metrics_.horizontalAdvance(segment) + share;
                segments.emplace_back(segment, advance);
                drawnWidth += advance;
                start = i + 1;
            }
        }
        const QString tail = shown.mid(start);
        const int advance = metrics_.horizontalAdvance(tail);
        segments.emplace_back(tail, advance);
        drawnWidth += advance;
    } else {
        drawnWidth = metrics_.horizontalAdvance(shown);
        segments.emplace_back(shown, drawnWidth);
    }

    if (style_.backMode == TextStyle::kBackOpaque) {
        dc_->fillRect(QRect(x_, top, drawnWidth, fontHeight), ToQColor(style_.backColour));
    }
    dc_->setPen(ToQColor(style_.textColour));
    int x = x_;
    for (const auto& [segment, advance] : segments) {
        dc_->drawText(QPoint(x, top + ascent), segment);
        x += advance;
    }
    if (style_.overline && drawnWidth > 0) {
        const int thickness = style_.fontWeight >= 700 ? 2 : 1;
        dc_->fillRect(QRect(x_, top, drawnWidth, thickness), ToQColor(style_.textColour));
    }
    if (style_.linkKind != 0) {
        links_.push_back(LinkArea{QRect(x_, top, drawnWidth, fontHeight), style_.linkKind,
                                  linkCounter_, style_.linkTarget});
    }
    x_ = AddExtent(x_, std::max(drawnWidth, width));
    MarkLineContent(width);
}

void CPPHtmlDrawer::StartLine() {
    lineHasContent_ = false;
    lineUsed_ = 0;
    x_ = blockLeft_;
    justifyExtra_ = 0;
    justifySpaces_ = 0;
    if (measuring_) {
        line_ = LineInfo{};
        line_.align = style_.textAlign;
        return;
    }
    line_ = lineIndex_ < static_cast<int>(lines_.size()) ? lines_[lineIndex_] : LineInfo{};
    const int lineWidth = AddExtent(line_.width, MulDiv(line_.percent, blockWidth_, 100));
    const int free = std::max(0, blockWidth_ - lineWidth);
    if (line_.align == 1) {
        x_ += free / 2;
    } else if (line_.align == 2) {
        x_ += free;
    } else if (line_.align == 3 && line_.justify) {
        justifyExtra_ = free;
        justifySpaces_ = line_.spaceCount;
    }
}

void CPPHtmlDrawer::EndLine(bool justify, int count) {
    if (measuring_) {
        if (line_.height == 0) {
            line_.height = metrics_.height();
        }
        line_.height += line_.descent;
        line_.justify = justify;
        measuredWidth_ = std::max(measuredWidth_, line_.width);
        lines_.push_back(line_);
        y_ = AddExtent(y_, static_cast<long long>(count) * line_.height);
    } else {
        const int height = line_.height > 0 ? line_.height : metrics_.height();
        y_ = AddExtent(y_, static_cast<long long>(count) * height);
        ++lineIndex_;
    }
    StartLine();
}

void CPPHtmlDrawer::AdvanceTab(int count) {
    if (tabWidth_ <= 0) {
        return;
    }
    const long long from = lineUsed_;
    long long to = from;
    if (from % tabWidth_ != 0) {
        to = (from / tabWidth_ + 1) * tabWidth_;
        count = std::max(0, count - 1);
    }
    to += static_cast<long long>(count) * tabWidth_;
    const int advance = static_cast<int>(std::min<long long>(to - from, kMaxLength));
    if (measuring_) {
        line_.width = AddExtent(line_.width, advance);
    }
    x_ = AddExtent(x_, advance);
    MarkLineContent(advance);
}

void CPPHtmlDrawer::LayoutRule(const QString& attributes) {
    const TextStyle saved = style_;
    ApplyRule(QStringLiteral("hr"));
    int percent = 100;
    bool isPercent = true;
    int length = 0;
    int size = 1;
    ColorRef colour = style_.textColour;
    const LengthContext context = CurrentLengthContext();
    for (const auto& [name, value] : ReadAttributes(attributes)) {
        if (name == QLatin1String("width")) {
            if (value.endsWith(QLatin1Char('%'))) {
                isPercent = true;
                percent = std::clamp(ParseInteger(value.left(value.size() - 1)), 0, kMaxLength);
            } else {
                isPercent = false;
                length = ParseLength(value, 0, context);
            }
        } else if (name == QLatin1String("size")) {
            size = std::min(ParseLength(value, size, context), 1000);
        } else if (name == QLatin1String("color")) {
            SetColour(colour, value);
        }
    }
    style_ = saved;

    const int layoutWidth = isPercent ? 1 : length;
    if (measuring_) {
        if (isPercent) {
            line_.percent = std::min(line_.percent + percent, kMaxLength);
        }
        line_.width = AddExtent(line_.width, layoutWidth);
        line_.height = std::max(line_.height, size + 8);
        line_.align = style_.textAlign;
    } else {
        const int width = isPercent ? MulDiv(percent, blockWidth_, 100) : length;
        if (size > 0 && width > 0) {
            const int middle = y_ + line_.height / 2;
            dc_->fillRect(QRect(x_, middle - size / 2, width, size), ToQColor(colour));
        }
        x_ = AddExtent(x_, width);
    }
    MarkLineContent(layoutWidth);
}

}  // namespace qff
