// Test entry point: the common GUI test start-up and a GUI application with the
// renderer's font faces pinned to the Liberation and DejaVu packages, so that measured
// widths are the same on every machine.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "HtmlTestSupport.h"
#include "support/GuiTestStart.h"

int main(int argc, char** argv) {
    const qff::test::GuiTestStart start;
    if (!start.Ready()) {
        return 2;
    }
    QGuiApplication app(argc, argv);
    qff::test::PinTestFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
