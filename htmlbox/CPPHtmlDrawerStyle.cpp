// Styles of CPPHtmlDrawer: style tags, style-sheet rules, tag attributes and fonts.
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>

#include "htmlbox/CPPHtmlDrawer.h"
#include "htmlbox/FontCellHeight.h"
#include "htmlbox/HtmlTagTable.h"
#include "htmlbox/HtmlTokenizer.h"

namespace qff {

namespace {

// Index of `value` in `names`, or -1.
int IndexOf(const QString& value, std::initializer_list<const char*> names) {
    // The lists given in ApplyDeclaration start with "", so an empty value matches position 0 of
    // the parallel tables there.
    int i = 0;
    for (const char* name : names) {
        if (value == QLatin1String(name)) {
            return i;
        }
        ++i;
    }
    return -1;
}

}  // namespace

// This may only run while a pass is in progress, since it reads run_.
LengthContext CPPHtmlDrawer::CurrentLengthContext() const {
    LengthContext context;
    context.fontHeight = run_->metrics.height();
    context.xHeight = run_->metrics.height();  // the extent height of the text "x"
    context.dpiY = run_->dpiY;
    return context;
}

// While the drawer is disabled the value is ignored and the disabled colour is stored instead.
void CPPHtmlDrawer::SetColour(ColorRef& field, const QString& value) {
    if (!enabled_) {
        field = disabledColour_;
        return;
    }
    ParseColour(value, colourNames_, field);
}

void CPPHtmlDrawer::OpenStyleTag(const QString& group, int id, const QString& name,
                                 const QString& attributes) {
    // At the limit the tag is ignored entirely; its closing tag then finds a saved style of some
    // other group, or the same group opened further out, as the innermost match.
    if (static_cast<int>(run_->styleStack.size()) >= kMaxStyleDepth) {
        return;  // too deep: the tag has no effect and its closing tag finds no match
    }
    // The group is set before the push so that the saved copy carries the name of the group that
    // opened it; CloseStyleTag compares against this name.
    run_->style.tagName = group;
    run_->styleStack.push_back(run_->style);
    switch (id) {
        case TAG_BOLD:
            // Each nested bold doubles the weight, capped at 900: 400 becomes 800, and a second
            // level becomes 900.
            run_->style.fontWeight = std::min(run_->style.fontWeight * 2, 900);
            break;
        case TAG_ITALIC:
            // These toggle, so a nested <i><i> turns italic off again.
            run_->style.italic = !run_->style.italic;
            break;
        case TAG_UNDERLINE:
            run_->style.underline = !run_->style.underline;
            break;
        case TAG_STRIKEOUT:
            run_->style.strikeout = !run_->style.strikeout;
            break;
        case TAG_FONT:
            ApplyFontAttributes(attributes);
            break;
        case TAG_LEFT:
        case TAG_CENTER:
        case TAG_RIGHT:
        case TAG_JUSTIFY:
            // The alignment is mapped by its offset from TAG_LEFT, so these four tag ids must stay
            // consecutive and in TextAlign's order.
            run_->style.textAlign = static_cast<TextAlign>(id - TAG_LEFT);
            break;
        case TAG_BASELINE:
            run_->style.verticalAlign = VerticalAlign::Baseline;
            break;
        case TAG_TOP:
            run_->style.verticalAlign = VerticalAlign::Top;
            break;
        case TAG_VCENTER:
            run_->style.verticalAlign = VerticalAlign::Middle;
            break;
        case TAG_BOTTOM:
            run_->style.verticalAlign = VerticalAlign::Bottom;
            break;
        case TAG_STYLE_RULE:
            ApplyRule(name);
            break;
        case TAG_SPAN:
            // Each class attribute applies the rule ".name"; several class attributes apply in
            // order.
            for (const auto& [attribute, value] : ReadAttributes(attributes)) {
                if (attribute == QLatin1String("class")) {
                    ApplyRule(QLatin1Char('.') + value);
                }
            }
            break;
        case TAG_LINK:
            ApplyLinkAttributes(attributes);
            break;
        default:
            break;
    }
}

// Only the innermost saved style is checked. If it belongs to another group, the closing tag
// changes nothing but the current style's tag name.
void CPPHtmlDrawer::CloseStyleTag(const QString& group) {
    run_->style.tagName = group;
    if (!run_->styleStack.empty() && run_->styleStack.back().tagName == group) {
        run_->style = std::move(run_->styleStack.back());
        run_->styleStack.pop_back();
    }
}

void CPPHtmlDrawer::ApplyFontAttributes(const QString& attributes) {
    // The length context is taken once, before any attribute is applied, so relative sizes refer
    // to the font in effect when the tag opened.
    const LengthContext context = CurrentLengthContext();
    for (const auto& [name, value] : ReadAttributes(attributes)) {
        if (name == QLatin1String("face")) {
            if (!value.isEmpty()) {
                run_->style.fontFace = value;
            }
        } else if (name == QLatin1String("size")) {
            run_->style.fontSize = ParseLength(value, run_->style.fontSize, context, true);
        } else if (name == QLatin1String("color")) {
            SetColour(run_->style.textColour, value);
        } else if (name == QLatin1String("weight")) {
            ApplyDeclaration(QStringLiteral("font-weight"), value.toLower());
        } else if (name == QLatin1String("bkgnd")) {
            // While the drawer is disabled, every bkgnd value gives a transparent background.
            if (!enabled_ || value == QLatin1String("transparent")) {
                run_->style.backMode = TextStyle::kBackTransparent;
            } else {
                run_->style.backMode = TextStyle::kBackOpaque;
                ParseColour(value, colourNames_, run_->style.backColour);
            }
        } else if (name == QLatin1String("style")) {
            // A '-' or '+' applies to the next letter only, and every other character resets the
            // flag to on. For example, "b-iu" sets bold, clears italic and sets underline.
            bool on = true;
            for (const QChar c : value) {
                switch (c.unicode()) {
                    case '-':
                        on = false;
                        continue;
                    case '+':
                        on = true;
                        continue;
                    case 'b':
                        run_->style.fontWeight = on ? 700 : 400;
                        break;
                    case 'i':
                        run_->style.italic = on;
                        break;
                    case 'o':
                        run_->style.overline = on;
                        break;
                    case 's':
                        run_->style.strikeout = on;
                        break;
                    case 'u':
                        run_->style.underline = on;
                        break;
                    default:
                        break;
                }
                on = true;
            }
        }
    }
}

// A link with neither href nor msg still counts as a "msg" link, but with an empty target. When
// both are given, the last one in the markup wins.
void CPPHtmlDrawer::ApplyLinkAttributes(const QString& attributes) {
    run_->style.linkKind = 2;
    run_->style.linkTarget.clear();
    for (const auto& [name, value] : ReadAttributes(attributes)) {
        if (name == QLatin1String("href")) {
            run_->style.linkKind = 1;
            run_->style.linkTarget = value;
        } else if (name == QLatin1String("msg")) {
            run_->style.linkKind = 2;
            run_->style.linkTarget = value;
        }
    }
    // Each link opened increases the counter in both passes, so a link's counter matches the index
    // the hover state is kept in; only the hovered link gets the "a:hover" rule.
    ++run_->linkCounter;
    ApplyRule(run_->linkCounter == hoverLink_ ? QStringLiteral("a:hover")
                                              : QStringLiteral("a:link"));
}

// An unknown selector changes nothing. Declarations apply in their written order, so later ones
// override earlier ones.
void CPPHtmlDrawer::ApplyRule(const QString& selector) {
    const QString* declarations = styleSheet_.Find(selector);
    if (declarations == nullptr) {
        return;
    }
    for (const auto& [name, value] : ReadDeclarations(*declarations)) {
        ApplyDeclaration(name, value);
    }
}

// Unknown property names and unknown keyword values are ignored, and the style keeps its previous
// value.
void CPPHtmlDrawer::ApplyDeclaration(const QString& name, const QString& value) {
    TextStyle& s = run_->style;
    if (name == QLatin1String("font-size")) {
        s.fontSize = ParseLength(value, s.fontSize, CurrentLengthContext(), true);
    } else if (name == QLatin1String("font-family")) {
        if (!value.isEmpty()) {
            s.fontFace = value;
        }
    } else if (name == QLatin1String("font-style")) {
        if (value.isEmpty() || value == QLatin1String("normal")) {
            s.italic = false;
        } else if (value == QLatin1String("italic") || value == QLatin1String("oblique")) {
            s.italic = true;
        }
    } else if (name == QLatin1String("font-weight")) {
        // "bolder" and "lighter" are fixed weights (900 and 100), not relative ones. A value
        // starting with a digit is clamped to 1..1000, and anything else is ignored.
        const int known = IndexOf(value, {"", "normal", "bold", "bolder", "lighter"});
        static constexpr int kWeights[] = {400, 400, 700, 900, 100};
        if (known >= 0) {
            s.fontWeight = kWeights[known];
        } else if (!value.isEmpty() && value.at(0).isDigit()) {
            s.fontWeight = std::clamp(ParseInteger(value), 1, 1000);
        }
    } else if (name == QLatin1String("text-align")) {
        const int known = IndexOf(value, {"", "left", "center", "right", "justify"});
        if (known >= 0) {
            // An empty value maps to the same alignment as "left", because position 0 and position
            // 1 both become 0.
            s.textAlign = static_cast<TextAlign>(std::max(0, known - 1));
        }
    } else if (name == QLatin1String("text-transform")) {
        const int known = IndexOf(value, {"", "none", "uppercase", "lowercase", "capitalize"});
        if (known >= 0) {
            s.textTransform = std::max(0, known - 1);
        }
    } else if (name == QLatin1String("color")) {
        SetColour(s.textColour, value);
    } else if (name == QLatin1String("background-color")) {
        if (!enabled_ || value == QLatin1String("transparent")) {
            s.backMode = TextStyle::kBackTransparent;
        } else {
            s.backMode = TextStyle::kBackOpaque;
            ParseColour(value, colourNames_, s.backColour);
        }
    } else if (name == QLatin1String("text-decoration")) {
        // Words are split on spaces and commas. A "none" clears only the lines named before it, so
        // "underline none overline" leaves just the overline.
        const QStringList words =
            value.split(QRegularExpression(QStringLiteral("[ ,]")), Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            s.underline = s.strikeout = s.overline = false;
        }
        for (const QString& word : words) {
            if (word == QLatin1String("none")) {
                s.underline = s.strikeout = s.overline = false;
            } else if (word == QLatin1String("underline")) {
                s.underline = true;
            } else if (word == QLatin1String("line-through")) {
                s.strikeout = true;
            } else if (word == QLatin1String("overline")) {
                s.overline = true;
            }
        }
    } else if (name == QLatin1String("vertical-align")) {
        const int known = IndexOf(value, {"", "baseline", "middle", "vcenter", "top", "bottom"});
        using enum VerticalAlign;
        static constexpr VerticalAlign kAligns[] = {Baseline, Baseline, Middle,
                                                    Middle,   Top,      Bottom};
        if (known >= 0) {
            s.verticalAlign = kAligns[known];
        }
    } else if (name == QLatin1String("border-color")) {
        SetColour(s.borderLightColour, value);
        SetColour(s.borderDarkColour, value);
    } else if (name == QLatin1String("border-width") || name == QLatin1String("size")) {
        // Here thin and thick scale the current width: 4 becomes 3 or 5. A width of 0 turns the
        // border off, and a non-zero width turns a missing border style into solid.
        if (value == QLatin1String("thin")) {
            s.borderWidth = MulDiv(s.borderWidth, 75, 100);
        } else if (value == QLatin1String("thick")) {
            s.borderWidth = std::min(MulDiv(s.borderWidth, 125, 100), kMaxLength);
        } else if (value != QLatin1String("medium")) {
            s.borderWidth = ParseLength(value, s.borderWidth, CurrentLengthContext());
        }
        if (s.borderWidth == 0) {
            s.borderStyle = LineStyle::None;
        } else if (s.borderStyle == LineStyle::None) {
            s.borderStyle = LineStyle::Solid;
        }
    } else if (name == QLatin1String("border-style")) {
        const int known = IndexOf(value, {"", "none", "solid", "dotted", "dashed", "double"});
        static constexpr LineStyle kStyles[] = {LineStyle::None,   LineStyle::None,
                                                LineStyle::Solid,  LineStyle::Dotted,
                                                LineStyle::Dashed, LineStyle::Double};
        if (known >= 0) {
            s.borderStyle = kStyles[known];
            // A visible style on a zero width gets a width of 1, so the border shows.
            if (s.borderStyle != LineStyle::None && s.borderWidth == 0) {
                s.borderWidth = 1;
            }
        }
    } else if (name == QLatin1String("margin")) {
        s.cellPadding = ParseLength(value, s.cellPadding, CurrentLengthContext());
    } else if (name == QLatin1String("padding")) {
        s.cellSpacing = ParseLength(value, s.cellSpacing, CurrentLengthContext());
    }
}

// The font is rebuilt only when face, size, weight or one of the italic, underline and strike-out
// flags changes. The clamped values go into the key, so an out-of-range size shares the font of
// its clamped size.
void CPPHtmlDrawer::CreateFont() {
    const int pixels = std::clamp(run_->style.fontSize, 1, kMaxFontPixels);
    const int weight = std::clamp(run_->style.fontWeight, 1, 1000);
    const QString key = QStringLiteral("%1|%2|%3|%4%5%6")
                            .arg(run_->style.fontFace)
                            .arg(pixels)
                            .arg(weight)
                            .arg(int(run_->style.italic))
                            .arg(int(run_->style.underline))
                            .arg(int(run_->style.strikeout));
    if (key != run_->fontKey) {
        run_->fontKey = key;
        QFont font(run_->style.fontFace);
        font.setWeight(static_cast<QFont::Weight>(weight));
        font.setItalic(run_->style.italic);
        font.setUnderline(run_->style.underline);
        font.setStrikeOut(run_->style.strikeout);
        // fontSize is the height of a line (ascent plus descent), not the em.
        const QPaintDevice* device = run_->dc != nullptr ? run_->dc->device() : nullptr;
        run_->font = FontOfCellHeight(font, pixels, device);
        run_->metrics = QFontMetrics(run_->font, device);
    }
    // The font is selected into the painter even when it is unchanged, so a new text colour still
    // takes effect.
    if (run_->dc != nullptr) {
        painter_.SelectFont(run_->dc, run_->font, run_->style.textColour);
    }
}

}  // namespace qff
