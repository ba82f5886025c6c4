// The box as the user meets it: Escape and Close, remembered answers, default button,
// countdowns, More and Report, and a long one-line message.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <vector>

#include "BoxDriver.h"
#include "htmlbox/ShowHtmlMessageBox.h"

namespace qff {
namespace {

using test::DriveBox;

// Starts from the defaults that InitMessageBoxParams fills in, then sets only caption, text and
// style, so each test states just the flags it is about.
MessageBoxParams Params(std::uint32_t style, const QString& text = "Message") {
    MessageBoxParams params;
    InitMessageBoxParams(params);
    params.caption = "Box";
    params.text = text;
    params.style = style;
    return params;
}

// Returns whatever result the shown box ends with. DriveBox runs the opener and calls act on the
// live box; params is captured by reference, which holds because DriveBox returns before Show
// does.
int Show(const MessageBoxParams& params, const std::function<void(CPPMessageBoxTemplate&)>& act) {
    return DriveBox([&] { return ShowHtmlMessageBox(params); }, act);
}

// Counts every beep while the object lives; the destructor puts back an empty handler. It must
// stay in scope across every Show whose beeps are counted.
class BeepCounter {
  public:
    BeepCounter() {
        SetMessageBeepHandler([this](std::uint32_t) { ++count; });
    }
    ~BeepCounter() { SetMessageBeepHandler({}); }
    int count = 0;
};

// An OK-only box has no Cancel button, yet Close is enabled and Escape still ends it with
// IDCANCEL.
TEST(MessageBoxBehaviour, EscapeOnAnOkBoxGivesCancel) {
    const int result = Show(Params(MB_OK | MBX_SILENT), [](CPPMessageBoxTemplate& box) {
        EXPECT_TRUE(box.CloseEnabled());
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
}

// Yes/No has no Cancel rule (see the button tests), so Escape, close() and OnCommand(IDCANCEL) are
// all refused; close() reports the refusal by returning false. stayedOpen samples visibility after
// all three, then No ends the box.
TEST(MessageBoxBehaviour, QuestionIgnoresEscapeAndClose) {
    bool stayedOpen = false;
    const int result =
        Show(Params(MB_YESNO | MB_ICONQUESTION | MBX_SILENT), [&](CPPMessageBoxTemplate& box) {
            EXPECT_FALSE(box.CloseEnabled());
            EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowCloseButtonHint));
            QTest::keyClick(&box, Qt::Key_Escape);
            EXPECT_FALSE(box.close());
            box.OnCommand(IDCANCEL);
            stayedOpen = box.isVisible();
            QTest::mouseClick(box.Button(IDNO), Qt::LeftButton);
        });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(result, IDNO);
}

// The empty middle piece is skipped, so "Second" becomes the second custom button. Escape leaves
// the box open because custom buttons never allow Cancel.
TEST(MessageBoxBehaviour, CustomButtonsAreNotCancelledByEscape) {
    MessageBoxParams params = Params(MB_OK | MBX_SILENT);
    params.customButtons = "First\n\nSecond";
    const int result = Show(params, [](CPPMessageBoxTemplate& box) {
        QTest::keyClick(&box, Qt::Key_Escape);
        EXPECT_TRUE(box.isVisible());
        EXPECT_EQ(box.Button(IDX_CUSTOM2)->text(), "Second");
        QTest::mouseClick(box.Button(IDX_CUSTOM2), Qt::LeftButton);
    });
    EXPECT_EQ(result, IDX_CUSTOM2);
}

// MB_DEFBUTTON4 on a two-button row falls back to the first button.
TEST(MessageBoxBehaviour, DefaultIndexPastTheButtonsSelectsTheFirst) {
    const int result =
        Show(Params(MB_YESNO | MB_DEFBUTTON4 | MBX_SILENT), [](CPPMessageBoxTemplate& box) {
            EXPECT_TRUE(box.Button(IDYES)->isDefault());
            EXPECT_FALSE(box.Button(IDNO)->isDefault());
            // Focus can only be checked when the window is active; without an active window the
            // check passes on its own.
            EXPECT_TRUE(box.Button(IDYES)->hasFocus() || !box.isActiveWindow());
            box.Button(IDYES)->click();
        });
    EXPECT_EQ(result, IDYES);
}

// The answer is stored under prefix, company key and message id. This box leaves out MBX_SILENT,
// so its one beep can be counted.
TEST(MessageBoxBehaviour, RememberedAnswerReturnsAtOnceWithoutASound) {
    MessageBoxParams params = Params(MB_YESNO | MBX_DONT_SHOW_AGAIN);
    params.suppressValuePrefix = "RememberTest";
    params.suppressCompanyKey = "QffTests";
    params.messageId = 7;
    BeepCounter beeps;

    const int first = Show(params, [](CPPMessageBoxTemplate& box) {
        ASSERT_NE(box.CheckBox(), nullptr);
        EXPECT_FALSE(box.CheckBox()->isChecked());
        box.CheckBox()->setChecked(true);
        box.Button(IDNO)->click();
    });
    // The caller did not ask for MBX_CHECKED: the plain id comes back and is stored.
    EXPECT_EQ(first, IDNO);
    // One beep, from the first box.
    EXPECT_EQ(beeps.count, 1);

    bool shown = false;
    // With an answer stored, Show returns it without opening the box. act never runs, so shown
    // stays false and done(-1) is never reached.
    const int second = Show(params, [&](CPPMessageBoxTemplate& box) {
        shown = true;
        box.done(-1);
    });
    EXPECT_EQ(second, IDNO);
    EXPECT_FALSE(shown);
    EXPECT_EQ(beeps.count, 1);

    // Another message id has no answer yet.
    params.messageId = 8;
    // MBX_SILENT keeps the third box from beeping while id 8, which has no stored answer, opens
    // normally.
    params.style |= MBX_SILENT;
    const int other = Show(params, [](CPPMessageBoxTemplate& box) { box.Button(IDYES)->click(); });
    EXPECT_EQ(other, IDYES);
}

TEST(MessageBoxBehaviour, CheckedFlagIsAddedOnlyWhenTheCallerSetIt) {
    struct Case {
        std::uint32_t extra;
        bool tick;
        int expected;
    };
    // The first two cases show that MBX_CHECKED pre-ticks the box and ORs 0x02000000 onto IDOK
    // only while the tick stays. The third shows that a tick without MBX_CHECKED gives the plain
    // id.
    for (const Case& c : {Case{MBX_CHECKED, false, IDOK},
                          Case{MBX_CHECKED, true, IDOK | 0x02000000}, Case{0, true, IDOK}}) {
        // No value prefix: the answer is not kept for later calls.
        MessageBoxParams params = Params(MB_OK | MBX_SILENT | MBX_DONT_SHOW_AGAIN | c.extra);
        const int result = Show(params, [&](CPPMessageBoxTemplate& box) {
            // The check box starts ticked exactly when MBX_CHECKED was passed.
            EXPECT_EQ(box.CheckBox()->isChecked(), (c.extra & MBX_CHECKED) != 0);
            box.CheckBox()->setChecked(c.tick);
            box.Button(IDOK)->click();
        });
        // On failure, prints the extra flags in hex and whether the box was ticked.
        EXPECT_EQ(result, c.expected) << std::hex << c.extra << " " << c.tick;
    }
}

// After five seconds the default OK button is pressed without any click. Its caption counts down
// "OK = 5" to "OK = 1", while Cancel keeps its plain caption.
TEST(MessageBoxBehaviour, TimeoutCountsDownOnTheDefaultButtonAndPressesIt) {
    MessageBoxParams params = Params(MB_OKCANCEL | MBX_SILENT);
    params.timeoutSeconds = 5;
    std::vector<QString> captions;
    QTimer poll;
    QPushButton* watched = nullptr;
    // Polling every 20 ms records each new countdown caption once. captions.back() is never called
    // on an empty vector: the first push happens in act before the timer starts, and watched is
    // null until then.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Only the countdown's captions: the plain caption put back as the box ends may
        // still be seen by a poll that runs before the box has returned.
        if (watched != nullptr && captions.back() != watched->text() &&
            watched->text().contains(QStringLiteral(" = "))) {
            captions.push_back(watched->text());
        }
    });
    const int result = Show(params, [&](CPPMessageBoxTemplate& box) {
        watched = box.Button(IDOK);
        captions.push_back(watched->text());
        EXPECT_TRUE(watched->isEnabled());
        EXPECT_EQ(box.Button(IDCANCEL)->text(), "Cancel");
        poll.start(20);
    });
    // Stopped once Show has returned, so the poll no longer reads the button.
    poll.stop();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(captions, (std::vector<QString>{"OK = 5", "OK = 4", "OK = 3", "OK = 2", "OK = 1"}));
}

// With MB_DEFBUTTON2 the locked button is Cancel. It shows "Cancel = 2" and is disabled, while OK
// stays usable.
TEST(MessageBoxBehaviour, DisableSecondsLocksTheDefaultButtonUntilTheEnd) {
    MessageBoxParams params = Params(MB_OKCANCEL | MB_DEFBUTTON2 | MBX_SILENT);
    params.disableSeconds = 2;
    QPointer<CPPMessageBoxTemplate> shown;
    const int result = Show(params, [&](CPPMessageBoxTemplate& box) {
        shown = &box;
        QPushButton* cancel = box.Button(IDCANCEL);
        EXPECT_FALSE(cancel->isEnabled());
        EXPECT_EQ(cancel->text(), "Cancel = 2");
        EXPECT_TRUE(box.Button(IDOK)->isEnabled());
        // A locked Cancel default: Close and Escape wait too.
        EXPECT_FALSE(box.CloseEnabled());
        QTest::keyClick(&box, Qt::Key_Escape);
        EXPECT_TRUE(box.isVisible());
        // 2600 ms is past the two locked seconds. Tying the shot to &box drops it if the box is
        // gone. By then Cancel is unlocked, keeps its default and plain caption, and Escape ends
        // the box with IDCANCEL.
        QTimer::singleShot(2600, &box, [&box, cancel] {
            EXPECT_TRUE(cancel->isEnabled());
            EXPECT_EQ(cancel->text(), "Cancel");
            EXPECT_TRUE(cancel->isDefault());
            EXPECT_TRUE(box.CloseEnabled());
            QTest::keyClick(&box, Qt::Key_Escape);
        });
    });
    EXPECT_EQ(result, IDCANCEL);
}

// With countdownInCaption the seconds appear in the window title instead of a button. Every button
// except Help is locked, and Close stays off until the countdown ends.
TEST(MessageBoxBehaviour, CountdownInTheCaptionLocksEveryButtonButHelp) {
    MessageBoxParams params = Params(MB_YESNOCANCEL | MB_HELP | MBX_SILENT);
    params.disableSeconds = 1;
    params.countdownInCaption = true;
    const int result = Show(params, [](CPPMessageBoxTemplate& box) {
        EXPECT_EQ(box.windowTitle(), "Box (1 seconds remaining)");
        for (int id : {IDYES, IDNO, IDCANCEL}) {
            EXPECT_FALSE(box.Button(id)->isEnabled()) << id;
        }
        EXPECT_TRUE(box.Button(IDHELP)->isEnabled());
        EXPECT_FALSE(box.CloseEnabled());
        // At 1500 ms the one second has passed: the title is plain again and No can be clicked.
        QTimer::singleShot(1500, &box, [&box] {
            EXPECT_EQ(box.windowTitle(), "Box");
            for (int id : {IDYES, IDNO, IDCANCEL}) {
                EXPECT_TRUE(box.Button(id)->isEnabled()) << id;
            }
            box.Button(IDNO)->click();
        });
    });
    EXPECT_EQ(result, IDNO);
}

// Each Report click delivers an event of type reportMessage to the owner and leaves the box open.
// The owner is declared before the box, so it outlives it.
TEST(MessageBoxBehaviour, ReportSendsTheMessageToTheOwnerAndStaysOpen) {
    class Owner : public QWidget {
      public:
        int reports = 0;

      protected:
        bool event(QEvent* e) override {
            if (e->type() == static_cast<QEvent::Type>(4321)) {
                ++reports;
                return true;
            }
            return QWidget::event(e);
        }
    } owner;
    MessageBoxParams params = Params(MB_OK | MBX_SILENT);
    params.owner = &owner;
    params.reportMessage = 4321;
    const int result = Show(params, [&](CPPMessageBoxTemplate& box) {
        box.Button(IDX_REPORT)->click();
        box.Button(IDX_REPORT)->click();
        EXPECT_TRUE(box.isVisible());
        box.Button(IDOK)->click();
    });
    EXPECT_EQ(owner.reports, 2);
    EXPECT_EQ(result, IDOK);
}

// The box repaints only the region that changed; a link outside it must stay clickable.
TEST(MessageBoxBehaviour, LinkBelowARepaintedStripStaysClickable) {
    // The link is on the third line, below the top strip that the partial repaint redraws.
    const int result =
        Show(Params(MB_OK | MBX_SILENT, "first line<br>second line<br><a href=target>link</a>"),
             [&](CPPMessageBoxTemplate& box) {
                 EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
                 box.repaint();
                 // A full repaint, then one of only the top 4 pixels. The link must still be
                 // hit-tested afterwards.
                 box.repaint(QRect(0, 0, box.width(), 4));
                 bool overLink = false;
                 for (int y = 0; y < box.MessageBandHeight() && !overLink; ++y) {
                     // The scan covers every row of the message band and every third pixel across.
                     // It skips 14 pixels at each side, the horizontal margin the layout tests
                     // show (a 300-wide message in a 328-wide box).
                     for (int x = 14; x < box.width() - 14 && !overLink; x += 3) {
                         QTest::mouseMove(&box, QPoint(x, y));
                         overLink = box.cursor().shape() == Qt::PointingHandCursor;
                     }
                 }
                 EXPECT_TRUE(overLink);
                 box.done(IDOK);
             });
    EXPECT_EQ(result, IDOK);
}

// The same words are shown twice: once as one line, once broken into two by a <br>.
TEST(MessageBoxBehaviour, OneLineMessageWidensTheBox) {
    const QString words = QStringLiteral(
        "the first half of a message that is long enough, "
        "and the second half of a message that is long enough");
    int oneLine = 0;
    int twoLines = 0;
    int oneLineHeight = 0;
    int twoLinesHeight = 0;
    Show(Params(MB_OK | MBX_SILENT, words), [&](CPPMessageBoxTemplate& box) {
        oneLine = box.width();
        oneLineHeight = box.MessageBandHeight();
        box.done(IDOK);
    });
    QString broken = words;
    // "enough, " occurs only once (the second "enough" ends the text), so exactly one break is
    // made.
    broken.replace(QStringLiteral("enough, "), QStringLiteral("enough,<br>"));
    Show(Params(MB_OK | MBX_SILENT, broken), [&](CPPMessageBoxTemplate& box) {
        twoLines = box.width();
        twoLinesHeight = box.MessageBandHeight();
        box.done(IDOK);
    });
    // No maximum width: the box takes the whole line, about twice the broken width.
    EXPECT_GT(oneLine, 500);
    // 28 is the two side margins taken off both widths. The unwrapped text must be more than one
    // and a half times the broken text's width.
    EXPECT_GT(oneLine - 28, (twoLines - 28) * 3 / 2);
    EXPECT_GT(twoLinesHeight, oneLineHeight);
}

}  // namespace
}  // namespace qff
