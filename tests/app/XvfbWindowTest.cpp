// The program's windows on a real X server (Xvfb): the titles the platform shows and
// the minimum size it is told. Started through xvfb-run by ctest; elsewhere it skips.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "XBellCounter.h"
#include "app/CMainFrame.h"
#include "app/COrvantaApp.h"
#include "support/GuiTestStart.h"
#include "view/COrvantaView.h"

namespace qff::test {
namespace {

COrvantaApp* theApp = nullptr;

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(const char* name) {
    xcb_connection_t* c = Connection();
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The raw value of a property of a top-level window, as the X server holds it.
std::string Property(const QWidget* window, const char* name, const char* type) {
    xcb_connection_t* c = Connection();
    xcb_flush(c);
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()),
                                                Atom(name), Atom(type), 0, 4096),
                               nullptr);
    std::string value;
    if (reply != nullptr) {
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return value;
}

// The title the window manager and the task bar read.
std::string XTitle(const QWidget* window) {
    return Property(window, "_NET_WM_NAME", "UTF8_STRING");
}

// Runs open(), which shows a modal window and waits for it; reads the title of that
// window on the X server and closes it.
std::string TitleOfModal(const std::function<void()>& open) {
    std::string title = "(no window)";
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || modal->windowHandle() == nullptr) {
            return;
        }
        poll.stop();
        title = XTitle(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    });
    poll.start(20);
    open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !poll.isActive(); }, 10000)) << "no modal window";
    return title;
}

class OnXServer : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || Connection() == nullptr) {
            GTEST_SKIP() << "needs an X server (run through ctest, which starts Xvfb)";
        }
        ASSERT_NE(Frame(), nullptr);
    }
    static CMainFrame* Frame() { return theApp->MainFrame(); }
};

TEST_F(OnXServer, TitlesAreExactlyTheProgramsOwn) {
    // Start-up opened Select files' dialog as soon as the window was up.
    const std::string open = TitleOfModal([] {});
    EXPECT_EQ(open, "Open");

    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
    EXPECT_EQ(XTitle(Frame()), "Quillmark Formula Fixer");

    EXPECT_EQ(TitleOfModal([] { Frame()->OnAppAbout(); }), "About Quillmark Formula Fixer v1.0");
    EXPECT_EQ(TitleOfModal([] { Frame()->View()->OnBrowseFolder(); }),
              "Select path to save repaired file(s)");
}

TEST_F(OnXServer, TheWindowNeverGetsSmallerThanItsMinimum) {
    Frame()->showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
    Frame()->resize(300, 200);
    EXPECT_TRUE(QTest::qWaitFor([] { return Frame()->size() == QSize(650, 450); }))
        << Frame()->width() << " x " << Frame()->height();
    // There is no window manager under Xvfb: the frame is the window itself.
    EXPECT_EQ(Frame()->frameGeometry().size(), QSize(650, 450));

    // Made smaller on the X server itself, as a window manager that ignores the hints
    // would: the window grows back.
    xcb_connection_t* c = Connection();
    const uint32_t smaller[] = {300, 200};
    xcb_configure_window(c, static_cast<xcb_window_t>(Frame()->winId()),
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, smaller);
    xcb_flush(c);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
                c, xcb_get_geometry(c, static_cast<xcb_drawable_t>(Frame()->winId())), nullptr);
            const bool grown =
                geometry != nullptr && geometry->width == 650 && geometry->height == 450;
            std::free(geometry);
            return grown && Frame()->size() == QSize(650, 450);
        },
        5000))
        << Frame()->width() << " x " << Frame()->height();

    // What the platform is told: WM_NORMAL_HINTS with its minimum size (flag 16).
    const std::string hints = Property(Frame(), "WM_NORMAL_HINTS", "WM_SIZE_HINTS");
    ASSERT_GE(hints.size(), 7 * sizeof(uint32_t));
    std::vector<uint32_t> fields(hints.size() / sizeof(uint32_t));
    std::memcpy(fields.data(), hints.data(), fields.size() * sizeof(uint32_t));
    EXPECT_NE(fields[0] & 16u, 0u);
    EXPECT_EQ(fields[5], 650u);
    EXPECT_EQ(fields[6], 450u);
}

// A web address or file the desktop cannot open: the user hears one beep, the notice's
// own, not a beep of its own before it.
TEST_F(OnXServer, AFailedOpenRingsOnce) {
    XBellCounter bells;
    ASSERT_TRUE(bells.Ready()) << "the X server reports no bells";
    // No program to open anything with: no opener on the path, none named.
    const QByteArray path = qgetenv("PATH");
    const QTemporaryDir empty;
    qputenv("PATH", empty.path().toLocal8Bit());
    for (const char* name : {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP"}) {
        qunsetenv(name);
    }
    const struct {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        {"Visit Software WebPage", [] { Frame()->OnVisitWebPage(); }},
        {"a click on the logo",
         [] {
             auto* logo = Frame()->findChild<QLabel*>(QStringLiteral("Logo"));
             ASSERT_NE(logo, nullptr);
             QTest::mouseClick(logo, Qt::LeftButton, {}, QPoint(20, 20));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bells.Take();
        EXPECT_EQ(TitleOfModal(c.open), "Quillmark Formula Fixer");
        // Whatever the window asked of the server has been carried out.
        std::free(
            xcb_get_input_focus_reply(Connection(), xcb_get_input_focus(Connection()), nullptr));
        EXPECT_EQ(bells.Take(), 1);
    }
    qputenv("PATH", path);
}

}  // namespace
}  // namespace qff::test

// The program's own application object, with private runtime, settings, temporary and
// lock folders, and its start-up sequence (no splash).
int main(int argc, char** argv) {
    const qff::test::GuiTestStart start;
    if (!start.Ready()) {
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);

    qff::COrvantaApp app(argc, argv);
    qff::test::theApp = &app;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        app.SetLockPath((start.Scratch() + "/lock").toStdString());
        qff::CMainFrame::Options options;
        options.splash = false;
        if (!app.InitInstance(options)) {
            return 3;
        }
    }
    const int result = RUN_ALL_TESTS();
    if (app.MainFrame() != nullptr) {
        app.MainFrame()->ShutDown();
    }
    return result;
}
