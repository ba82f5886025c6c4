#include "app/COrvantaApp.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>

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
    setDesktopFileName(QStringLiteral("quillmark-formula-fixer"));
}

COrvantaApp::~COrvantaApp() {
    delete frame_.data();
}

bool COrvantaApp::InitInstance(const CMainFrame::Options& options) {
    lock_ = std::make_unique<SingleInstanceLock>(lockPath_);
    if (!lock_->Acquire()) {
        if (lock_->AlreadyExisted()) {
            QMessageBox::information(
                nullptr, QString::fromUtf8(version::kProduct),
                QStringLiteral("Another instance of application is already running"));
            exitCode_ = 0;
            return false;
        }
        // The guard cannot work here; say so, and let the user work all the same.
        QMessageBox::warning(nullptr, QString::fromUtf8(version::kProduct),
                             FromEngineText(lock_->FailureText()));
    }
    setQuitOnLastWindowClosed(true);
    frame_ = new CMainFrame(options);
    WatchTerminationSignals();
    frame_->showMaximized();
    // The files of the command line, or the open-file dialog, as soon as the window is up.
    QTimer::singleShot(0, frame_, [frame = frame_, files = startFiles_] {
        if (frame) {
            StartFirstCommand(*frame, files);
        }
    });
    return true;
}

void COrvantaApp::StartFirstCommand(CMainFrame& frame, const QStringList& files) {
    if (!files.isEmpty()) {
        frame.View()->AddChosenFiles(files);
    } else if (frame.View()->SelectEnabled()) {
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
