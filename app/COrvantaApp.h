#pragma once

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "app/CMainFrame.h"
#include "app/SingleInstanceLock.h"

class QSocketNotifier;

namespace qff {

class OpenWithServer;

// The application: the single-instance guard, the settings' home, the look, the main
// frame, and as soon as the window is up the files of the command line listed, or the
// Select files dialog when there were none. While the window is open, a second start
// with files hands them to it ("Open with"), and they are listed as Select files lists
// them; a second start without files shows the single-instance notice. A termination
// request from the system (SIGTERM, SIGINT, SIGHUP) closes the program cleanly: the
// running pass is stopped and the workspace wiped.
class COrvantaApp : public QApplication {
    Q_OBJECT

  public:
    COrvantaApp(int& argc, char** argv);
    ~COrvantaApp() override;

    // The start-up sequence. False when the program must end at once (another
    // instance runs; the window could not be made); the exit code is then ExitCode().
    bool InitInstance(const CMainFrame::Options& options = {});
    int ExitCode() const { return exitCode_; }

    CMainFrame* MainFrame() const { return frame_; }

    // Files to list at start instead of opening the Select files dialog (full paths).
    void SetStartFiles(const QStringList& files) { startFiles_ = files; }

    // The window's first command once it is up: files lists the given files as Select
    // files would (duplicates get their notice); with none, Select files itself runs
    // when it is enabled.
    static void StartFirstCommand(CMainFrame& frame, const QStringList& files);

    // The lock file to use instead of this user's one (tests).
    void SetLockPath(const std::string& path) { lockPath_ = path; }

  private:
    void WatchTerminationSignals();
    bool HandToOpenWindow();

    std::string lockPath_ = SingleInstanceLock::DefaultPath();
    std::unique_ptr<SingleInstanceLock> lock_;
    QPointer<CMainFrame> frame_;
    QStringList startFiles_;
    OpenWithServer* openWith_ = nullptr;
    QSocketNotifier* signalNotifier_ = nullptr;
    int exitCode_ = 0;
};

}  // namespace qff
