/*
 * Lays out and draws a small HTML-like markup on a QPainter, with its link table kept for
 * hit-testing and hover tracking. MeasureHtml normalises the text, keeps it in text_ and runs a
 * measuring pass; DrawHtml later runs a drawing pass over the same stored text, so MeasureHtml
 * must come first. Both passes go through LayoutDocument with a LayoutRun that is reachable
 * through run_ only while the pass runs. Each drawing pass rebuilds links_, and FindLinkAt,
 * TrackLinkHover and FollowLink then work on that table. Hover changes and followed links are
 * reported through the callbacks set with SetNotify and SetLinkReceiver.
 */
#include "htmlbox/CPPHtmlDrawer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QUrl>
#include <algorithm>

#include "htmlbox/DefaultStyleSheet.h"
#include "htmlbox/HtmlEntities.h"
#include "htmlbox/HtmlTableScanner.h"

namespace qff {

namespace {

// Without a QGuiApplication, for example in a console program, a default palette stands in for the
// application palette.
QPalette CurrentPalette() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
               ? QGuiApplication::palette()
               : QPalette();
}

bool OpenWithDesktop(const QString& target) {
    // An existing path opens as a local file; anything else goes through Qt's user-input guessing,
    // and an invalid URL is never handed on.
    const QUrl url =
        QFileInfo::exists(target) ? QUrl::fromLocalFile(target) : QUrl::fromUserInput(target);
    return url.isValid() && QDesktopServices::openUrl(url);
}

}  // namespace

CPPHtmlDrawer::CPPHtmlDrawer() : urlOpener_(OpenWithDesktop) {
    const QPalette palette = CurrentPalette();
    colourNames_ = BuildColourNames(palette);
    disabledColour_ = FromQColor(palette.color(QPalette::Active, QPalette::Dark));
    styleSheet_.AddRules(DefaultStyleSheet());
}

CPPHtmlDrawer::~CPPHtmlDrawer() = default;

void CPPHtmlDrawer::SetMaxWidth(int width) {
    maxWidth_ = std::clamp(width, 0, kMaxLength);
}

void CPPHtmlDrawer::SetTabWidth(int width) {
    tabWidth_ = std::clamp(width, 0, kMaxLength);
}

void CPPHtmlDrawer::SetNotify(NotifyReceiver receiver, int message, std::uintptr_t param) {
    notify_ = std::move(receiver);
    notifyMessage_ = message;
    notifyParam_ = param;
}

void CPPHtmlDrawer::SetLinkReceiver(LinkReceiver receiver, int message, std::uintptr_t param) {
    linkReceiver_ = std::move(receiver);
    linkMessage_ = message;
    linkParam_ = param;
}

void CPPHtmlDrawer::SetImageShadow(int dx, int dy, int blurX, int blurY, int darkness,
                                   bool gradient, ColorRef colour) {
    shadow_.dx = std::clamp(dx, -kMaxLength, kMaxLength);
    shadow_.dy = std::clamp(dy, -kMaxLength, kMaxLength);
    shadow_.blurX = std::clamp(blurX, 0, 255);
    shadow_.blurY = std::clamp(blurY, 0, 255);
    // Unlike the offsets and blur, darkness and the gradient flag are stored as given.
    shadowDarkness_ = darkness;
    gradientShadow_ = gradient;
    shadow_.colour = colour;
}

void CPPHtmlDrawer::RegisterHandle(const QIcon* icon) {
    if (icon != nullptr) {
        // Only the pointer is stored, keyed by its value, so the object has to stay alive until
        // ClearHandles.
        iconHandles_[reinterpret_cast<std::uintptr_t>(icon)] = icon;
    }
}

void CPPHtmlDrawer::RegisterHandle(const QImage* bitmap) {
    if (bitmap != nullptr) {
        bitmapHandles_[reinterpret_cast<std::uintptr_t>(bitmap)] = bitmap;
    }
}

void CPPHtmlDrawer::ClearHandles() {
    iconHandles_.clear();
    bitmapHandles_.clear();
}

void CPPHtmlDrawer::SetImageList(const QImage& strip, int cx, int cy) {
    imageList_ = strip;
    imageListCx_ = std::clamp(cx, 0, CPPDrawManager::kMaxPictureSide);
    imageListCy_ = std::clamp(cy, 0, CPPDrawManager::kMaxPictureSide);
}

QSize CPPHtmlDrawer::MeasureHtml(QPainter* dc, const QString& html) {
    lines_.clear();
    tables_.clear();
    links_.clear();
    animations_.clear();

    // Entities are replaced first and carriage returns dropped, so a CR-LF pair yields a single
    // <br> when newlines are converted.
    QString text = ReplaceEntities(html);
    text.remove(QLatin1Char('\r'));
    if (convertNewlines_) {
        text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        text.replace(QLatin1Char('\t'), QLatin1String("<t>"));
    } else {
        text.remove(QLatin1Char('\n'));
        text.remove(QLatin1Char('\t'));
    }
    text_ = std::move(text);

    QImage scratch;
    QPainter scratchPainter;
    if (dc == nullptr) {
        // Without a painter, measuring runs on a 1 x 1 image at 3780 dots per metre, about 96 dots
        // per inch.
        scratch = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        scratch.setDotsPerMeterX(3780);
        scratch.setDotsPerMeterY(3780);
        scratchPainter.begin(&scratch);
        dc = &scratchPainter;
    }
    LayoutRun run(dc, true, INT32_MAX);
    const QSize needed = LayoutDocument(run, QRect(0, 0, maxWidth_, 0));

    // An empty layout marks the text discarded, so DrawHtml draws nothing until the next
    // MeasureHtml; the 1 x 1 result keeps callers from sizing to zero.
    if (needed.width() <= 0 && needed.height() <= 0) {
        discarded_ = true;
        text_.clear();
        lines_.clear();
        tables_.clear();
        return QSize(1, 1);
    }
    discarded_ = false;
    int width = needed.width();
    // One pixel is added on each side: a 120 x 40 layout with maxWidth_ 100 returns 101 x 41.
    if (maxWidth_ > 0) {
        width = std::min(width, maxWidth_);
    }
    return QSize(width + 1, needed.height() + 1);
}

void CPPHtmlDrawer::DrawHtml(const QRect& rect, QPainter* dc) {
    links_.clear();
    if (dc == nullptr || discarded_) {
        return;
    }
    dc->save();
    // The drawing pass stops at the bottom of the device: lines further down cannot be
    // seen, so a huge text costs no more to repaint than a screenful. Not at the bottom of
    // the clip: a repaint of a strip must still record every link that can be seen and
    // clicked, since the link table is rebuilt on every draw.
    int visibleBottom = INT32_MAX;
    if (QPaintDevice* device = dc->device()) {
        bool invertible = false;
        const QTransform inverse = dc->transform().inverted(&invertible);
        // Only for an invertible, non-rotating affine transform is the device bottom known;
        // otherwise the pass runs to the end of the text.
        if (invertible && dc->transform().isAffine() && !dc->transform().isRotating()) {
            const QRect visible = inverse.mapRect(QRect(0, 0, device->width(), device->height()));
            visibleBottom = visible.top() + visible.height();
        }
    }
    LayoutRun run(dc, false, visibleBottom);
    LayoutDocument(run, rect);
    dc->restore();
}

int CPPHtmlDrawer::FindLinkAt(const QPoint& point) const {
    // The first matching area in table order wins, and the result is an index into links_, not the
    // link's own linkIndex.
    for (size_t i = 0; i < links_.size(); ++i) {
        const QRect& r = links_[i].rect;
        // Edges included: the last column and row of the piece and the pixel after it.
        if (point.x() >= r.left() && point.x() <= r.left() + r.width() && point.y() >= r.top() &&
            point.y() <= r.top() + r.height()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool CPPHtmlDrawer::TrackLinkHover(const QPoint& point) {
    const int area = FindLinkAt(point);
    if (area >= 0) {
        const LinkArea& link = links_[area];
        // Pieces of one link share a linkIndex, so moving between them sends no notification; -2
        // is sent once when the pointer leaves every link.
        if (link.linkIndex != hoverLink_) {
            hoverLink_ = link.linkIndex;
            if (notify_) {
                notify_(notifyMessage_, hoverLink_, notifyParam_);
            }
        }
        return !link.linkTarget.isEmpty();
    }
    if (hoverLink_ != -2) {
        hoverLink_ = -2;
        if (notify_) {
            notify_(notifyMessage_, hoverLink_, notifyParam_);
        }
    }
    return false;
}

bool CPPHtmlDrawer::FollowLink(int index) {
    if (index < 0 || index >= static_cast<int>(links_.size())) {
        return false;
    }
    const LinkArea link = links_[index];  // a receiver may redraw and clear the table
    if (link.linkTarget.isEmpty()) {
        return false;
    }
    if (link.linkKind == 1) {
        return urlOpener_ && urlOpener_(link.linkTarget);
    }
    // A receiver is only called with a nonzero message; kind 1 goes to the URL opener, and any
    // other kind is refused.
    if (link.linkKind == 2 && linkReceiver_ && linkMessage_ != 0) {
        linkReceiver_(linkMessage_, link.linkTarget, linkParam_);
        return true;
    }
    return false;
}

QSize CPPHtmlDrawer::LayoutDocument(LayoutRun& run, const QRect& rect) {
    // run_ points at the caller's LayoutRun only for the duration of the pass and is reset before
    // returning.
    run_ = &run;
    ApplyRule(QStringLiteral("body"));
    CreateFont();
    const QSize size = LayoutFlow(text_, 0, static_cast<int>(text_.size()), rect, maxWidth_, 0);
    run_ = nullptr;
    return size;
}

QSize CPPHtmlDrawer::LayoutFlow(const QString& text, int from, int to, const QRect& rect,
                                int wrapWidth, int depth) {
    int width = 0;
    int y = rect.top();
    int pos = from;
    while (pos <= to) {
        // Only the top level stops at the visible bottom; nested flows inside tables always run to
        // the end of their range.
        if (depth == 0 && y > run_->visibleBottom) {
            break;
        }
        // Beyond kMaxTableDepth no table is searched for, so the whole range is laid out as one
        // text block.
        const int start = depth < kMaxTableDepth ? FindTableStart(text, pos, to) : -1;
        const int blockEnd = start < 0 ? to : start;
        run_->topLevel = depth == 0;
        const QSize block =
            LayoutTextBlock(text, pos, blockEnd, QRect(rect.left(), y, rect.width(), 0), wrapWidth);
        y = AddExtent(y, block.height());
        width = std::max(width, block.width());
        if (start < 0) {
            break;
        }
        // The search for the matching end starts 6 characters in, past the "<table" of the start
        // tag.
        const int end = FindTableEnd(text, start + 6, to);
        const QSize table =
            LayoutTable(text, start, end, QRect(rect.left(), y, rect.width(), 0), depth);
        y = AddExtent(y, table.height());
        width = std::max(width, table.width());
        // A table ending at or past the range end finishes the loop; otherwise layout continues
        // after its closing tag.
        pos = end >= to ? to + 1 : PastTag(text, end, to);
    }
    return QSize(width, AddExtent(y, -static_cast<long long>(rect.top())));
}

}  // namespace qff
