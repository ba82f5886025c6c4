// Text blocks of CPPHtmlDrawer: tokens, lines, wrapping, tabs and rules.
#include <QPainter>
#include <algorithm>

#include "htmlbox/CPPHtmlDrawer.h"
#include "htmlbox/HtmlTagTable.h"
#include "htmlbox/HtmlTokenizer.h"
#include "htmlbox/VerticalOffset.h"
#include "htmlbox/WordWrap.h"

namespace qff {

namespace {

constexpr int kMaxCount = 1000;  // largest <br=n> or <t=n> count

// The count of <br=n> and <t=n>: the attribute text without its first character.
int TagCount(const QString& attributes) {
    // Drops the first character of the attribute text. An empty or non-digit count means 1.
    // Otherwise the count is clamped to 0..kMaxCount, so "=0" gives no line advance and "=5000"
    // gives 1000.
    const QString digits = attributes.mid(1);
    if (digits.isEmpty() || !digits.at(0).isDigit()) {
        return 1;
    }
    return std::clamp(ParseInteger(digits), 0, kMaxCount);
}

// Transform 1 makes the run upper case and 2 makes it lower case. Transform 3 lower-cases the run
// and then capitalises an ASCII letter at the start or after a space, so "hELLO wORLD" becomes
// "Hello World". Any other value leaves the run unchanged.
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
    // The block's geometry is stored in run_, where StartLine, wrapping and rules read it.
    run_->blockLeft = rect.left();
    run_->blockWidth = std::max(0, rect.width());
    // A wrap width of 0 turns wrapping off: HandleTextRun only splits runs when the width is
    // positive, and here it is positive only when maxWidth_ is too.
    run_->wrapWidth = maxWidth_ > 0 && wrapWidth > 0 ? wrapWidth : 0;
    run_->y = rect.top();
    run_->measuredWidth = 0;
    // Marks where this block's lines start in lines_, so the percentage pass below looks only at
    // lines that this block measured.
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
    const bool mayStop = run_->topLevel;
    for (HtmlToken token = tokenizer.Next(); token.kind != HtmlToken::End;
         token = tokenizer.Next()) {
        if (mayStop && run_->y > run_->visibleBottom) {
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
    // A last line that never ended is closed here, unjustified.
    if (run_->lineHasContent) {
        EndLine(false, 1);
    }

    int width = run_->measuredWidth;
    if (run_->measuring) {
        for (size_t i = firstLine; i < lines_.size(); ++i) {
            // A line holding percentage rules grows by that share of the block's widest line,
            // capped at kMaxLength. For example, a line of width 10 with 50 percent in a 200-wide
            // block needs 110.
            if (lines_[i].percent > 0) {
                const long long grown =
                    lines_[i].width +
                    static_cast<long long>(lines_[i].percent) * run_->measuredWidth / 100;
                width = std::max<long long>(width, std::min<long long>(grown, kMaxLength));
            }
        }
    }
    // The height is how far the layout advanced from the rectangle's top.
    return QSize(width, AddExtent(run_->y, -static_cast<long long>(rect.top())));
}

// Tags missing from the tag table are ignored. Tags without a group do a one-off action and do not
// check whether they are closing. Grouped tags open or close a style, after which the group marker
// is cleared from the live style and the font is rebuilt.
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
    run_->style.tagName.clear();
    CreateFont();
}

void CPPHtmlDrawer::HandleTextRun(QString run) {
    // The transform is applied before wrapping, so widths are measured on the text that is shown.
    const QString text = Transformed(run, run_->style.textTransform);
    QStringView rest(text);
    while (!rest.isEmpty()) {
        if (run_->topLevel && run_->y > run_->visibleBottom) {
            return;  // the rest of the run is below what can be seen
        }
        const int size = static_cast<int>(rest.size());
        // Without wrapping, the whole rest of the run is one piece and nothing is left over.
        WrapSplit split{size, size};
        if (run_->wrapWidth > 0) {
            // The space left on the line can be negative once the line is already too full; it is
            // clamped only for the hint.
            const int space = run_->wrapWidth - run_->lineUsed;
            const auto widthOf = [this, rest](int n) {
                return run_->metrics.horizontalAdvance(rest.left(n).toString());
            };
            // Estimates how many characters fit, doubled, plus 8. For example, 100 pixels of space
            // with an average character width of 5 gives a hint of 48.
            const int hint =
                std::max(0, space) / std::max(1, run_->metrics.averageCharWidth()) * 2 + 8;
            split = WrapRun(rest, space, !run_->lineHasContent, widthOf, hint);
        }
        if (split.pieceLength > 0) {
            LayoutPiece(rest.left(split.pieceLength).toString(), split.restStart < size);
        }
        rest = rest.mid(split.restStart);
        if (!rest.isEmpty()) {
            // A line broken by wrapping ends with justify set. Lines ended by <br> or by the end
            // of the block are never justified.
            EndLine(true, 1);
        }
    }
}

// lineUsed adds up layout widths, not justified drawn widths. Wrapping and tab stops measure from
// it.
void CPPHtmlDrawer::MarkLineContent(int width) {
    run_->lineUsed = AddExtent(run_->lineUsed, width);
    run_->lineHasContent = true;
}

void CPPHtmlDrawer::LayoutPiece(const QString& piece, bool lastOnLine) {
    const int width = run_->metrics.horizontalAdvance(piece);
    const int ascent = run_->metrics.ascent();
    const int fontHeight = run_->metrics.height();
    // The measure pass only records the line: its width, alignment and space count, the largest
    // descent, and the largest ascent in height. EndLine adds the descent to height later.
    if (run_->measuring) {
        run_->line.width = AddExtent(run_->line.width, width);
        run_->line.align = run_->style.textAlign;
        run_->line.spaceCount += static_cast<int>(piece.count(QLatin1Char(' ')));
        run_->line.descent = std::max(run_->line.descent, fontHeight - ascent);
        run_->line.height = std::max(run_->line.height, ascent);
        MarkLineContent(width);
        return;
    }

    QString shown = piece;
    // Trailing spaces at a wrap point are not drawn, but the cursor still advances by the
    // untrimmed width below.
    if (lastOnLine) {
        while (shown.endsWith(QLatin1Char(' '))) {
            shown.chop(1);
        }
    }
    const int top = run_->y + VerticalOffset(run_->style.verticalAlign, run_->line.height,
                                             fontHeight, ascent, run_->line.descent);

    // Split at spaces when the line is justified, each space taking its share of the gap.
    std::vector<TextSegment> segments;
    int drawnWidth = 0;
    if (run_->justifySpaces > 0 && shown.contains(QLatin1Char(' '))) {
        int start = 0;
        for (int i = 0; i < shown.size(); ++i) {
            if (shown.at(i) == QLatin1Char(' ') && run_->justifySpaces > 0) {
                // Each space takes an equal share of what remains. For example, 10 extra pixels
                // over 3 spaces give 3, then 7/2 = 3, then 4.
                const int share = run_->justifyExtra / run_->justifySpaces;
                run_->justifyExtra -= share;
                --run_->justifySpaces;
                const QString segment = shown.mid(start, i - start + 1);
                const int advance = run_->metrics.horizontalAdvance(segment) + share;
                segments.emplace_back(segment, advance);
                drawnWidth += advance;
                start = i + 1;
            }
        }
        const QString tail = shown.mid(start);
        const int advance = run_->metrics.horizontalAdvance(tail);
        segments.emplace_back(tail, advance);
        drawnWidth += advance;
    } else {
        drawnWidth = run_->metrics.horizontalAdvance(shown);
        segments.emplace_back(shown, drawnWidth);
    }

    painter_.PaintText(run_->dc, run_->style, run_->x, top, ascent, fontHeight, segments,
                       drawnWidth);
    if (run_->style.linkKind != 0) {
        // Each drawn piece of a link gets its own clickable rectangle, tagged with the current
        // link counter.
        links_.push_back(LinkArea{QRect(run_->x, top, drawnWidth, fontHeight), run_->style.linkKind,
                                  run_->linkCounter, run_->style.linkTarget});
    }
    run_->x = AddExtent(run_->x, std::max(drawnWidth, width));
    MarkLineContent(width);
}

// The measure pass starts an empty line with the current alignment. The draw pass instead replays
// the line recorded at lineIndex, so both passes must produce the same lines in the same order. If
// the draw pass runs past the recorded lines, it gets an empty line.
void CPPHtmlDrawer::StartLine() {
    run_->lineHasContent = false;
    run_->lineUsed = 0;
    run_->x = run_->blockLeft;
    run_->justifyExtra = 0;
    run_->justifySpaces = 0;
    if (run_->measuring) {
        run_->line = LineInfo{};
        run_->line.align = run_->style.textAlign;
        return;
    }
    run_->line =
        run_->lineIndex < static_cast<int>(lines_.size()) ? lines_[run_->lineIndex] : LineInfo{};
    // Percentage rules count as that share of the block width. For example, a line of width 20
    // with 50 percent in a 400-wide block is 220 wide.
    const int lineWidth =
        AddExtent(run_->line.width, MulDiv(run_->line.percent, run_->blockWidth, 100));
    const int free = std::max(0, run_->blockWidth - lineWidth);
    if (run_->line.align == TextAlign::Center) {
        run_->x += free / 2;
    } else if (run_->line.align == TextAlign::Right) {
        run_->x += free;
    } else if (run_->line.align == TextAlign::Justify && run_->line.justify) {
        run_->justifyExtra = free;
        run_->justifySpaces = run_->line.spaceCount;
    }
}

void CPPHtmlDrawer::EndLine(bool justify, int count) {
    if (run_->measuring) {
        // A line with no content still takes one font height.
        if (run_->line.height == 0) {
            run_->line.height = run_->metrics.height();
        }
        run_->line.height += run_->line.descent;
        run_->line.justify = justify;
        run_->measuredWidth = std::max(run_->measuredWidth, run_->line.width);
        lines_.push_back(run_->line);
        // <br=n> advances n line heights, so <br=3> moves down three lines.
        run_->y = AddExtent(run_->y, static_cast<long long>(count) * run_->line.height);
    } else {
        // The draw pass uses the height recorded while measuring, or the font height if none was
        // recorded.
        const int height = run_->line.height > 0 ? run_->line.height : run_->metrics.height();
        run_->y = AddExtent(run_->y, static_cast<long long>(count) * height);
        ++run_->lineIndex;
    }
    StartLine();
}

void CPPHtmlDrawer::AdvanceTab(int count) {
    // With a tab width of 0 or less, tabs do nothing.
    if (tabWidth_ <= 0) {
        return;
    }
    const long long from = run_->lineUsed;
    long long to = from;
    // When the line is not on a tab stop, the first tab moves to the next stop. For example, with
    // stops every 40 pixels, from 50 with a count of 2 the tabs reach 80 and then 120, an advance
    // of 70. From 80 the same count reaches 160.
    if (from % tabWidth_ != 0) {
        to = (from / tabWidth_ + 1) * tabWidth_;
        count = std::max(0, count - 1);
    }
    to += static_cast<long long>(count) * tabWidth_;
    const int advance = static_cast<int>(std::min<long long>(to - from, kMaxLength));
    if (run_->measuring) {
        // Only the measure pass adds to the line width; the draw pass replays the width it
        // recorded.
        run_->line.width = AddExtent(run_->line.width, advance);
    }
    run_->x = AddExtent(run_->x, advance);
    MarkLineContent(advance);
}

void CPPHtmlDrawer::LayoutRule(const QString& attributes) {
    // The hr rule is applied only to pick up its colour and length context. The saved style is
    // restored afterwards so the rule does not affect the text that follows.
    const TextStyle saved = run_->style;
    ApplyRule(QStringLiteral("hr"));
    // Without a width attribute, the rule spans 100 percent of the block.
    int percent = 100;
    bool isPercent = true;
    int length = 0;
    int size = 1;
    ColorRef colour = run_->style.textColour;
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
            // The thickness is capped at 1000 pixels.
            size = std::min(ParseLength(value, size, context), 1000);
        } else if (name == QLatin1String("color")) {
            SetColour(colour, value);
        }
    }
    run_->style = saved;

    // A percentage rule counts as 1 pixel while measuring. Its real share is added through
    // line.percent, which StartLine and LayoutTextBlock convert using the block width.
    const int layoutWidth = isPercent ? 1 : length;
    if (run_->measuring) {
        if (isPercent) {
            run_->line.percent = std::min(run_->line.percent + percent, kMaxLength);
        }
        run_->line.width = AddExtent(run_->line.width, layoutWidth);
        // The line is made at least 8 pixels taller than the rule.
        run_->line.height = std::max(run_->line.height, size + 8);
        run_->line.align = run_->style.textAlign;
    } else {
        // For example, 50 percent of a 400-wide block draws a 200-pixel rule, centred on the
        // middle of the line's height.
        const int width = isPercent ? MulDiv(percent, run_->blockWidth, 100) : length;
        if (size > 0 && width > 0) {
            const int middle = run_->y + run_->line.height / 2;
            painter_.PaintRule(run_->dc, QRect(run_->x, middle - size / 2, width, size), colour);
        }
        run_->x = AddExtent(run_->x, width);
    }
    MarkLineContent(layoutWidth);
}

}  // namespace qff
