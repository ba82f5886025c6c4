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

LengthContext CPPHtmlDrawer::CurrentLengthContext() const {
    LengthContext context;
    context.fontHeight = metrics_.height();
    context.xHeight = metrics_.height();  // the extent height of the text "x"
    context.dpiY = dpiY_;
    return context;
}

void CPPHtmlDrawer::SetColour(ColorRef& field, const QString& value) {
    if (!enabled_) {
        field = disabledColour_;
        return;
    }
    ParseColour(value, colourNames_, field);
}

void CPPHtmlDrawer::OpenStyleTag(const QString& group, int id, const QString& name,
                                 const QString& attributes) {
    if (static_cast<int>(styleStack_.size()) >= kMaxStyleDepth) {
        return;  // too deep: the tag has no effect and its closing tag finds no match
    }
    style_.tagName = group;
    styleStack_.push_back(style_);
    switch (id) {
        case TAG_BOLD:
            style_.fontWeight = std::min(style_.fontWeight * 2, 900);
            break;
        case TAG_ITALIC:
            style_.italic = !style_.italic;
            break;
        case TAG_UNDERLINE:
            style_.underline = !style_.underline;
            break;
        case TAG_STRIKEOUT:
            style_.strikeout = !style_.strikeout;
            break;
        case TAG_FONT:
            ApplyFontAttributes(attributes);
            break;
        case TAG_LEFT:
        case TAG_CENTER:
        case TAG_RIGHT:
        case TAG_JUSTIFY:
            style_.textAlign = id - TAG_LEFT;
            break;
        case TAG_BASELINE:
            style_.verticalAlign = 3;
            break;
        case TAG_TOP:
            style_.verticalAlign = 0;
            break;
        case TAG_VCENTER:
            style_.verticalAlign = 1;
            break;
        case TAG_BOTTOM:
            style_.verticalAlign = 2;
            break;
        case TAG_STYLE_RULE:
            ApplyRule(name);
            break;
        case TAG_SPAN:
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

void CPPHtmlDrawer::CloseStyleTag(const QString& group) {
    style_.tagName = group;
    if (!styleStack_.empty() && styleStack_.back().tagName == group) {
        style_ = std::move(styleStack_.back());
        styleStack_.pop_back();
    }
}

void CPPHtmlDrawer::ApplyFontAttributes(const QString& attributes) {
    const LengthContext context = CurrentLengthContext();
    for (const auto& [name, value] : ReadAttributes(attributes)) {
        if (name == QLatin1String("face")) {
            if (!value.isEmpty()) {
                style_.fontFace = value;
            }
        } else if (name == QLatin1String("size")) {
            style_.fontSize = ParseLength(value, style_.fontSize, context, true);
        } else if (name == QLatin1String("color")) {
            SetColour(style_.textColour, value);
        } else if (name == QLatin1String("weight")) {
            ApplyDeclaration(QStringLiteral("font-weight"), value.toLower());
        } else if (name == QLatin1String("bkgnd")) {
            if (!enabled_ || value == QLatin1String("transparent")) {
                style_.backMode = TextStyle::kBackTransparent;
            } else {
                style_.backMode = TextStyle::kBackOpaque;
                ParseColour(value, colourNames_, style_.backColour);
            }
        } else if (name == QLatin1String("style")) {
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
                        style_.fontWeight = on ? 700 : 400;
                        break;
                    case 'i':
                        style_.italic = on;
                        break;
                    case 'o':
                        style_.overline = on;
                        break;
                    case 's':
                        style_.strikeout = on;
                        break;
                    case 'u':
                        style_.underline = on;
                        break;
                    default:
                        break;
                }
                on = true;
            }
        }
    }
}

void CPPHtmlDrawer::ApplyLinkAttributes(const QString& attributes) {
    style_.linkKind = 2;
    style_.linkTarget.clear();
    for (const auto& [name, value] : ReadAttributes(attributes)) {
        if (name == QLatin1String("href")) {
            style_.linkKind = 1;
            style_.linkTarget = value;
        } else if (name == QLatin1String("msg")) {
            style_.linkKind = 2;
            style_.linkTarget = value;
        }
    }
    ++linkCounter_;
    ApplyRule(linkCounter_ == hoverLink_ ? QStringLiteral("a:hover") : QStringLiteral("a:link"));
}

void CPPHtmlDrawer::ApplyRule(const QString& selector) {
    const QString* declarations = styleSheet_.Find(selector);
    if (declarations == nullptr) {
        return;
    }
    for (const auto& [name, value] : ReadDeclarations(*declarations)) {
        ApplyDeclaration(name, value);
    }
}

void CPPHtmlDrawer::ApplyDeclaration(const QString& name, const QString& value) {
    TextStyle& s = style_;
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
            s.textAlign = std::max(0, known - 1);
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
        static constexpr int kAligns[] = {3, 3, 1, 1, 0, 2};
        if (known >= 0) {
            s.verticalAlign = kAligns[known];
        }
    } else if (name == QLatin1String("border-color")) {
        SetColour(s.borderLightColour, value);
        SetColour(s.borderDarkColour, value);
    } else if (name == QLatin1String("border-width") || name == QLatin1String("size")) {
        if (value == QLatin1String("thin")) {
            s.borderWidth = MulDiv(s.borderWidth, 75, 100);
        } else if (value == QLatin1String("thick")) {
            s.borderWidth = std::min(MulDiv(s.borderWidth, 125, 100), kMaxLength);
        } else if (value != QLatin1String("medium")) {
            s.borderWidth = ParseLength(value, s.borderWidth, CurrentLengthContext());
        }
        if (s.borderWidth == 0) {
            s.borderStyle = 0;
        } else if (s.borderStyle == 0) {
            s.borderStyle = 1;
        }
    } else if (name == QLatin1String("border-style")) {
        const int known = IndexOf(value, {"", "none", "solid", "dotted", "dashed", "double"});
        static constexpr int kStyles[] = {0, 0, 1, 3, 2, 6};
        if (known >= 0) {
            s.borderStyle = kStyles[known];
            if (s.borderStyle != 0 && s.borderWidth == 0) {
                s.borderWidth = 1;
            }
        }
    } else if (name == QLatin1String("margin")) {
        s.cellPadding = ParseLength(value, s.cellPadding, CurrentLengthContext());
    } else if (name == QLatin1String("padding")) {
        s.cellSpacing = ParseLength(value, s.cellSpacing, CurrentLengthContext());
    }
}

void CPPHtmlDrawer::CreateFont() {
    const int pixels = std::clamp(style_.fontSize, 1, kMaxFontPixels);
    const int weight = std::clamp(style_.fontWeight, 1, 1000);
    const QString key = QStringLiteral("%1|%2|%3|%4%5%6")
                            .arg(style_.fontFace)
                            .arg(pixels)
                            .arg(weight)
                            .arg(int(style_.italic))
                            .arg(int(style_.underline))
                            .arg(int(style_.strikeout));
    if (key != fontKey_) {
        fontKey_ = key;
        QFont font(style_.fontFace);
        font.setWeight(static_cast<QFont::Weight>(weight));
        font.setItalic(style_.italic);
        font.setUnderline(style_.underline);
        font.setStrikeOut(style_.strikeout);
        // fontSize is the height of a line (ascent plus descent), not the em.
        const QPaintDevice* device = dc_ != nullptr ? dc_->device() : nullptr;
        font_ = FontOfCellHeight(font, pixels, device);
        metrics_ = QFontMetrics(font_, device);
    }
    if (dc_ != nullptr) {
        dc_->setFont(font_);
        dc_->setPen(ToQColor(style_.textColour));
        // Opaque text backgrounds are filled by LayoutPiece itself.
        dc_->setBackgroundMode(Qt::TransparentMode);
    }
}

}  // namespace qff
