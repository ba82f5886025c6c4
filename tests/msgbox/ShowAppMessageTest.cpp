// The application's notices: caption, shading, questions and the keys that answer them,
// escaped paths, link targets, and notices raised from a worker thread.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <thread>

#include "BoxDriver.h"
#include "feedback/ShowAppMessage.h"
#include "htmlbox/MessageBoxHtmlMarkup.h"
#include "htmlbox/ShowHtmlMessageBox.h"

namespace qff {
namespace {

using test::DriveBox;

// Swaps in a beep handler that records the last icon value it receives. The destructor installs an
// empty handler, so every test starts and ends with the same state.
class Silence {
  public:
    Silence() {
        SetMessageBeepHandler([this](std::uint32_t icon) { lastIcon = icon; });
    }
    ~Silence() { SetMessageBeepHandler({}); }
    std::uint32_t lastIcon = 0;
};

TEST(ShowAppMessage, NoticeHasTheProductCaptionAndTheYellowShade) {
    Silence silence;
    QImage picture;
    QString title;
    std::vector<int> ids;
    const int result =
        DriveBox([] { return ShowAppMessage(nullptr, "Please select a valid folder path.", 0x40); },
                 [&](CPPMessageBoxTemplate& box) {
                     title = box.windowTitle();
                     for (const MessageBoxButton& b : box.ButtonRow().buttons) {
                         ids.push_back(b.id);
                     }
                     // The picture and the other readings are taken before the click, because
                     // clicking ends the box.
                     picture = box.grab().toImage();
                     box.Button(IDOK)->click();
                 });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(title, "Quillmark Formula Fixer");
    EXPECT_EQ(ids, std::vector<int>{IDOK});
    EXPECT_EQ(silence.lastIcon, 0x40u);

    // The vertical bump: yellow at the right edge, lightest in the middle column.
    ASSERT_FALSE(picture.isNull());
    // Samples the background three pixels above the bottom edge at the middle and the right-hand
    // column. The tolerances of 3 to 12 allow for rounding in the drawn gradient.
    const int y = picture.height() - 3;
    const QColor middle = picture.pixelColor(picture.width() / 2, y);
    const QColor edge = picture.pixelColor(picture.width() - 1, y);
    EXPECT_NEAR(edge.red(), 253, 3);
    EXPECT_NEAR(edge.green(), 236, 6);
    EXPECT_NEAR(edge.blue(), 81, 12);
    EXPECT_NEAR(middle.blue(), 169, 6);
    // The expected blues are 169 in the middle and 81 at the edge, a difference of 88. A flat
    // fill, with no lightening toward the middle, fails the check that the difference exceeds 60.
    EXPECT_GT(middle.blue(), edge.blue() + 60);
}

TEST(ShowAppMessage, QuestionIsAnsweredOnlyWithYesOrNo) {
    Silence silence;
    for (const int answer : {IDYES, IDNO}) {
        const int result =
            DriveBox([] { return ShowAppMessage(nullptr, "Do you really want to exit?", 0x24); },
                     [&](CPPMessageBoxTemplate& box) {
                         // Neither Escape nor close() may end a question. The box must still be
                         // visible afterwards, and only the Yes or No button gives the answer.
                         QTest::keyClick(&box, Qt::Key_Escape);
                         box.close();
                         EXPECT_TRUE(box.isVisible());
                         box.Button(answer)->click();
                     });
        EXPECT_EQ(result, answer);
    }
    // For style 0x24 the beep handler is expected to receive 0x20, not the whole style value.
    EXPECT_EQ(silence.lastIcon, 0x20u);
}

// Counts the pixels whose gray level, on a 0 to 255 scale, is below 100.
int DarkPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        }
    }
    return count;
}

// Enter presses the button that has the focus, and the focus shows on the yellow box even
// with a look whose highlight colour is itself a pale yellow.
TEST(ShowAppMessage, EnterPressesTheFocusedButtonOfAQuestion) {
    Silence silence;
    const QPalette saved = QApplication::palette();
    QPalette yellow = saved;
    yellow.setColor(QPalette::Highlight, QColor(0xff, 0xd8, 0x6b));
    // The palette is restored at the end, which is always reached because every check in between
    // is an EXPECT.
    QApplication::setPalette(yellow);
    struct Case {
        std::vector<Qt::Key> moves;
        Qt::Key enter;
        int expected;
    };
    // Focus starts on Yes. One Tab reaches No, two Tabs wrap back to Yes, and Backtab from Yes
    // reaches No, so only the two buttons are in the tab chain. Both Return and the keypad Enter
    // are tried.
    const std::vector<Case> cases = {
        {{}, Qt::Key_Return, IDYES},
        {{Qt::Key_Tab}, Qt::Key_Return, IDNO},
        {{Qt::Key_Tab}, Qt::Key_Enter, IDNO},
        {{Qt::Key_Tab, Qt::Key_Tab}, Qt::Key_Return, IDYES},
        {{Qt::Key_Backtab}, Qt::Key_Return, IDNO},
    };
    for (const char* question :
         {"Do you really want to exit?", "Are you sure to stop the running process?"}) {
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            QImage noBefore;
            QImage noAfter;
            const int result = DriveBox([&] { return ShowAppMessage(nullptr, question, 0x24); },
                                        [&](CPPMessageBoxTemplate& box) {
                                            // The box is activated and the test waits for it. Key
                                            // clicks go to QApplication::focusWidget(), which is
                                            // null while the window is inactive.
                                            box.activateWindow();
                                            EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
                                            QPushButton* no = box.Button(IDNO);
                                            EXPECT_TRUE(box.Button(IDYES)->hasFocus());
                                            // The before picture is taken while Yes still has the
                                            // focus. The increase in dark pixels after the move is
                                            // what shows No's focus ring.
                                            noBefore = no->grab().toImage();
                                            for (const Qt::Key key : c.moves) {
                                                QTest::keyClick(QApplication::focusWidget(), key);
                                            }
                                            // Moving the focus to No must also move the default
                                            // role to No, so that Enter and the highlighted
                                            // default button agree.
                                            if (c.expected == IDNO) {
                                                EXPECT_TRUE(no->hasFocus());
                                                EXPECT_TRUE(no->isDefault());
                                                EXPECT_FALSE(box.Button(IDYES)->isDefault());
                                                noAfter = no->grab().toImage();
                                            }
                                            QTest::keyClick(QApplication::focusWidget(), c.enter);
                                        });
            EXPECT_EQ(result, c.expected) << question << ", case " << i;
            if (c.expected == IDNO) {
                // A dark ring around the button: at least its width in new dark pixels.
                EXPECT_GT(DarkPixels(noAfter) - DarkPixels(noBefore), noAfter.width())
                    << "focus does not show, case " << i;
            }
        }
    }
    QApplication::setPalette(saved);
}

TEST(ShowAppMessage, EnterOutsideTheButtonsPressesTheDefaultButton) {
    Silence silence;
    MessageBoxParams params;
    InitMessageBoxParams(params);
    params.text = "Keep?";
    params.style = 0x24 | MBX_DONT_SHOW_AGAIN;
    // The Tab moves the focus to No, which takes over the default role. Focusing the check box
    // then returns the default role to Yes, so Return gives IDYES even though No had been the
    // default.
    const int result = DriveBox([&] { return ShowHtmlMessageBox(params); },
                                [](CPPMessageBoxTemplate& box) {
                                    box.activateWindow();
                                    EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
                                    // Focus on No, then on the check box.
                                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                                    box.CheckBox()->setFocus(Qt::TabFocusReason);
                                    EXPECT_TRUE(box.Button(IDYES)->isDefault());
                                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                                });
    EXPECT_EQ(result, IDYES);
}

TEST(ShowAppMessage, NoticeClosedWithEscapeGivesCancel) {
    Silence silence;
    const int result =
        DriveBox([] { return ShowAppMessage(nullptr, "No file(s) selected to remove.", 0x40); },
                 [](CPPMessageBoxTemplate& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    // A notice with a single button that is closed with Escape reports IDCANCEL, not IDOK.
    EXPECT_EQ(result, IDCANCEL);
}

TEST(ShowAppMessage, EscapeHtmlTextKeepsPathsAsTheyAre) {
    struct Case {
        const char* in;
        const char* out;
    };
    // As the cases show, each "<" becomes "&lt;", ">" is kept, and each "&" gets "<>" after it. So
    // "a<b>&c.odf" becomes "a&lt;b>&<>c.odf", and "&amp;" becomes "&<>amp;".
    for (const Case& c :
         {Case{"a<b>&c.odf", "a&lt;b>&<>c.odf"}, Case{"/plain/path.odf", "/plain/path.odf"},
          Case{"&amp;", "&<>amp;"}, Case{"<<", "&lt;&lt;"}}) {
        EXPECT_EQ(EscapeHtmlText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    }
}

TEST(ShowAppMessage, WorkerWaitsWhileTheUserInterfaceKeepsPainting) {
    Silence silence;
    // A stand-in for the log: repainted by a timer on the user-interface thread.
    class Painted : public QWidget {
      public:
        std::atomic<int> paints{0};

      protected:
        void paintEvent(QPaintEvent*) override { ++paints; }
    } log;
    log.resize(200, 100);
    log.show();
    QTimer ticker;
    // The ticker repaints the log every 20 ms on this thread. A paint count that keeps rising
    // while the box is open shows that this thread's event loop is still running.
    QObject::connect(&ticker, &QTimer::timeout, &log, [&log] { log.repaint(); });
    ticker.start(20);

    // The box runs in a modal loop on this thread, so the user is played by a timer.
    int paintsWhileOpen = -1;
    bool workerReturnedEarly = true;
    QString title;
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    QTimer user;
    int paintsBefore = -1;
    // The user timer works in three stages. When it first sees the box it records a baseline paint
    // count. It then waits for five more paints. Finally it records whether the worker has already
    // returned (it must not have) and the window title, and clicks Yes.
    QObject::connect(&user, &QTimer::timeout, [&] {
        CPPMessageBoxTemplate* box = test::ShownBox();
        if (box == nullptr) {
            return;
        }
        if (paintsBefore < 0) {
            paintsBefore = log.paints;
            return;
        }
        if (log.paints < paintsBefore + 5) {
            return;  // let the log repaint a few times first
        }
        paintsWhileOpen = log.paints - paintsBefore;
        workerReturnedEarly = done;
        title = box->windowTitle();
        user.stop();
        box->Button(IDYES)->click();
    });
    user.start(10);

    std::thread worker([&] {
        answer = ShowAppMessage(nullptr, "Are you sure to stop the running process?", 0x24);
        done = true;
    });
    // qWaitFor processes events on this thread while it waits, which is what lets the box
    // requested by the worker appear and be answered here.
    if (!QTest::qWaitFor([&] { return done.load(); }, 10000)) {
        worker.detach();  // still blocked in the box: fail instead of hanging
        FAIL() << "the worker never got its answer";
    }
    worker.join();
    EXPECT_GE(paintsWhileOpen, 5);
    EXPECT_FALSE(workerReturnedEarly);
    EXPECT_EQ(title, "Quillmark Formula Fixer");
    EXPECT_EQ(answer, IDYES);
}

TEST(ShowAppMessage, ProgramDismissalAndHandler) {
    Silence silence;
    // A program that shuts down rejects open dialogs: a question counts as No.
    struct Case {
        std::uint32_t style;
        int expected;
    };
    // The box is rejected the way a shutting-down program rejects its open dialogs. A question
    // must give IDNO and a notice IDCANCEL.
    for (const Case& c : {Case{0x24, IDNO}, Case{0x40, IDCANCEL}}) {
        const int result = DriveBox([&] { return ShowAppMessage(nullptr, "Quit?", c.style); },
                                    [](CPPMessageBoxTemplate& box) { box.reject(); });
        EXPECT_EQ(result, c.expected) << std::hex << c.style;
    }

    // A handler answers in place of the box, on the user-interface thread, also for a
    // worker.
    std::thread::id handledOn;
    // The handler records the thread it runs on and returns IDYES only for the exact text and
    // style the worker sends below. The call it handles comes from the worker, and the test
    // expects it to run on this thread.
    SetAppMessageHandler([&](QWidget*, const QString& text, std::uint32_t style) {
        handledOn = std::this_thread::get_id();
        return text == "Really?" && style == 0x24 ? IDYES : -1;
    });
    int answer = 0;
    std::thread worker([&] { answer = ShowAppMessage(nullptr, "Really?", 0x24); });
    // This wait keeps events flowing on this thread, so the handler call that the worker's
    // ShowAppMessage is waiting for can run here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer != 0; }, 5000));
    worker.join();
    SetAppMessageHandler({});
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(handledOn, std::this_thread::get_id());
    // No box may have opened, since the handler answered in its place.
    EXPECT_EQ(test::ShownBox(), nullptr);
}

TEST(ShowAppMessage, TargetUrlOfLinks) {
    // The doubled "<<" in a local path becomes a single "<" in the file URL, while a web address
    // passes through unchanged.
    EXPECT_EQ(MessageBoxHtmlMarkup::TargetUrl("/tmp/a<<b"), QUrl::fromLocalFile("/tmp/a<b"));
    EXPECT_EQ(MessageBoxHtmlMarkup::TargetUrl("https://example.org/x"),
              QUrl("https://example.org/x"));
    // A destination typed relative to the working folder.
    QTemporaryDir base;
    ASSERT_TRUE(QDir(base.path()).mkdir("out"));
    const QString before = QDir::currentPath();
    // A relative name is resolved against the working folder at the time of the call. The test
    // therefore switches the working folder just for the call and switches it back before
    // checking.
    QDir::setCurrent(base.path());
    const QUrl relative = MessageBoxHtmlMarkup::TargetUrl("out");
    QDir::setCurrent(before);
    EXPECT_EQ(relative, QUrl::fromLocalFile(QDir(base.path()).absoluteFilePath("out")));
}

}  // namespace
}  // namespace qff
