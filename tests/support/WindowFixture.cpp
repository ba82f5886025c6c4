/*
 * Implements the window test fixture. SetUp installs the scripted dialogs and a message handler
 * that records each notice and answers it from the test's queue, then empties the workspace
 * folder. MakeWindow builds and shows the real main frame and sizes it so that the view gets the
 * requested client area. The other helpers find named child controls, click them, read the list
 * and log, and poll the view until no pass is active. TearDown waits for the pass before it
 * releases the watcher and the frame, then removes the handlers and wipes the workspace again.
 */
#include "WindowFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include "PackageFixture.h"
#include "app/CMainFrame.h"
#include "controls/CTarnixListCtrl.h"
#include "engine/EngineHost.h"
#include "engine/RepairWorkspace.h"
#include "feedback/ActivityLog.h"
#include "feedback/ShowAppMessage.h"
#include "view/COrvantaView.h"

namespace qff::test {

namespace {

// A pass's call into the view arrives as a queued call event on the view.
class CallWatcher : public QObject {
  public:
    explicit CallWatcher(std::function<void()> watch) : watch_(std::move(watch)) {}

  protected:
    // Every event for the view passes through here, but only MetaCall events, which carry queued
    // calls, trigger the watch. The base filter returns false, so the event still reaches the
    // view.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) {
            watch_();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> watch_;
};

}  // namespace

// The call is counted and whileOpen runs before any answer is taken, so a test can act while the
// dialog would be up even when the queue is empty and the answer is Cancel.
QStringList ScriptedDialogs::GetOpenFileNames(QWidget*) {
    ++openCalls;
    if (whileOpen) {
        whileOpen();
    }
    if (files.empty()) {
        return {};
    }
    QStringList next = files.front();
    files.pop_front();
    return next;
}

QString ScriptedDialogs::GetExistingFolder(QWidget*) {
    if (folders.empty()) {
        return {};
    }
    QString next = folders.front();
    folders.pop_front();
    return next;
}

void WindowTest::SetUp() {
    FileDialogs::Install(&dialogs);
    // Notices without the kMbYesNo bit are answered kIdOk. Questions take the front of answers, or
    // kIdYes when it is empty. Every notice is recorded first, whatever its answer.
    SetAppMessageHandler([this](QWidget* owner, const QString& text, unsigned style) {
        Notice notice{text, style, owner != nullptr, QThread::currentThread() == qApp->thread()};
        notices.push_back(notice);
        if (onNotice) {
            onNotice(notice);
        }
        if ((style & kMbYesNo) == 0) {
            return kIdOk;
        }
        if (answers.empty()) {
            return kIdYes;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    });
    // Nothing of an earlier test's workspace may leak into this one.
    WipeFolder(GetWorkspaceRoot());
}

void WindowTest::TearDown() {
    // The pass is waited for while the frame still exists. The filter comes off the view before
    // the watcher is freed, and onNotice is cleared so that nothing the test captured is called
    // after this point.
    if (frame_) {
        WaitForPass();
        onNotice = nullptr;
        if (watcher_) {
            View().removeEventFilter(watcher_.get());
        }
    }
    watcher_.reset();
    frame_.reset();
    SetAppMessageHandler({});
    FileDialogs::Install(nullptr);
    WipeFolder(GetWorkspaceRoot());
}

void WindowTest::MakeWindow(int width, int height) {
    CMainFrame::Options options;
    options.splash = false;
    frame_ = std::make_unique<CMainFrame>(options);
    frame_->show();
    // The frame's bars take their share; the view gets the rest.
    const QSize extra = frame_->size() - View().size();
    // For example, a frame of 1100x760 around a view of 1024x700 gives an extra of 76x60, so a
    // request for 1024x700 resizes the frame to 1100x760.
    frame_->resize(width + extra.width(), height + extra.height());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    // The new size arrives through the window system later, so it is polled. A mismatch is
    // reported but does not stop the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return View().size() == QSize(width, height); }));
}

COrvantaView& WindowTest::View() const {
    return *frame_->View();
}

QWidget* WindowTest::Control(const char* name) const {
    // A missing control fails the test but still returns nullptr, so Find yields nullptr as well.
    auto* control = frame_->findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

void WindowTest::Click(const char* name) {
    auto* button = Find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr);
    // A disabled button ignores the click, and without this check the test would go on as though
    // the click had happened.
    ASSERT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

void WindowTest::SelectFiles(const QStringList& paths) {
    // The answer is queued before the click because the button's handler opens the dialog, which
    // takes answers from the front of files.
    dialogs.files.push_back(paths);
    Click("SelectFiles");
}

void WindowTest::RepairAndWait() {
    Click("RepairFiles");
    WaitForPass();
}

void WindowTest::WaitForPass(int timeoutMs) {
    // A timeout is reported as a failure, and the test keeps running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !View().PassActive(); }, timeoutMs));
}

void WindowTest::WatchPassCalls(std::function<void()> watch) {
    watcher_ = std::make_unique<CallWatcher>(std::move(watch));
    View().installEventFilter(watcher_.get());
}

QStringList WindowTest::Rows() const {
    QStringList rows;
    auto* list = Find<CTarnixListCtrl>("FileList");
    for (int i = 0; i < list->GetItemCount(); ++i) {
        rows << list->GetItemText(i);
    }
    return rows;
}

QString WindowTest::LogText() const {
    return Find<ActivityLog>("ActivityLog")->LogText();
}

std::filesystem::path WindowTest::WorkspaceRoot() const {
    return View().WorkspaceRoot();
}

std::filesystem::path MakeDamagedPackage(const std::filesystem::path& folder,
                                         const std::string& name, const std::string& formula,
                                         bool pictures) {
    const std::filesystem::path path = folder / name;
    // The package is cut at its first central directory signature, so only the local headers and
    // their data remain in the file.
    WriteFile(path, CutCentralDirectory(BuildPackage(FormulaMembers(formula, pictures))));
    return path;
}

}  // namespace qff::test
