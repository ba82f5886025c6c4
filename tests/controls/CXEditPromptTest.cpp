#include "controls/CXEditPrompt.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QtTest/QTest>

namespace qff {
namespace {

// Pixels inside the frame that differ from the edit's base colour.
QList<QColor> Ink(CXEditPrompt& edit) {
    const QImage image = edit.grab().toImage();
    const QColor base = edit.palette().color(QPalette::Base);
    QList<QColor> ink;
    for (int y = 4; y < image.height() - 4; ++y) {
        for (int x = 6; x < image.width() - 6; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c != base) {
                ink << c;
            }
        }
    }
    return ink;
}

class EditPrompt : public ::testing::Test {
  protected:
    void SetUp() override {
        edit.resize(360, 28);
        edit.ChangePrompt(
            QStringLiteral("<Please select valid path to save repaired Math file(s)>"));
        edit.SetPromptColour(QColor(158, 158, 158));
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    }
    CXEditPrompt edit;
};

TEST_F(EditPrompt, PromptIsGreyAndReadsAsEmpty) {
    // Without the focus: no caret beside the prompt.
    edit.clearFocus();
    EXPECT_TRUE(edit.PromptShowing());
    EXPECT_TRUE(edit.text().isEmpty());
    const QList<QColor> ink = Ink(edit);
    ASSERT_GT(ink.size(), 50);
    // Antialiased text never gets darker than its own colour.
    for (const QColor& c : ink) {
        ASSERT_GE(c.red(), 150) << "darker than the prompt colour";
    }
}

// Columns of the edit's inside holding grey prompt ink, and holding the dark caret.
struct InkColumns {
    int promptLeft = -1, promptRight = -1;
    QList<int> caret;
};

InkColumns Columns(CXEditPrompt& edit) {
    const QImage image = edit.grab().toImage();
    const QColor base = edit.palette().color(QPalette::Base);
    InkColumns columns;
    for (int x = 2; x < image.width() - 2; ++x) {
        bool grey = false;
        bool dark = false;
        for (int y = 3; y < image.height() - 3; ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c == base) {
                continue;
            }
            // The prompt, antialiased, is never darker than its colour (158).
            (qGray(c.rgb()) < 100 ? dark : grey) = true;
        }
        if (grey) {
            columns.promptLeft = columns.promptLeft < 0 ? x : columns.promptLeft;
            columns.promptRight = x;
        }
        if (dark) {
            columns.caret << x;
        }
    }
    return columns;
}

// The keyboard focus on the edit (Tab, F6) while the prompt shows: the caret stands
// after the whole prompt, which stays as it was and is not selected. Where the edit is
// narrower than its prompt, the prompt's end stays in view beside the caret.
TEST_F(EditPrompt, FocusPutsTheCaretAfterThePromptWithoutSelectingIt) {
    for (const int width : {480, 360, 120}) {
        SCOPED_TRACE(width);
        QWidget window;
        auto* before = new QLineEdit(&window);
        auto* fresh = new CXEditPrompt(&window);
        fresh->ChangePrompt(edit.PromptText());
        fresh->SetPromptColour(QColor(158, 158, 158));
        before->setGeometry(0, 0, 100, 28);
        fresh->setGeometry(0, 40, width, 28);
        window.resize(width, 80);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const InkColumns unfocused = Columns(*fresh);
        ASSERT_GE(unfocused.promptLeft, 0);
        EXPECT_TRUE(unfocused.caret.isEmpty());

        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(fresh->hasFocus());
        EXPECT_TRUE(fresh->PromptShowing());
        EXPECT_TRUE(fresh->text().isEmpty());
        EXPECT_FALSE(fresh->hasSelectedText());
        const InkColumns focused = Columns(*fresh);
        ASSERT_FALSE(focused.caret.isEmpty()) << "no caret";
        ASSERT_GE(focused.promptRight, 0) << "the prompt went";
        EXPECT_GE(focused.caret.first(), focused.promptRight - 1);
        EXPECT_LE(focused.caret.last(), width - 3);
        if (width == 480) {
            // The whole prompt in view, where it stood without the focus.
            EXPECT_EQ(focused.promptLeft, unfocused.promptLeft);
        }
    }
}

TEST_F(EditPrompt, FirstKeyEndsThePromptBeforeTheCharacterGoesIn) {
    QTest::keyClick(&edit, Qt::Key_D);
    EXPECT_FALSE(edit.PromptShowing());
    EXPECT_EQ(edit.text(), "d");
}

TEST_F(EditPrompt, AnyMouseButtonEndsThePromptWithAnEmptyField) {
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        CXEditPrompt fresh;
        fresh.resize(200, 28);
        fresh.show();
        QTest::mousePress(&fresh, button, {}, QPoint(20, 14));
        EXPECT_FALSE(fresh.PromptShowing()) << button;
        EXPECT_TRUE(fresh.text().isEmpty()) << button;
        QTest::mouseRelease(&fresh, button, {}, QPoint(20, 14));
    }
}

TEST_F(EditPrompt, SetTextKeepsThePromptForNothingButARealText) {
    struct Case {
        const char* name;
        QString text;
        bool promptAfter;
        QString content;
    };
    const Case cases[] = {
        {"null", QString(), true, QString()},
        {"empty", QStringLiteral(""), true, QString()},
        {"the prompt itself", edit.PromptText(), true, QString()},
        {"a path", QStringLiteral("/home/user/out"), false, QStringLiteral("/home/user/out")},
    };
    for (const Case& c : cases) {
        CXEditPrompt fresh;
        fresh.ChangePrompt(edit.PromptText());
        fresh.SetText(c.text);
        EXPECT_EQ(fresh.PromptShowing(), c.promptAfter) << c.name;
        EXPECT_EQ(fresh.text(), c.content) << c.name;
    }
}

TEST_F(EditPrompt, PromptNeverComesBack) {
    QTest::keyClick(&edit, Qt::Key_A);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    ASSERT_TRUE(edit.text().isEmpty());
    EXPECT_FALSE(edit.PromptShowing());
    edit.clearFocus();
    // Only the caret may be left; no prompt text.
    EXPECT_LT(Ink(edit).size(), 40);
}

TEST_F(EditPrompt, ChangePrompt) {
    edit.ChangePrompt(QStringLiteral("<Enter a folder>"));
    EXPECT_TRUE(edit.PromptShowing());
    EXPECT_EQ(edit.PromptText(), "<Enter a folder>");
    edit.ChangePrompt(QString());
    EXPECT_FALSE(edit.PromptShowing());
    EXPECT_LT(Ink(edit).size(), 40);
}

}  // namespace
}  // namespace qff
