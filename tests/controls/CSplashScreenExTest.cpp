/*
 * Tests the shaped splash window. It checks the region cut from a picture by a key colour, the
 * window's size, mask and centring, how blended edge pixels are repainted, and when the window
 * closes and deletes itself. The order of calls is CreateSplash, then LoadPicture, then
 * ShowSplash, then HideSplash or a timeout. Each test that allocates a splash watches it with a
 * QPointer to see it delete itself.
 */
#include "controls/CSplashScreenEx.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest/QTest>

namespace qff {
namespace {

const QColor kKey(255, 0, 255);

// A magenta picture with a white body and a notch cut into its top edge.
QImage ShapedPicture() {
    // The picture is 40 by 20 in the key colour, with a white body at 5,2 sized 30 by 16. A 4 by 3
    // notch of key colour is cut from the body's top edge at x 18.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(kKey);
    QPainter painter(&picture);
    painter.fillRect(5, 2, 30, 16, Qt::white);
    painter.fillRect(18, 2, 4, 3, kKey);
    return picture;
}

TEST(SplashScreen, ShapeCutsAwayTheKeyColour) {
    const QRegion shape = CSplashScreenEx::ShapeOf(ShapedPicture(), kKey);
    const QRegion expected = QRegion(5, 2, 30, 16) - QRegion(18, 2, 4, 3);
    // The two regions XOR to nothing only when they cover exactly the same pixels.
    EXPECT_TRUE(shape.xored(expected).isEmpty());
}

TEST(SplashScreen, PictureSizesAndShapesTheWindow) {
    auto* splash = new CSplashScreenEx;
    QPointer<CSplashScreenEx> alive(splash);
    ASSERT_TRUE(splash->CreateSplash(nullptr, CSplashScreenEx::CentreOnScreen, 0));
    // An empty picture is refused and leaves no mask on the window.
    EXPECT_FALSE(splash->LoadPicture(QImage()));
    EXPECT_TRUE(splash->mask().isEmpty()) << "a missing picture leaves the window unshaped";
    ASSERT_TRUE(splash->LoadPicture(ShapedPicture(), kKey));
    EXPECT_EQ(splash->size(), QSize(40, 20));
    // The body's interior is inside the mask. The key-coloured margin at 1,1 and the notch at 19,3
    // are outside it.
    EXPECT_TRUE(splash->mask().contains(QPoint(10, 10)));
    EXPECT_FALSE(splash->mask().contains(QPoint(1, 1)));
    EXPECT_FALSE(splash->mask().contains(QPoint(19, 3)));

    splash->ShowSplash();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // CentreOnScreen puts the window in the middle of the available area. For example, on a 1920
    // by 1040 area at 0,0, the 40 by 20 window goes to 940,510.
    EXPECT_EQ(splash->pos(), QPoint(screen.x() + (screen.width() - 40) / 2,
                                    screen.y() + (screen.height() - 20) / 2));
    splash->HideSplash();
    // HideSplash ends with the window deleting itself. The test waits for that, which takes an
    // event loop turn.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }));
}

TEST(SplashScreen, AntialiasedOutlineLosesItsKeyColourCrispOutlineStays) {
    const QColor body(44, 95, 140);
    // The left box has a one-pixel ring of a colour partway between the body and the key. The
    // right box has a crisp black ring that shares no colour with the key.
    const QColor blend(150, 48, 198);  // half body, half key
    QImage picture(60, 20, QImage::Format_RGB32);
    picture.fill(kKey);
    QPainter painter(&picture);
    painter.fillRect(2, 2, 26, 16, blend);
    painter.fillRect(3, 3, 24, 14, body);
    painter.fillRect(32, 2, 26, 16, Qt::black);
    painter.fillRect(33, 3, 24, 14, body);
    painter.end();

    CSplashScreenEx splash;
    splash.CreateSplash(nullptr, 0, 0);
    ASSERT_TRUE(splash.LoadPicture(picture, kKey));
    // Blended edge pixels are not the exact key colour, so they stay inside the shape. When drawn,
    // they are repainted in the body colour, which the grab must show on every side of the ring.
    EXPECT_TRUE(splash.mask().contains(QPoint(2, 10))) << "the blended edge stays in the shape";
    const QImage shown = splash.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const QPoint p : {QPoint(2, 2), QPoint(2, 10), QPoint(15, 17), QPoint(27, 5)}) {
        EXPECT_EQ(shown.pixelColor(p), body) << p.x() << "," << p.y();
    }
    for (const QPoint p : {QPoint(32, 2), QPoint(32, 10), QPoint(45, 17)}) {
        // A crisp outline is left exactly as painted.
        EXPECT_EQ(shown.pixelColor(p), QColor(Qt::black)) << p.x() << "," << p.y();
    }
}

TEST(SplashScreen, ClosesAndDeletesItselfAfterTheTimeout) {
    auto* splash = new CSplashScreenEx;
    QPointer<CSplashScreenEx> alive(splash);
    QSignalSpy closed(splash, &CSplashScreenEx::closed);
    // A 100 ms timeout closes the window, emits closed once and deletes it. The wait allows 5 s.
    splash->CreateSplash(nullptr, CSplashScreenEx::kDefaultStyle, 100);
    splash->LoadPicture(ShapedPicture(), kKey);
    splash->ShowSplash();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
    EXPECT_EQ(closed.count(), 1);
}

TEST(SplashScreen, InputClosesOnlyWhenAsked) {
    QWidget other;
    for (const bool closeOnInput : {false, true}) {
        auto* splash = new CSplashScreenEx;
        QPointer<CSplashScreenEx> alive(splash);
        splash->CreateSplash(nullptr, closeOnInput ? CSplashScreenEx::CloseOnInput : 0u, 0);
        splash->LoadPicture(ShapedPicture(), kKey);
        splash->ShowSplash();
        // The key press goes to another widget, so the splash must watch input for the whole
        // application. Posted deferred deletes are flushed so that a close-on-input deletion is
        // visible at once.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&other, &key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ(alive.isNull(), closeOnInput);
        if (alive) {
            alive->HideSplash();
            EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }));
        }
    }
}

TEST(SplashScreen, DiesWithItsOwner) {
    auto* owner = new QWidget;
    auto* splash = new CSplashScreenEx;
    QPointer<CSplashScreenEx> alive(splash);
    // The owner is passed as a parent, yet the splash must remain a top-level window. Deleting the
    // owner deletes the splash with it.
    splash->CreateSplash(owner, CSplashScreenEx::kDefaultStyle, 0);
    EXPECT_TRUE(splash->isWindow());
    delete owner;
    EXPECT_TRUE(alive.isNull());
}

}  // namespace
}  // namespace qff
