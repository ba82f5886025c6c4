/*
 * Adapts the HTML drawer to the message box's markup interface. The constructor wires two hooks:
 * the drawer's repaint notice calls the box's hover callback, and the drawer's URL opener sends
 * each href target through TargetUrl to the desktop handler. Measuring, drawing, hit testing,
 * hover tracking and following a link are passed straight to the drawer, so they act on whatever
 * the last MeasureHtml call parsed. HrefTarget reads the drawer's recorded link areas itself.
 */
#include "htmlbox/MessageBoxHtmlMarkup.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace qff {

namespace {
// The message the drawers use to ask the box for a repaint of its HTML bands.
constexpr int kRepaintMessage = 0x8064;
}  // namespace

MessageBoxHtmlMarkup::MessageBoxHtmlMarkup() {
    // The notice arrives with kRepaintMessage whenever the drawer wants the bands repainted; its
    // arguments are ignored, and nothing happens until SetHoverCallback has given a callback.
    drawer_.SetNotify(
        [this](int, int, std::uintptr_t) {
            if (hoverCallback_) {
                hoverCallback_();
            }
        },
        kRepaintMessage, 0);
    // The opener's result, the desktop handler's success, is what the drawer gets back when it
    // opens a link.
    drawer_.SetUrlOpener(
        [](const QString& target) { return QDesktopServices::openUrl(TargetUrl(target)); });
}

QUrl MessageBoxHtmlMarkup::TargetUrl(const QString& target) {
    QString text = target;
    // The markup writes "<" as "<<", so "a<<b" becomes "a<b" before any path test.
    text.replace(QStringLiteral("<<"), QStringLiteral("<"));
    if (QDir::isAbsolutePath(text)) {
        return QUrl::fromLocalFile(text);
    }
    // A folder typed as a relative path still names that folder.
    if (const QFileInfo local(text); !text.contains(QLatin1Char(':')) && local.exists()) {
        return QUrl::fromLocalFile(local.absoluteFilePath());
    }
    // Tolerant mode lets Qt repair common slips such as spaces instead of rejecting the text.
    return QUrl(text, QUrl::TolerantMode);
}

QSize MessageBoxHtmlMarkup::Measure(QPainter* dc, const QString& html) {
    return drawer_.MeasureHtml(dc, html);
}

void MessageBoxHtmlMarkup::Draw(const QRect& rect, QPainter* dc) {
    drawer_.DrawHtml(rect, dc);
}

int MessageBoxHtmlMarkup::FindLinkAt(const QPoint& point) const {
    return drawer_.FindLinkAt(point);
}

bool MessageBoxHtmlMarkup::TrackLinkHover(const QPoint& point) {
    return drawer_.TrackLinkHover(point);
}

QString MessageBoxHtmlMarkup::HrefTarget(int index) const {
    const auto& links = drawer_.Links();
    // An out-of-range index, negative or past the last area, gives the empty string rather than
    // failing.
    if (index < 0 || index >= static_cast<int>(links.size())) {
        return {};
    }
    const LinkArea& link = links[static_cast<size_t>(index)];
    // A msg link (kind 2) has no href target and also gives the empty string.
    return link.linkKind == 1 ? link.linkTarget : QString();
}

bool MessageBoxHtmlMarkup::FollowLink(int index) {
    return drawer_.FollowLink(index);
}

void MessageBoxHtmlMarkup::SetHoverCallback(std::function<void()> callback) {
    hoverCallback_ = std::move(callback);
}

void MessageBoxHtmlMarkup::RegisterIcon(const QIcon* icon) {
    drawer_.RegisterHandle(icon);
}

// Callers get the markup through the base-class pointer.
std::unique_ptr<MessageBoxMarkup> MakeHtmlMarkup() {
    return std::make_unique<MessageBoxHtmlMarkup>();
}

}  // namespace qff
