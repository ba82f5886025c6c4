// The main view's layout at several sizes and its six states with every transition.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "PackageFixture.h"
#include "WindowFixture.h"
#include "app/CMainFrame.h"
#include "controls/CTarnixListCtrl.h"
#include "controls/CXEditPrompt.h"
#include "feedback/ActivityLog.h"
#include "feedback/HintBox.h"
#include "htmlbox/FontCellHeight.h"
#include "view/COrvantaView.h"
#include "view/ViewLayout.h"

namespace qff::test {
namespace {

namespace fs = std::filesystem;

// ---- Layout ------------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    int width, height;
    bool fileRow, totalRow;
    QRect destination, log, fileBar, totalBar;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, PlacesControlsForTheSize) {
    const LayoutCase& c = GetParam();
    const ViewLayout l = ViewLayout::Compute(c.width, c.height, c.fileRow, c.totalRow);
    EXPECT_EQ(l.destination, c.destination);
    EXPECT_EQ(l.log, c.log);
    EXPECT_EQ(l.fileProgress, c.fileBar);
    EXPECT_EQ(l.totalProgress, c.totalBar);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LayoutTable,
    ::testing::Values(
        // The smallest frame's client area: the destination edit is 49 pixels wide.
        LayoutCase{"Min", 634, 391, false, false, {305, 227, 49, 22}, {10, 256, 614, 65}, {}, {}},
        // Odd height: the middle rounds down.
        LayoutCase{
            "OddHeight", 1000, 601, false, false, {305, 332, 415, 22}, {10, 361, 980, 170}, {}, {}},
        // Both rows: the log is 35 pixels shorter, bars at bottom+5 and bottom+28.
        LayoutCase{"Repairing",
                   1000,
                   600,
                   true,
                   true,
                   {305, 332, 415, 22},
                   {10, 361, 980, 134},
                   {165, 500, 825, 13},
                   {165, 523, 825, 13}},
        // Total row alone: 20 pixels shorter, the total bar right below the log.
        LayoutCase{"Saving",
                   1000,
                   600,
                   false,
                   true,
                   {305, 332, 415, 22},
                   {10, 361, 980, 149},
                   {},
                   {165, 515, 825, 13}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(LayoutFixed, RightAlignedControlsFollowTheWidth) {
    const ViewLayout l = ViewLayout::Compute(1280, 727, false, false);
    EXPECT_EQ(l.preview, QRect(1070, 113, 200, 275));
    EXPECT_EQ(l.fileList, QRect(10, 113, 1050, 275));
    EXPECT_EQ(l.save, QRect(1060, 393, 70, 26));
    EXPECT_EQ(l.exit, QRect(1215, 687, 55, 30));
    EXPECT_EQ(l.hint, QRect(75, 677, 310, 45));
    EXPECT_EQ(QSize(l.listBackgroundWidth, l.listBackgroundHeight), QSize(1050, 290));
}

class ViewWindow : public WindowTest {};

TEST_F(ViewWindow, ControlsSitWhereTheLayoutPutsThem) {
    for (QSize size : {QSize(650, 420), QSize(1280, 700), QSize(900, 555)}) {
        MakeWindow(size.width(), size.height());
        const ViewLayout l = ViewLayout::Compute(size.width(), size.height(), false, false);
        EXPECT_EQ(Control("Destination")->geometry(), l.destination);
        EXPECT_EQ(Control("ActivityLog")->geometry(), l.log);
        EXPECT_EQ(Control("FileList")->geometry(), l.fileList);
        EXPECT_EQ(Control("Preview")->geometry(), l.preview);
        EXPECT_EQ(Control("Exit")->geometry(), l.exit);
    }
}

// The two labels keep the 16-pixel bold label font even where their text is wider
// than their rectangle; a smaller font would shrink them out of line with the design.
TEST_F(ViewWindow, LabelsKeepTheLabelFontWhereTheirTextDoesNotFit) {
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setStyleHint(QFont::SansSerif);
    labelFont.setWeight(QFont::Bold);
    labelFont = FontOfCellHeight(labelFont, 16);
    for (QSize size : {QSize(650, 420), QSize(1280, 700)}) {
        MakeWindow(size.width(), size.height());
        for (const char* name : {"DestinationLabel", "PreviewLabel"}) {
            SCOPED_TRACE(name);
            const auto* label = Find<QLabel>(name);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->font().pixelSize(), labelFont.pixelSize());
            EXPECT_EQ(label->font().weight(), QFont::Bold);
        }
    }
}

// ---- States ------------------------------------------------------------------------

enum class ProgressRows { None, Both, TotalOnly };

struct State {
    const char* name;
    bool select, remove, repair, saveGroup;
    bool stopShown;
    ProgressRows rows;
    HintBox::Hint hint;
    int jobRunning;
};

const State kEmpty{"ViewEmpty",        true, false, false, false, false, ProgressRows::None,
                   HintBox::HintStart, 0};
const State kListed{"ViewListed",       true, true, true, false, false, ProgressRows::None,
                    HintBox::HintStart, 0};
const State kRepairing{"ViewRepairing",        false, false, false, false, true, ProgressRows::Both,
                       HintBox::HintRepairing, 1};
const State kRepaired{"ViewRepaired",        true, true, true, true, false, ProgressRows::None,
                      HintBox::HintRepaired, 0};
const State kSaving{"ViewSaving",        false, false, false, false, true, ProgressRows::TotalOnly,
                    HintBox::HintSaving, 1};
const State kSaved{"ViewSaved",        true, true, true, true, false, ProgressRows::None,
                   HintBox::HintSaved, 0};

class ViewStates : public WindowTest {
  protected:
    // Checks every control and flag the state table names.
    void ExpectState(const State& s) {
        SCOPED_TRACE(s.name);
        COrvantaView& v = View();
        EXPECT_EQ(Control("SelectFiles")->isEnabled(), s.select);
        EXPECT_EQ(Control("RemoveFiles")->isEnabled(), s.remove);
        EXPECT_EQ(Control("RepairFiles")->isEnabled(), s.repair);
        for (const char* name : {"Browse", "Save", "ExtractMedia", "Destination"}) {
            EXPECT_EQ(Control(name)->isEnabled(), s.saveGroup) << name;
        }
        EXPECT_EQ(Control("Stop")->isVisible(), s.stopShown);
        if (s.stopShown) {
            EXPECT_TRUE(Control("Stop")->isEnabled());
        }
        EXPECT_TRUE(Control("Exit")->isEnabled());
        EXPECT_EQ(Control("FileProgressLabel")->isVisible(), s.rows == ProgressRows::Both);
        EXPECT_EQ(Control("FileProgress")->isVisible(), s.rows == ProgressRows::Both);
        EXPECT_EQ(Control("TotalProgressLabel")->isVisible(), s.rows != ProgressRows::None);
        EXPECT_EQ(Control("TotalProgress")->isVisible(), s.rows != ProgressRows::None);
        EXPECT_EQ(v.SelectEnabled(), s.select);
        EXPECT_EQ(v.RepairEnabled(), s.repair);
        EXPECT_EQ(v.SaveEnabled(), s.saveGroup);
        EXPECT_EQ(Find<HintBox>("HintBox")->CurrentHint(), s.hint);
        EXPECT_EQ(Frame().JobRunning().load(), s.jobRunning);
        // The log makes room for exactly the rows that show.
        const int shorter = s.rows == ProgressRows::Both        ? 35
                            : s.rows == ProgressRows::TotalOnly ? 20
                                                                : 0;
        EXPECT_EQ(Control("ActivityLog")->height(), v.height() - v.height() / 2 - 131 - shorter);
    }

    // Checks the state while a pass runs: once the pass shows the wanted progress rows
    // and has laid the view out again (a few of its calls later).
    void ExpectDuringPass(ProgressRows rows, const State& expected) {
        matches_ = 0;
        WatchPassCalls([this, rows, expected] {
            const bool file = Control("FileProgressLabel")->isVisible();
            const bool total = Control("TotalProgressLabel")->isVisible();
            const bool match = rows == ProgressRows::Both ? (file && total) : (!file && total);
            if (match && ++matches_ == 3) {
                ExpectState(expected);
            }
        });
    }

    TempDir packages;
    int matches_ = 0;
};

TEST_F(ViewStates, EveryTransitionOfTheStateTable) {
    MakeWindow();
    ExpectState(kEmpty);
    EXPECT_EQ(LogText(), "Click Select files to select .odf file(s) to repair....");
    EXPECT_TRUE(Find<QCheckBox>("ExtractMedia")->isChecked());

    const fs::path a = MakeDamagedPackage(packages.path(), "a.odf", "a+b", true);
    const fs::path b = MakeDamagedPackage(packages.path(), "b.odf", "c+d", false);
    SelectFiles({QString::fromStdString(a.string()), QString::fromStdString(b.string())});
    ExpectState(kListed);
    EXPECT_EQ(LogText(), "Select .odf file(s) to Repair....");

    ExpectDuringPass(ProgressRows::Both, kRepairing);
    RepairAndWait();
    EXPECT_EQ(matches_ >= 3, true) << "the repairing state was never seen";
    ExpectState(kRepaired);

    Find<CXEditPrompt>("Destination")->SetText(QString::fromStdString(packages.path().string()));
    ExpectDuringPass(ProgressRows::TotalOnly, kSaving);
    Click("Save");
    WaitForPass();
    EXPECT_GE(matches_, 3) << "the saving state was never seen";
    ExpectState(kSaved);

    // A second repair after a save keeps the save group as it was: enabled.
    State repairingAgain = kRepairing;
    repairingAgain.saveGroup = true;
    ExpectDuringPass(ProgressRows::Both, repairingAgain);
    RepairAndWait();
    ExpectState(kRepaired);

    // Select files after a pass starts a new list.
    const fs::path c = MakeDamagedPackage(packages.path(), "c.odf", "e", false);
    SelectFiles({QString::fromStdString(c.string())});
    EXPECT_EQ(Rows(), QStringList{QString::fromStdString(c.string())});
    State listedAfterPass = kListed;
    listedAfterPass.saveGroup = true;  // kept from the pass
    listedAfterPass.hint = HintBox::HintRepaired;
    ExpectState(listedAfterPass);

    // Removing the last row returns to the empty state.
    Find<CTarnixListCtrl>("FileList")->selectAll();
    Click("RemoveFiles");
    ExpectState(kEmpty);
}

TEST_F(ViewStates, SaveDuringASecondRepairIsRefused) {
    MakeWindow();
    const fs::path a = MakeDamagedPackage(packages.path(), "a.odf", "a", false);
    SelectFiles({QString::fromStdString(a.string())});
    RepairAndWait();
    Find<CXEditPrompt>("Destination")->SetText(QString::fromStdString(packages.path().string()));

    bool pressed = false;
    WatchPassCalls([this, &pressed] {
        if (!pressed && Control("FileProgressLabel")->isVisible()) {
            pressed = true;
            // The save group stays enabled during this pass; Save must refuse.
            QTest::mouseClick(Find<QPushButton>("Save"), Qt::LeftButton);
        }
    });
    RepairAndWait();
    ASSERT_TRUE(pressed);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().text, "Please stop the running process before saving the file(s).");
    EXPECT_FALSE(fs::exists(packages.path() / "MENDED_a.odf"));
}

// The text of the control under the mouse goes to the status bar, whether the control
// is enabled or not and whether it has a use for the move; bare view area clears it.
TEST_F(ViewStates, StatusBarShowsTheTextOfEveryControlUnderTheMouse) {
    MakeWindow();
    View().EnableSaveGroup(true);
    const QPoint bareArea(500, 75);
    const struct {
        const char* control;
        QString text;
    } cases[] = {
        {"SelectFiles", "Select files"},  // enabled
        {"RepairFiles", "Repair files"},  // disabled
        {"Save", "Save..."},
        {"ExtractMedia", "Extract Media.."},
        {"DestinationLabel", "Please select location to save repaired file(s):"},
        {"PreviewLabel", "File preview:"},
        {"HintBox",
         "Click Select files to select .odf file(s) to repair. Click Repair files to see the "
         "preview of the .odf file(s)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        ASSERT_TRUE(View().childAt(bareArea) == nullptr);
        QTest::mouseMove(&View(), bareArea);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Frame().StatusText().isEmpty(); }))
            << Frame().StatusText().toStdString();
        QWidget* control = Control(c.control);
        QTest::mouseMove(control, QPoint(8, 8));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Frame().StatusText() == c.text; }))
            << Frame().StatusText().toStdString();
        // A second move inside the control keeps the text.
        QTest::mouseMove(control, QPoint(10, 9));
        QTest::qWait(20);
        EXPECT_EQ(Frame().StatusText(), c.text);
    }
}

// Over the log the pane shows the log's beginning on one line: the status bar keeps
// its height and the view does not move.
TEST_F(ViewStates, StatusTextOfTheLogIsOneLine) {
    MakeWindow();
    auto* log = Find<ActivityLog>("ActivityLog");
    log->SetLogText("first line");
    log->AppendLogLine("\r\nsecond line\r\nthird line\r\n", 0x000000u);
    const int barHeight = Frame().statusBar()->height();
    const QRect viewRect = View().geometry();

    QTest::mouseMove(log->viewport(), QPoint(20, 20));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Frame().StatusText().startsWith("first line"); }));
    EXPECT_EQ(Frame().StatusText(), "first line second line third line ");
    QTest::qWait(50);
    EXPECT_EQ(Frame().statusBar()->height(), barHeight);
    EXPECT_EQ(View().geometry(), viewRect);

    // At most 259 characters of a long log.
    log->SetLogText(QString(300, QLatin1Char('x')));
    QTest::mouseMove(log->viewport(), QPoint(24, 22));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Frame().StatusText() == QString(259, 'x'); }))
        << Frame().StatusText().size();
}

// F6 and Shift+F6 walk the panes that can take the focus, in both directions, with
// wrap-around; a disabled destination folder is passed over.
TEST_F(ViewStates, F6AndShiftF6MoveTheFocusBetweenPanes) {
    MakeWindow();
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    auto press = [this](bool forward) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &Frame();
        QTest::keyClick(target, Qt::Key_F6, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        for (const char* name : {"FileList", "Destination", "ActivityLog", "Exit"}) {
            QWidget* pane = Control(name);
            if (focus != nullptr && (focus == pane || pane->isAncestorOf(focus))) {
                return std::string(name);
            }
        }
        return std::string(focus ? focus->metaObject()->className() : "nothing");
    };
    // From a control that is no pane, F6 goes to the first pane.
    Control("Exit")->setFocus();
    const std::vector<std::pair<bool, std::string>> saveGroupOff = {{true, "FileList"},
                                                                    {true, "ActivityLog"},
                                                                    {true, "FileList"},
                                                                    {false, "ActivityLog"},
                                                                    {false, "FileList"}};
    for (const auto& [forward, expected] : saveGroupOff) {
        EXPECT_EQ(press(forward), expected) << (forward ? "F6" : "Shift+F6");
    }
    View().EnableSaveGroup(true);
    const std::vector<std::pair<bool, std::string>> saveGroupOn = {
        {true, "Destination"},  {true, "ActivityLog"},  {true, "FileList"},
        {false, "ActivityLog"}, {false, "Destination"}, {false, "FileList"}};
    for (const auto& [forward, expected] : saveGroupOn) {
        EXPECT_EQ(press(forward), expected) << (forward ? "F6" : "Shift+F6");
    }
    // From a control that is no pane, Shift+F6 goes to the last pane.
    Control("Exit")->setFocus();
    EXPECT_EQ(press(false), "ActivityLog");
}

}  // namespace
}  // namespace qff::test
