#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

namespace qff {

// A picture of a bmp, icon or ilst tag once its source has been found and loaded: the
// image (or icon) and, for a list, the size of its cells.
struct ResolvedPicture {
    QImage bitmap;            // bmp and ilst
    QIcon icon;               // icon
    QSize iconSize;           // the size the icon offers for the requested one
    int cellWidth = 0;        // ilst
    int cellHeight = 0;       // ilst
    long long cellCount = 0;  // ilst: whole cells in the strip
};

// Reads a picture file or resource; a null image when it is missing, unreadable or larger
// than CPPDrawManager::kMaxPictureSide on a side (checked before decoding).
QImage ReadPicture(const QString& path);

// ":/res/<id>": where a resource id is looked up.
QString ResourcePath(int id);

// A picture side from a tag's width or height: `value` pixels, or `value` percent of
// `base`, clamped to 0 .. CPPDrawManager::kMaxPictureSide.
int ScaledSide(int base, int value, bool isPercent);

}  // namespace qff
