#include "app/COrvantaApp.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "app/OpenWithChannel.h"
#include "app/OpenedFiles.h"
#include "app/ProgramName.h"
#include "feedback/ShowAppMessage.h"
#include "res/Version.h"
#include "view/COrvantaView.h"
#include "view/EngineQtSeam.h"

namespace qff {

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

COrvantaApp::COrvantaApp(int& argc, char** argv) : QApplication(argc, argv) {
    setOrganizationName(QString::fromUtf8(version::kSettingsOrganisation));
    setApplicationName(QString::fromUtf8(version::kProduct));
    // No display name: the platform would append it to every window title that does
    // not already end with it ("About ... v1.0 — Quillmark Formula Fixer").
    setDesktopFileName(QString::fromUtf8(kProgramName));
}

COrvantaApp::~COrvantaApp() {
    delete frame_.data();
}

bool COrvantaApp::InitInstance(const CMainFrame::Options& options) {
    lock_ = std::make_unique<SingleInstanceLock>(lockPath_);
    for (int tries = 1; !lock_->Acquire() && lock_->AlreadyExisted(); ++tries) {
        if (start_.handOver.isEmpty()) {
            QMessageBox::information(
                nullptr, QString::fromUtf8(version::kProduct),
                QStringLiteral("Another instance of application is already running"));
            exitCode_ = 0;
            return false;
        }
        const OpenWithResult result =
            SendNamesToOpenWindow(OpenWithSocketPath(lockPath_), start_.handOver);
        if (result.outcome != OpenWithResult::Outcome::NotListening || tries >= kHandOverTries) {
            return ReportHandOver(result);
        }
        // The window holding the lock is still starting, or has just ended: then this
        // start takes the lock and becomes the window.
        QThread::msleep(kHandOverPauseMs);
    }
    const bool guarded = lock_->FailureText().empty();
    if (!guarded) {
        // The guard cannot work here; say so, and let the user work all the same.
        QMessageBox::warning(nullptr, QString::fromUtf8(version::kProduct),
                             FromEngineText(lock_->FailureText()));
    }
    // Only the holder of the lock listens, and at once, so that a start meanwhile finds
    // the socket: a socket found there was left by a window that ended without removing
    // it, and is replaced. Without the lock there is no listening either, as a second
    // window must not take the first one's files. What arrives waits in the socket until
    // the window's event loop runs.
    if (guarded) {
        openWith_ = new OpenWithServer(this);
        QString error;
        if (!openWith_->Listen(OpenWithSocketPath(lockPath_), &error)) {
            std::fprintf(stderr, "%s: files opened while the window is open cannot reach it: %s\n",
                         kProgramName, error.toLocal8Bit().constData());
        }
    }
    setQuitOnLastWindowClosed(true);
    frame_ = new CMainFrame(options);
    WatchTerminationSignals();
    if (openWith_ != nullptr) {
        connect(openWith_, &OpenWithServer::filesArrived, new OpenedFiles(frame_, frame_),
                &OpenedFiles::Add);
    }
    // A closing window takes no more files, and lets the next start be the window while
    // it still wipes its own folder (which no start wipes while this process lives):
    // a start meanwhile finds nothing listening, tries again, and then takes the lock.
    connect(frame_, &CMainFrame::closing, this, [this] {
        delete openWith_;
        openWith_ = nullptr;
        lock_.reset();
    });
    frame_->showMaximized();
    // The files of the command line, or the open-file dialog, as soon as the window is up.
    QTimer::singleShot(0, frame_,
                       [frame = frame_, files = start_.files, leftOut = start_.LeftOutLines()] {
                           if (frame) {
                               StartFirstCommand(*frame, files, leftOut);
                           }
                       });
    return true;
}

bool COrvantaApp::ReportHandOver(const OpenWithResult& result) {
    switch (result.outcome) {
        case OpenWithResult::Outcome::Delivered:
            // The names left out here have their lines above; those the window finds
            // it cannot list (a file gone meanwhile) it names itself.
            if (result.leftOut > 0 || !start_.LeftOutLines().isEmpty()) {
                std::fprintf(stderr,
                             "%s: the open window names the files it did not list, and why\n",
                             kProgramName);
            }
            exitCode_ = 0;
            return false;
        case OpenWithResult::Outcome::NotListening:
        case OpenWithResult::Outcome::NoAnswer:
            std::fprintf(stderr,
                         "%s: another instance holds the lock, but %s; these files were not "
                         "listed:\n",
                         kProgramName, result.text.toLocal8Bit().constData());
            break;
        case OpenWithResult::Outcome::Refused:
            std::fprintf(stderr,
                         "%s: the open window refused the files: %s; these files were not "
                         "listed:\n",
                         kProgramName, result.text.toLocal8Bit().constData());
            break;
    }
    // Nothing is lost: the names go to the terminal, one a line, as they were given.
    for (const QString& file : start_.files) {
        std::fprintf(stderr, "%s\n", QFile::encodeName(file).constData());
    }
    exitCode_ = 1;
    return false;
}

void COrvantaApp::StartFirstCommand(CMainFrame& frame, const QStringList& files,
                                    const QStringList& leftOut) {
    if (!leftOut.isEmpty()) {
        ShowAppMessage(nullptr, OpenedFiles::LeftOutNotice(leftOut), kMbIconInformation);
    }
    if (!files.isEmpty()) {
        frame.View()->AddChosenFiles(files);
    } else if (frame.View()->SelectEnabled() && frame.View()->RowCount() == 0) {
        frame.View()->OnSelectFiles();
    }
}

void COrvantaApp::WatchTerminationSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        return;
    }
    signalNotifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        if (frame_) {
            frame_->ShutDown();
        } else {
            quit();
        }
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(sig, &action, nullptr);
    }
}

}  // namespace qff
