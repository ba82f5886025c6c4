/*
 * Loads tag pictures under a size limit and computes their scaled sides.
 */
#include "htmlbox/ResolvedPicture.h"

#include <QImageReader>
#include <algorithm>

#include "htmlbox/CPPDrawManager.h"
#include "htmlbox/HtmlValues.h"

namespace qff {

QImage ReadPicture(const QString& path) {
    if (path.isEmpty()) {
        return QImage();
    }
    QImageReader reader(path);
    // The reader gives the size from the header; when it cannot tell, the size is invalid and
    // decoding goes ahead unchecked.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > CPPDrawManager::kMaxPictureSide ||
                           size.height() > CPPDrawManager::kMaxPictureSide)) {
        return QImage();
    }
    return reader.read();
}

QString ResourcePath(int id) {
    return QStringLiteral(":/res/") + QString::number(id);
}

int ScaledSide(int base, int value, bool isPercent) {
    // With isPercent, base 200 and value 50 give 100; the clamp also turns a negative side into 0.
    const int size = isPercent ? MulDiv(base, value, 100) : value;
    return std::clamp(size, 0, CPPDrawManager::kMaxPictureSide);
}

}  // namespace qff
