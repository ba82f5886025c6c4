#include "app/OpenedFiles.h"

#include <QApplication>
#include <QTimer>
#include <utility>

#include "app/CMainFrame.h"
#include "view/COrvantaView.h"
#include "view/EngineQtSeam.h"

namespace qff {

OpenedFiles::OpenedFiles(CMainFrame* frame, QObject* parent) : QObject(parent), frame_(frame) {
    connect(frame->View(), &COrvantaView::passFinished, this, &OpenedFiles::ListWaiting);
}

QString OpenedFiles::ArrivedDuringPassLine(int count) {
    return QStringLiteral("%1 file(s) received while the process was running are now listed....")
        .arg(count);
}

void OpenedFiles::Add(const QStringList& files) {
    waiting_ << files;
    BringToFront();
    ListWaiting();
}

void OpenedFiles::ListWaiting() {
    if (!frame_ || waiting_.isEmpty()) {
        return;
    }
    COrvantaView* view = frame_->View();
    if (view->PassActive() || frame_->JobRunning().load(std::memory_order_relaxed) != 0) {
        waitedForPass_ = true;  // the pass's end calls again
        return;
    }
    // Still listing the last ones (their duplicate notices are up), or a dialog,
    // notice or question is up: listing now would run inside it.
    if (listing_ || QApplication::activeModalWidget() != nullptr) {
        QTimer::singleShot(250, this, &OpenedFiles::ListWaiting);
        return;
    }
    const QStringList files = std::exchange(waiting_, {});
    const bool afterPass = std::exchange(waitedForPass_, false);
    listing_ = true;
    view->AddChosenFiles(files);
    listing_ = false;
    if (afterPass) {
        // After the line Select files leaves in the log.
        view->AppendLogLine(
            QStringLiteral("\r\n") + ArrivedDuringPassLine(static_cast<int>(files.size())),
            LogColour(kLogBlack));
    }
}

void OpenedFiles::BringToFront() {
    if (!frame_) {
        return;
    }
    if (frame_->isMinimized()) {
        frame_->setWindowState(frame_->windowState() & ~Qt::WindowMinimized);
    }
    frame_->show();
    frame_->raise();
    frame_->activateWindow();
    // A window manager that refuses to hand over the focus: the task bar entry asks for
    // the user's attention instead.
    QTimer::singleShot(500, frame_, [frame = frame_] {
        if (frame && !frame->isActiveWindow()) {
            QApplication::alert(frame);
        }
    });
}

}  // namespace qff
