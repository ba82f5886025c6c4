#include "app/OpenedFiles.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <utility>

#include "app/CMainFrame.h"
#include "app/StartArguments.h"
#include "feedback/ShowAppMessage.h"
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

QString OpenedFiles::AddedToRepairedListLine(int count) {
    return QStringLiteral(
               "%1 file(s) received from outside the window are now listed below the "
               "repaired file(s)....")
        .arg(count);
}

QString OpenedFiles::LeftOutNotice(const QStringList& lines) {
    QString text = QStringLiteral("These file(s) were not listed:");
    for (qsizetype i = 0; i < lines.size() && i < kNoticeLines; ++i) {
        text += QStringLiteral("<br>") + EscapeMarkup(lines[i]);
    }
    if (lines.size() > kNoticeLines) {
        text += QStringLiteral("<br>and %1 more.").arg(lines.size() - kNoticeLines);
    }
    return text;
}

void OpenedFiles::Add(const QStringList& files, const QStringList& leftOut) {
    waiting_ << files;
    leftOut_ << leftOut;
    BringToFront();
    ListWaiting();
}

void OpenedFiles::ListWaiting() {
    if (!frame_ || (waiting_.isEmpty() && leftOut_.isEmpty())) {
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
    QStringList leftOut = std::exchange(leftOut_, {});
    QStringList files;
    // A file may have gone between the second start and now.
    for (const QString& file : std::exchange(waiting_, {})) {
        const QFileInfo info(file);
        if (info.isFile()) {
            files << file;
        } else {
            leftOut << file + QStringLiteral(": ") +
                           StartArguments::LeftOutText(StartArguments::LeftOut::NoSuchFile);
        }
    }
    const bool afterPass = std::exchange(waitedForPass_, false);
    const bool keepsRepair = view->ListRepaired() && view->RowCount() > 0;
    listing_ = true;
    const int added = files.isEmpty() ? 0 : view->AddOpenedFiles(files);
    if (added > 0 && (afterPass || keepsRepair)) {
        // After the line Select files leaves in the log, or below the pass's lines.
        view->AppendLogLine(QStringLiteral("\r\n") + (afterPass ? ArrivedDuringPassLine(added)
                                                                : AddedToRepairedListLine(added)),
                            LogColour(kLogBlack));
    }
    if (!leftOut.isEmpty()) {
        ShowAppMessage(nullptr, LeftOutNotice(leftOut), kMbIconInformation);
    }
    listing_ = false;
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
