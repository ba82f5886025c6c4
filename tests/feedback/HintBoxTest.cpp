/*
 * Tests HintBox, which shows one of several fixed hint texts with some words set in bold. BoldRuns
 * walks the document block by block and fragment by fragment, gathering neighbouring bold
 * fragments into runs. A table of cases compares the plain text, the bold runs and CurrentHint for
 * each hint, with the start form varied. The remaining tests check that a new hint drops the old
 * bold and that regular text uses the expected font.
 */
#include "feedback/HintBox.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QTextBlock>

namespace qff {
namespace {

// The bold runs of the shown text, in document order, with "\n" for a line break.
QStringList BoldRuns(const HintBox& box) {
    QStringList runs;
    QString run;
    // A run ends at a non-bold fragment or at the end of its block, so bold text never joins
    // across blocks.
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Any weight from Bold upwards counts, so heavier weights also count as bold.
            if (fragment.charFormat().fontWeight() >= QFont::Bold) {
                run += fragment.text();
            } else if (!run.isEmpty()) {
                runs << run;
                run.clear();
            }
        }
        // This closes a run that is still open when the block ends.
        if (!run.isEmpty()) {
            runs << run;
            run.clear();
        }
    }
    return runs;
}

// One row of the table: the name is also used as the test's name.
struct HintCase {
    const char* name;
    HintBox::Hint hint;
    HintBox::StartForm form;
    QString text;
    QStringList bold;
};

class HintBoxShows : public ::testing::TestWithParam<HintCase> {};

TEST_P(HintBoxShows, ExactTextWithItsBoldWords) {
    const HintCase& c = GetParam();
    HintBox box;
    box.ShowHint(c.hint, c.form);
    EXPECT_EQ(box.toPlainText(), c.text);
    EXPECT_EQ(BoldRuns(box), c.bold);
    EXPECT_EQ(box.CurrentHint(), c.hint);
}

// The name lambda turns each case's name into the test name, so a failure shows, for example,
// "AllHints/HintBoxShows.Repairing".
INSTANTIATE_TEST_SUITE_P(
    AllHints, HintBoxShows,
    ::testing::Values(
        HintCase{"StartAtStartUp",
                 HintBox::HintStart,
                 HintBox::StartForm::AtStartUp,
                 "Click Select files to select .odf file(s) to repair.\n"
                 "Click Repair files to see the preview of the .odf file(s).",
                 {"Select files", ".odf", "Repair files", ".odf"}},
        HintCase{"StartAfterRemoval",
                 HintBox::HintStart,
                 HintBox::StartForm::AfterRemoval,
                 "Click Select files to select .odf file(s) to repair.\n"
                 "Click Repair files to see the preview of the .odf file(s).",
                 {"Select files", ".odf", "Repair files", "preview", ".odf"}},
        HintCase{"Repairing",
                 HintBox::HintRepairing,
                 HintBox::StartForm::AtStartUp,
                 "Please wait while .odf file(s) are Repairing....",
                 {"odf file(s)"}},
        HintCase{"Repaired",
                 HintBox::HintRepaired,
                 HintBox::StartForm::AtStartUp,
                 "Click item in the list to see the preview in right side.\n"
                 "Click Browse folder to select destination path.\n"
                 "Click Save.... to save .odf file(s)",
                 {"item in the list", "Browse folder", "Save....", ".odf"}},
        HintCase{"Saving",
                 HintBox::HintSaving,
                 HintBox::StartForm::AtStartUp,
                 "Please wait while .odf file(s) are saving....",
                 {"odf file(s)"}},
        HintCase{"Saved",
                 HintBox::HintSaved,
                 HintBox::StartForm::AtStartUp,
                 "Saving of .odf file(s) completed....\n Click exit to end the application or \n"
                 "Select new .odf file(s) to repair....",
                 {"odf file(s)"}},
        // The second form only changes HintStart.
        HintCase{"SavedAfterRemovalForm",
                 HintBox::HintSaved,
                 HintBox::StartForm::AfterRemoval,
                 "Saving of .odf file(s) completed....\n Click exit to end the application or \n"
                 "Select new .odf file(s) to repair....",
                 {"odf file(s)"}}),
    [](const ::testing::TestParamInfo<HintCase>& test) { return std::string(test.param.name); });

// Repaired has four bold runs. Only Saving's single run may remain, so formatting must not carry
// over from the earlier text.
TEST(HintBox, NextHintDropsTheBoldOfThePreviousOne) {
    HintBox box;
    box.ShowHint(HintBox::HintRepaired);
    box.ShowHint(HintBox::HintSaving);
    EXPECT_EQ(BoldRuns(box), QStringList{"odf file(s)"});
}

TEST(HintBox, RegularTextIsArialNinePoint) {
    HintBox box;
    box.ShowHint(HintBox::HintStart);
    // The first fragment of the first block is the start of the regular text. Its format is
    // resolved against the document font below, because the family and size may be set only there.
    const QTextCharFormat first = box.document()->begin().begin().fragment().charFormat();
    const QFont font = first.font().resolve(box.document()->defaultFont());
    EXPECT_EQ(font.family(), "Arial");
    EXPECT_EQ(font.pointSize(), 9);
    EXPECT_FALSE(font.bold());
    EXPECT_FALSE(font.italic());
    EXPECT_FALSE(font.underline());
}

}  // namespace
}  // namespace qff
