// Picture and string tags of CPPHtmlDrawer: bmp, icon, ilst and string.
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "htmlbox/CPPHtmlDrawer.h"
#include "htmlbox/HtmlTagTable.h"
#include "htmlbox/HtmlTokenizer.h"
#include "htmlbox/ResolvedPicture.h"
#include "htmlbox/VerticalOffset.h"

namespace qff {

namespace {

constexpr int kSystemIconSize = 32;

}  // namespace

// Each step can drop the tag so that it takes no space at all: a list without a usable strip, a
// list cell index outside the strip, or a picture whose size comes out empty.
void CPPHtmlDrawer::LayoutImageTag(int id, const QString& attributes) {
    // Whether the shadow offset is non-zero is passed on with the other shadow setting when the
    // attributes are read.
    const bool hasShadowOffset = shadow_.dx != 0 || shadow_.dy != 0;
    const ImageAttributes a = ReadImageAttributes(attributes, CurrentLengthContext(), colourNames_,
                                                  gradientShadow_, hasShadowOffset);
    ResolvedPicture picture;
    if (!ResolvePicture(id, a, picture)) {
        return;
    }
    int index = a.index;
    // ListCellIndex runs before the range check in both passes, so the animation counter advances
    // the same way even for dropped cells; a 96 x 32 strip of 32 x 32 cells has 3 cells, so index
    // 3 is dropped.
    if (id == TAG_ILST) {
        index = ListCellIndex(a, picture.cellCount);
        if (index < 0 || index >= picture.cellCount) {
            return;
        }
    }
    const QSize size = SizePicture(id, a, picture);
    if (size.width() <= 0 || size.height() <= 0) {
        return;  // nothing loaded, or a zero size: no space taken
    }
    PlacePicture(id, a, picture, index, size);
}

// With srcdll ":/lib" and resource 5 this gives ":/lib/5"; a prefix that does not start with ":/"
// gives an empty path.
QString CPPHtmlDrawer::LibraryPath(const ImageAttributes& a, int resource) const {
    // A library resource is a resource prefix here: `srcdll` when given, else the
    // drawer's resource instance.
    const QString prefix = a.srcdll.isEmpty() ? resourceInstance_ : a.srcdll;
    return prefix.startsWith(QLatin1String(":/"))
               ? prefix + QLatin1Char('/') + QString::number(resource)
               : QString();
}

// Only a list ("ilst") can fail here, when no strip or no positive cell size is found; bmp and
// icon always return true, and an empty result is caught later by the size check in
// LayoutImageTag.
bool CPPHtmlDrawer::ResolvePicture(int id, const ImageAttributes& a, ResolvedPicture& p) const {
    if (id == TAG_ICON) {
        const QSize requested(ScaledSide(kSystemIconSize, a.width, a.widthIsPercent),
                              ScaledSide(kSystemIconSize, a.height, a.heightIsPercent));
        // Sources are tried in a fixed order: idres, then file, then iddll, then a registered
        // handle. The first one present is used even when it fails to load.
        if (a.idres != 0 || !a.file.isEmpty() || a.iddll != 0) {
            const QString path = a.idres != 0        ? ResourcePath(a.idres)
                                 : !a.file.isEmpty() ? a.file
                                                     : LibraryPath(a, a.iddll);
            const QImage picture = ReadPicture(path);
            // actualSize may return a smaller size than requested when the icon has no larger
            // pixmap; an empty requested size leaves the icon unset.
            if (!picture.isNull() && !requested.isEmpty()) {
                p.icon = QIcon(QPixmap::fromImage(picture));
                p.iconSize = p.icon.actualSize(requested);
            }
        } else if (a.handle != 0) {
            // Only pointers registered through RegisterHandle are found; any other value leaves
            // the picture empty.
            const auto it = iconHandles_.find(a.handle);
            if (it != iconHandles_.end()) {
                p.icon = *it->second;
                p.iconSize = CPPDrawManager::IconSize(p.icon);
            }
        }
        return true;
    }
    if (a.idres != 0) {
        p.bitmap = ReadPicture(ResourcePath(a.idres));
    } else if (!a.file.isEmpty()) {
        p.bitmap = ReadPicture(a.file);
    } else if (a.iddll != 0) {
        p.bitmap = ReadPicture(LibraryPath(a, a.iddll));
    } else if (a.handle != 0) {
        const auto it = bitmapHandles_.find(a.handle);
        if (it != bitmapHandles_.end()) {
            p.bitmap = *it->second;
        }
    }
    if (id == TAG_BMP) {
        return true;
    }
    // A list with no strip of its own borrows the drawer's image list together with its cell size.
    if (p.bitmap.isNull()) {
        // No strip of its own: the drawer's image list, when set.
        p.bitmap = imageList_;
        p.cellWidth = imageListCx_;
        p.cellHeight = imageListCy_;
    } else {
        p.cellWidth = a.cx;
        p.cellHeight = a.cy;
        // A missing cell side copies the other one. With both missing the cells are squares of the
        // shorter side, so a 96 x 32 strip becomes three 32 x 32 cells.
        if (p.cellWidth == 0 && p.cellHeight == 0) {
            p.cellWidth = p.cellHeight = std::min(p.bitmap.width(), p.bitmap.height());
        } else if (p.cellWidth == 0) {
            p.cellWidth = p.cellHeight;
        } else if (p.cellHeight == 0) {
            p.cellHeight = p.cellWidth;
        }
    }
    if (p.bitmap.isNull() || p.cellWidth <= 0 || p.cellHeight <= 0) {
        return false;
    }
    // Only whole cells count, so 100 x 32 with 32 x 32 cells gives 3 * 1 = 3. The product is taken
    // in long long so that it cannot overflow int.
    p.cellCount =
        static_cast<long long>(p.bitmap.width() / p.cellWidth) * (p.bitmap.height() / p.cellHeight);
    return true;
}

// Returns the index attribute for a still list. For an animated list the drawing pass takes the
// index recorded by the measuring pass at the same counter value, so the two passes must meet the
// same animated lists in the same order. With no matching record it falls back to the attribute.
int CPPHtmlDrawer::ListCellIndex(const ImageAttributes& a, long long cellCount) {
    if (a.speed <= 0) {
        return a.index;
    }
    // An animated list: the measuring pass records it, the drawing pass shows the cell the
    // animation has reached.
    ++run_->animationCounter;
    if (run_->measuring) {
        animations_.push_back(AnimationEntry{
            a.index, static_cast<int>(std::min<long long>(cellCount, INT32_MAX)), a.speed});
    } else if (run_->animationCounter < static_cast<int>(animations_.size())) {
        return animations_[run_->animationCounter].currentIndex;
    }
    return a.index;
}

// An icon keeps its actual size, capped at kMaxPictureSide on each side. A bmp is scaled from the
// whole bitmap, and a list from one cell.
QSize CPPHtmlDrawer::SizePicture(int id, const ImageAttributes& a, const ResolvedPicture& p) const {
    if (id == TAG_ICON) {
        return QSize(std::min(p.iconSize.width(), CPPDrawManager::kMaxPictureSide),
                     std::min(p.iconSize.height(), CPPDrawManager::kMaxPictureSide));
    }
    const int baseWidth = id == TAG_BMP ? p.bitmap.width() : p.cellWidth;
    const int baseHeight = id == TAG_BMP ? p.bitmap.height() : p.cellHeight;
    return QSize(ScaledSide(baseWidth, a.width, a.widthIsPercent),
                 ScaledSide(baseHeight, a.height, a.heightIsPercent));
}

void CPPHtmlDrawer::PlacePicture(int id, const ImageAttributes& a, const ResolvedPicture& p,
                                 int index, QSize size) {
    const int width = size.width();
    const int height = size.height();
    // A shadow widens the box to the right by the non-negative horizontal offset. The vertical
    // offset adds to the line height only for lists.
    const bool shadowed = ((a.style | a.hotStyle) & (IMG_SHADOW | IMG_SOFT_SHADOW)) != 0;
    const int shadowX = shadowed ? std::max(0, shadow_.dx) : 0;
    const int shadowY = shadowed ? std::max(0, shadow_.dy) : 0;
    const int boxWidth = width + shadowX;
    const int layoutHeight = id == TAG_ILST ? height + shadowY : height;

    LayoutRun& run = *run_;
    // The line is broken only when it already has content, so a picture wider than the wrap width
    // still goes on an empty line. For example, with wrap 200, 150 used and a 60-wide box, the
    // picture starts a new line.
    if (run.wrapWidth > 0 && run.lineHasContent && boxWidth > run.wrapWidth - run.lineUsed) {
        EndLine(true, 1);
    }
    // The measuring pass only grows the recorded line; nothing is drawn and no link is recorded.
    if (run.measuring) {
        run.line.align = run.style.textAlign;
        run.line.height = std::max(run.line.height, layoutHeight);
        run.line.width = AddExtent(run.line.width, boxWidth);
        MarkLineContent(boxWidth);
        return;
    }

    // The top is placed inside the line height that the measuring pass recorded for this line.
    const int top = run.y + VerticalOffset(run.style.verticalAlign, run.line.height, layoutHeight,
                                           layoutHeight, run.line.descent);
    const bool hovered = run.style.linkKind != 0 && run.linkCounter == hoverLink_;
    ShadowSpec shadow = shadow_;
    shadow.wanted = shadowed;
    // The clickable area covers the picture without its shadow.
    if (run.style.linkKind != 0) {
        links_.push_back(LinkArea{QRect(run.x, top, width, height), run.style.linkKind,
                                  run.linkCounter, run.style.linkTarget});
    }
    painter_.PaintPicture(run.dc, id, QRect(run.x, top, width, height), a, p, index, hovered,
                          enabled_, shadow);
    // The x position advances by the same box width the measuring pass added, so the later pieces
    // land where they were measured.
    run.x = AddExtent(run.x, boxWidth);
    MarkLineContent(boxWidth);
}

// The last idres or iddll attribute wins, and with neither the id is 0. An unknown id or an empty
// text lays out nothing.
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
