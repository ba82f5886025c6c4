#pragma once

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "app/CMainFrame.h"
#include "app/SingleInstanceLock.h"
#include "app/StartArguments.h"

class QSocketNotifier;

namespace qff {

class OpenWithServer;
struct OpenWithResult;

// The application: the single-instance guard, the settings' home, the look, the main
// frame, and as soon as the window is up the files of the command line listed, or the
// Select files dialog when there were none. While the window is open, a second start
// with files hands them to it ("Open with"), and they are listed as Select files lists
// them; a second start without files shows the single-instance notice. A second start
// that finds the window still starting (the lock is taken, nothing listens yet) tries
// again for a few seconds, so that many starts at once each get their files listed.
// Names left out (no such file, not a Math File, not text) are named in the window
// with the reason, whichever start was given them. A termination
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

    // What the command line gave: the files to list at start instead of opening the
    // Select files dialog, and the names left out.
    void SetStartArguments(const StartArguments& start) { start_ = start; }

    // The window's first command once it is up: leftOut ("<name>: <why>") are named in
    // a notice; files are listed as Select files would (duplicates get their notice);
    // with none, Select files itself runs when it is enabled and nothing is listed yet
    // (files handed over while the window was starting).
    static void StartFirstCommand(CMainFrame& frame, const QStringList& files,
                                  const QStringList& leftOut = {});

    // How often a second start tries to reach a window that does not listen yet, and
    // the pause between tries: the bound on its wait for a window that is starting.
    static constexpr int kHandOverTries = 50;
    static constexpr int kHandOverPauseMs = 100;

    // The lock file to use instead of this user's one (tests).
    void SetLockPath(const std::string& path) { lockPath_ = path; }

  private:
    void WatchTerminationSignals();
    bool ReportHandOver(const OpenWithResult& result);

    std::string lockPath_ = SingleInstanceLock::DefaultPath();
    std::unique_ptr<SingleInstanceLock> lock_;
    QPointer<CMainFrame> frame_;
    StartArguments start_;
    OpenWithServer* openWith_ = nullptr;
    QSocketNotifier* signalNotifier_ = nullptr;
    int exitCode_ = 0;
};

}  // namespace qff
