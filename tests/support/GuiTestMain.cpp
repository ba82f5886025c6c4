// main() for the widget test programs: the common start-up, then one application
// object for all tests.

#include <gtest/gtest.h>

#include <QApplication>

#include "support/GuiTestStart.h"

int main(int argc, char** argv) {
    const qff::test::GuiTestStart start;
    if (!start.Ready()) {
        return 2;
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
