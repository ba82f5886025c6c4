// Picture and string tags of CPPHtmlDrawer: bmp, icon, ilst and string.
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "htmlbox/CPPHtmlDrawer.h"
#include "htmlbox/HtmlTagTable.h"
#include "htmlbox/HtmlTokenizer.h"

namespace qff {

namespace {

constexpr int kSystemIconSize = 32;

QImage ReadPicture(const QString& path) {
    if (path.isEmpty()) {
        return QImage();
    }
    QImageReader reader(path);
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

int Scaled(int base, int value, bool isPercent) {
    const int size = isPercent ? MulDiv(base, value, 100) : value;
    return std::clamp(size, 0, CPPDrawManager::kMaxPictureSide);
}

}  // namespace

void CPPHtmlDrawer::LayoutImageTag(int id, const QString& attributes) {
    const bool hasShadowOffset = shadow_.dx != 0 || shadow_.dy != 0;
    const ImageAttributes a = ReadImageAttributes(attributes, CurrentLengthContext(), colourNames_,
                                                  gradientShadow_, hasShadowOffset);
    // A library resource is a resource prefix here: `srcdll` when given, else the
    // drawer's resource instance.
    auto libraryPath = [&](int resource) {
        const QString prefix = a.srcdll.isEmpty() ? resourceInstance_ : a.srcdll;
        return prefix.startsWith(QLatin1String(":/"))
                   ? prefix + QLatin1Char('/') + QString::number(resource)
                   : QString();
    };

    QImage bitmap;
    QIcon icon;
    int width = 0;
    int height = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int index = a.index;
    if (id == TAG_ICON) {
        const QSize requested(Scaled(kSystemIconSize, a.width, a.widthIsPercent),
                              Scaled(kSystemIconSize, a.height, a.heightIsPercent));
        QSize obtained;
        if (a.idres != 0 || !a.file.isEmpty() || a.iddll != 0) {
            const QString path = a.idres != 0        ? ResourcePath(a.idres)
                                 : !a.file.isEmpty() ? a.file
                                                     : libraryPath(a.iddll);
            const QImage picture = ReadPicture(path);
            if (!picture.isNull() && !requested.isEmpty()) {
                icon = QIcon(QPixmap::fromImage(picture));
                obtained = icon.actualSize(requested);
            }
        } else if (a.handle != 0) {
            const auto it = iconHandles_.find(a.handle);
            if (it != iconHandles_.end()) {
                icon = *it->second;
                obtained = CPPDrawManager::IconSize(icon);
            }
        }
        width = std::min(obtained.width(), CPPDrawManager::kMaxPictureSide);
        height = std::min(obtained.height(), CPPDrawManager::kMaxPictureSide);
    } else {
        if (a.idres != 0) {
            bitmap = ReadPicture(ResourcePath(a.idres));
        } else if (!a.file.isEmpty()) {
            bitmap = ReadPicture(a.file);
        } else if (a.iddll != 0) {
            bitmap = ReadPicture(libraryPath(a.iddll));
        } else if (a.handle != 0) {
            const auto it = bitmapHandles_.find(a.handle);
            if (it != bitmapHandles_.end()) {
                bitmap = *it->second;
            }
        }
        if (id == TAG_BMP) {
            width = Scaled(bitmap.width(), a.width, a.widthIsPercent);
            height = Scaled(bitmap.height(), a.height, a.heightIsPercent);
        } else {
            if (bitmap.isNull()) {
                // No strip of its own: the drawer's image list, when set.
                bitmap = imageList_;
                cellWidth = imageListCx_;
                cellHeight = imageListCy_;
            } else {
                cellWidth = a.cx;
                cellHeight = a.cy;
                if (cellWidth == 0 && cellHeight == 0) {
                    cellWidth = cellHeight = std::min(bitmap.width(), bitmap.height());
                } else if (cellWidth == 0) {
                    cellWidth = cellHeight;
                } else if (cellHeight == 0) {
                    cellHeight = cellWidth;
                }
            }
            if (bitmap.isNull() || cellWidth <= 0 || cellHeight <= 0) {
                return;
            }
            const long long count =
                static_cast<long long>(bitmap.width() / cellWidth) * (bitmap.height() / cellHeight);
            if (a.speed > 0) {
                ++animationCounter_;
                if (measuring_) {
                    animations_.push_back(AnimationEntry{
                        a.index, static_cast<int>(std::min<long long>(count, INT32_MAX)), a.speed});
                } else if (animationCounter_ < static_cast<int>(animations_.size())) {
                    index = animations_[animationCounter_].currentIndex;
                }
            }
            if (index < 0 || index >= count) {
                return;
            }
            width = Scaled(cellWidth, a.width, a.widthIsPercent);
            height = Scaled(cellHeight, a.height, a.heightIsPercent);
        }
    }
    if (width <= 0 || height <= 0) {
        return;  // nothing loaded, or a zero size: no space taken
    }

    const bool shadowed = ((a.style | a.hotStyle) & (IMG_SHADOW | IMG_SOFT_SHADOW)) != 0;
    const int shadowX = shadowed ? std::max(0, shadow_.dx) : 0;
    const int shadowY = shadowed ? std::max(0, shadow_.dy) : 0;
    const int boxWidth = width + shadowX;
    const int layoutHeight = id == TAG_ILST ? height + shadowY : height;

    if (wrapWidth_ > 0 && lineHasContent_ && boxWidth > wrapWidth_ - lineUsed_) {
        EndLine(true, 1);
    }
    if (measuring_) {
        line_.align = style_.textAlign;
        line_.height = std::max(line_.height, layoutHeight);
        line_.width = AddExtent(line_.width, boxWidth);
        MarkLineContent(boxWidth);
        return;
    }

    int top = y_;
    switch (style_.verticalAlign) {
        case 1:
            top = y_ + (line_.height - layoutHeight) / 2;
            break;
        case 2:
            top = y_ + line_.height - layoutHeight;
            break;
        case 3:
            top = y_ + line_.height - line_.descent - layoutHeight;
            break;
        default:
            break;
    }
    const bool hovered = style_.linkKind != 0 && linkCounter_ == hoverLink_;
    std::uint32_t effect = hovered ? a.hotStyle : a.style;
    if (!enabled_) {
        effect = (effect & ~0xFFu) | IMG_SOLID;
    }
    ShadowSpec shadow = shadow_;
    shadow.wanted = shadowed;
    if (style_.linkKind != 0) {
        links_.push_back(LinkArea{QRect(x_, top, width, height), style_.linkKind, linkCounter_,
                                  style_.linkTarget});
    }
    if (id == TAG_ICON) {
        drawManager_.PaintIcon(dc_, x_, top, width, height, icon, effect, shadow);
    } else if (id == TAG_BMP) {
        drawManager_.PaintBitmap(dc_, x_, top, width, height, bitmap, a.useMask, a.maskColour,
                                 effect, shadow);
    } else {
        drawManager_.PaintListCell(dc_, x_, top, width, height, bitmap, index, cellWidth,
                                   cellHeight, a.useMask, a.maskColour, effect, shadow);
    }
    x_ = AddExtent(x_, boxWidth);
    MarkLineContent(boxWidth);
}

void CPPHtmlDrawer::LayoutStringTag(const QString& attributes) {
    int id = 0;
    for (const auto& [name, value] : ReadAttributes(attributes)) {
        if (name == QLatin1String("idres") || name == QLatin1String("iddll")) {
            id = ParseInteger(value);
        }
    }
    const auto it = strings_.find(id);
    if (it != strings_.end() && !it->second.isEmpty()) {
        LayoutPiece(it->second, false);
    }
}

}  // namespace qff
