// The main frame: its bars, keys, close rules and help, driven through the real window.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include "PackageFixture.h"
#include "WindowFixture.h"
#include "app/CMainFrame.h"
#include "app/Looks.h"
#include "controls/CXEditPrompt.h"
#include "engine/EngineHost.h"
#include "support/LiveProcess.h"
#include "view/COrvantaView.h"
#include "view/CPictureBox.h"

namespace qff::test {
namespace {

namespace fs = std::filesystem;

// Each test starts from a freshly made window; files is the temporary folder the tests create
// their damaged packages in.
class FrameWindow : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        MakeWindow();
    }

    // Lists a menu's entries in order, with "-" for each separator, so that a whole menu is
    // compared in one expectation; it assumes a menu with that object name exists.
    QStringList MenuTexts(const char* name) {
        QStringList texts;
        for (QAction* action : Frame().findChild<QMenu*>(name)->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return texts;
    }

    // Looks up an action by its object name; the result is null when no action has that name.
    QAction* Command(const char* name) { return Frame().findChild<QAction*>(name); }

    TempDir files;
};

TEST_F(FrameWindow, MenusToolbarAndStatusBarCarryTheirCommands) {
    EXPECT_EQ(MenuTexts("FileMenu"),
              (QStringList{"&Select File(s)\tCtrl+N", "-", "&Remove File(s)\tCtrl+O",
                           "&Repair File(s)\tCtrl+S", "-", "Browse folder", "Save file(s)", "-",
                           "E&xit"}));
    EXPECT_EQ(MenuTexts("HelpMenu"), (QStringList{"&About Quillmark Formula Fixer", "-",
                                                  "Software Help", "Visit Software WebPage"}));

    auto* toolbar = Frame().findChild<QToolBar*>("Standard");
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->windowTitle(), "Standard");
    QStringList tips;
    for (QAction* action : toolbar->actions()) {
        tips << action->toolTip();
        EXPECT_FALSE(action->icon().isNull());
    }
    EXPECT_EQ(tips, (QStringList{"Select file(s)", "Remove file(s)", "Repair file(s)",
                                 "Browse folder", "Save file(s)", "Help", "About"}));
    EXPECT_EQ(Command("RepairFilesCommand")->statusTip(), "Repair corrupt .odf file(s)");

    EXPECT_EQ(Frame().StatusText(), "Quillmark Formula Fixer");
    // The status text pane is fixed at 500 pixels wide, and the three key indicators must exist as
    // named labels.
    EXPECT_EQ(Frame().findChild<QLabel*>("StatusText")->width(), 500);
    for (const char* name : {"IndicatorCAP", "IndicatorNUM", "IndicatorSCRL"}) {
        EXPECT_NE(Frame().findChild<QLabel*>(name), nullptr) << name;
    }
}

TEST_F(FrameWindow, CommandsFollowTheViewsFlags) {
    EXPECT_TRUE(Command("SelectFilesCommand")->isEnabled());
    EXPECT_FALSE(Command("RemoveFilesCommand")->isEnabled());
    EXPECT_FALSE(Command("RepairFilesCommand")->isEnabled());
    EXPECT_FALSE(Command("SaveFilesCommand")->isEnabled());
    // A selection alone enables Remove and Repair, while Browse folder stays disabled.
    SelectFiles({"/x/a.odf"});
    EXPECT_TRUE(Command("RemoveFilesCommand")->isEnabled());
    EXPECT_TRUE(Command("RepairFilesCommand")->isEnabled());
    EXPECT_FALSE(Command("BrowseFolderCommand")->isEnabled());
}

TEST_F(FrameWindow, KeysSelectWithCtrlNAndCtrlOAndSaveOnlyWhenAllowed) {
    QTest::keyClick(&Frame(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(&Frame(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs.openCalls, 2);  // Ctrl+O selects files, it does not remove them

    // Ctrl+S before any repair does nothing at all.
    const fs::path a = MakeDamagedPackage(files.path(), "a.odf", "x", false);
    SelectFiles({QString::fromStdString(a.string())});
    // The rows are selected but not yet repaired, so Ctrl+S must neither start a pass nor show a
    // notice.
    QTest::keyClick(&Frame(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(View().PassActive());
    EXPECT_TRUE(notices.empty());

    Click("RepairFiles");
    WaitForPass();
    // Once a repair has run and a destination is typed, Ctrl+S saves the package as "MENDED_" plus
    // the file name in that folder.
    Find<CXEditPrompt>("Destination")->SetText(QString::fromStdString(files.path().string()));
    QTest::keyClick(&Frame(), Qt::Key_S, Qt::ControlModifier);  // saves, does not repair
    WaitForPass();
    EXPECT_TRUE(fs::exists(files.path() / "MENDED_a.odf"));
}

TEST_F(FrameWindow, CloseAskedNoKeepsEverything) {
    const fs::path a = MakeDamagedPackage(files.path(), "a.odf", "x", false);
    SelectFiles({QString::fromStdString(a.string())});
    RepairAndWait();
    // The queued No answers the exit question, so close returns false, the window stays, and the
    // repaired row's folder is kept.
    answers.push_back(kIdNo);
    EXPECT_FALSE(Frame().close());
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_TRUE(fs::is_directory(View().RowFolder(0)));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "Do you really want to exit?");
    // The question appears as one yes/no notice with the question icon.
    EXPECT_EQ(notices[0].style, kMbYesNo | kMbIconQuestion);

    // Yes: the window goes and so does the workspace.
    EXPECT_TRUE(Frame().close());
    EXPECT_FALSE(fs::exists(WorkspaceRoot()));
}

TEST_F(FrameWindow, CloseWhileAPassRunsIsRefused) {
    const fs::path a = MakeDamagedPackage(files.path(), "a.odf", "x", false);
    SelectFiles({QString::fromStdString(a.string())});
    bool refused = false;
    // This runs on each pass call. The first time JobRunning reads 1, it tries to close the window
    // and records whether that was refused; the flag stops any later attempt.
    WatchPassCalls([&] {
        if (!refused && Frame().JobRunning().load() == 1) {
            refused = !Frame().close();
        }
    });
    RepairAndWait();
    ASSERT_TRUE(refused);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "Please stop the running process before closing the application.");
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_TRUE(fs::is_directory(View().RowFolder(0)));
}

TEST_F(FrameWindow, HelpWithoutItsFileSaysToReinstall) {
    // The check relies on there being no file at the help path, so the not-found notice is the
    // only outcome.
    ASSERT_FALSE(fs::exists(CMainFrame::HelpFilePath().toStdString()));
    Frame().OnHelpContents();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text,
              "Quillmark Formula Fixer help file not found, please re-install the software. ");
    EXPECT_EQ(notices[0].style, kMbIconInformation);
}

TEST_F(FrameWindow, LogoSitsTopRightAndTheFrameKeepsItsMinimumSize) {
    auto* logo = Frame().findChild<QLabel*>("Logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->geometry(), QRect(Frame().width() - 250, 28, 245, 50));
    EXPECT_EQ(logo->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(logo, QPoint(10, 10));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Frame().StatusText() == QString("Quillmark Formula Fixer"); }));

    // The minimum counts the whole window: the offscreen platform draws a frame of its
    // own around the client area.
    Frame().resize(300, 200);
    // Asking for 300 by 200 leaves the whole window at its 650 by 450 minimum.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Frame().frameGeometry().size() == QSize(650, 450); }))
        << Frame().frameGeometry().width() << " x " << Frame().frameGeometry().height();
    // This is the offscreen frame's own border. If it added 16 by 30, the client area would have
    // to be 634 by 420.
    const QSize frame = Frame().frameGeometry().size() - Frame().size();
    EXPECT_EQ(Frame().size(), QSize(650, 450) - frame);
    EXPECT_EQ(logo->geometry(), QRect(Frame().width() - 250, 28, 245, 50));
}

TEST_F(FrameWindow, PreviewIsTheSystemFaceWithBlackTextInEveryLook) {
    const QColor face = CPictureBox::SystemButtonFace();
    QSettings settings(QStringLiteral("QuillmarkFormulaFixer"),
                       QStringLiteral("Quillmark Formula Fixer"));
    // Each look from 210 through 218 is stored in the settings, and the window is rebuilt so that
    // it applies; the application palette must then match that look's palette.
    for (int look = 210; look <= 218; ++look) {
        SCOPED_TRACE(look);
        settings.setValue(QStringLiteral("ApplicationLook"), look);
        settings.sync();
        MakeWindow();
        ASSERT_EQ(QApplication::palette().color(QPalette::Button),
                  looks::For(look).palette.color(QPalette::Button));
        auto* preview = Find<CPictureBox>("Preview");
        ASSERT_NE(preview, nullptr);
        const QImage image = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Pixels two in from opposite corners must be exactly the system button face, whichever
        // look is active.
        EXPECT_EQ(image.pixelColor(2, 2), face);
        EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() - 3), face);
        // "No .odf file(s) is available" in black from (10, 20).
        int darkest = 255;
        // This scans the 140 by 20 box where the empty-list text is drawn. A darkest gray below 40
        // shows that black text is there on the light face.
        for (int y = 20; y < 40; ++y) {
            for (int x = 10; x < 150; ++x) {
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
            }
        }
        EXPECT_LT(darkest, 40);
    }
    // The stored look is removed so that later tests start from the default.
    settings.remove(QStringLiteral("ApplicationLook"));
}

TEST_F(FrameWindow, AStartLeftoverWorkspaceIsWipedWhenTheViewIsMade) {
    // What an earlier run left behind.
    const fs::path leftover = WorkspaceRoot() / "old.odf0";
    // A workspace folder with content already exists before the window is made; making the window
    // must remove the whole workspace root.
    fs::create_directories(leftover);
    WriteFile(leftover / "content.xml", "old");
    MakeWindow();
    EXPECT_FALSE(fs::exists(WorkspaceRoot()));
}

// Two windows of one user side by side (the single-instance lock could not be taken):
// neither wipes the other's repair, at its start, its passes, a new selection or its end.
// A window that ended without wiping its folder leaves it to the next start.
TEST_F(FrameWindow, AnotherOpenWindowsRepairSurvivesThisOne) {
    LiveProcess open;
    LiveProcess ended;
    const fs::path root = WorkspaceRoot().parent_path();
    // Each process's folder sits beside this window's workspace root, named by its owner. One
    // process stays alive, and the other is ended before the window is made.
    const fs::path theirs = root / open.Owner().FolderName() / "a.odf0";
    const fs::path crashed = root / ended.Owner().FolderName() / "a.odf0";
    ended.End();
    for (const fs::path& folder : {theirs, crashed}) {
        fs::create_directories(folder);
        WriteFile(folder / "content.xml", "salvage");
    }
    MakeWindow();
    EXPECT_TRUE(fs::exists(theirs / "content.xml"));
    // Only the ended process's folder is wiped at start; the live one keeps its salvage file.
    EXPECT_FALSE(fs::exists(crashed.parent_path()));

    const fs::path a = MakeDamagedPackage(files.path(), "a.odf", "x", false);
    SelectFiles({Q(a)});
    RepairAndWait();
    ASSERT_TRUE(fs::is_directory(View().RowFolder(0)));
    // This window's repair goes into its own workspace root, never into the live process's folder.
    EXPECT_EQ(View().RowFolder(0).parent_path(), WorkspaceRoot());
    EXPECT_NE(WorkspaceRoot(), theirs.parent_path());
    // A second repair, a new selection and the final close must all leave the live process's
    // content in place.
    RepairAndWait();
    SelectFiles({Q(a)});
    EXPECT_TRUE(fs::exists(theirs / "content.xml"));
    EXPECT_TRUE(Frame().close());
    EXPECT_TRUE(fs::exists(theirs / "content.xml"));
}

}  // namespace
}  // namespace qff::test
