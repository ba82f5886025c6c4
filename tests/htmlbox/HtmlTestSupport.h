#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include "htmlbox/CPPHtmlDrawer.h"
#include "htmlbox/FontCellHeight.h"

namespace qff::test {

// Maps the faces the renderer asks for onto the installed font packages.
inline void PinTestFonts() {
    QFont::insertSubstitution(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier"), QStringLiteral("Liberation Mono"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"),
                              QStringLiteral("Liberation Serif"));
}

// A 96 DPI canvas filled with one colour.
inline QImage Canvas(int width, int height, QColor fill = Qt::white) {
    QImage image(width, height, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(fill);
    return image;
}

// A font as markup names it: its pixel size is the height of a line of text (ascent
// plus descent), not the em. Needs no application object, so tables may hold it.
inline QFont FontSpec(const char* family, int lineHeight, int weight = 400, bool italic = false) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(lineHeight);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(italic);
    return font;
}

// The font the renderer draws for a FontSpec.
inline QFont Shown(const QFont& spec) {
    return FontOfCellHeight(spec, spec.pixelSize());
}

// The font the renderer uses for body text: "Verdana" 10pt at 96 DPI, a line 13 pixels
// high.
inline QFont BodyFont(int weight = 400, bool italic = false, int lineHeight = 13) {
    return Shown(FontSpec("Verdana", lineHeight, weight, italic));
}

inline int Advance(const QFont& font, const QString& text) {
    return QFontMetrics(font).horizontalAdvance(text);
}

// Measures `html` on a 96 DPI canvas and draws it into (0, 0, drawWidth, 400) of `canvas`.
inline QSize MeasureAndDraw(CPPHtmlDrawer& drawer, const QString& html, QImage& canvas,
                            int drawWidth = -1) {
    QPainter painter(&canvas);
    const QSize size = drawer.MeasureHtml(&painter, html);
    drawer.DrawHtml(QRect(0, 0, drawWidth < 0 ? size.width() : drawWidth, size.height()), &painter);
    return size;
}

}  // namespace qff::test
