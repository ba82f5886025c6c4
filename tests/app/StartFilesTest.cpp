// Files given on the program's command line ("Open with" in a file manager): read from
// the arguments and listed at start instead of the Select files dialog.

#include <QDir>

#include "PackageFixture.h"
#include "WindowFixture.h"
#include "app/COrvantaApp.h"
#include "app/StartArguments.h"
#include "engine/EngineHost.h"
#include "feedback/ActivityLog.h"
#include "res/Version.h"
#include "view/COrvantaView.h"

namespace qff::test {
namespace {

TEST(StartArguments, FilesBecomeFullPathsThroughTheDialogsFilter) {
    const struct {
        const char* name;
        QStringList args;
        StartArguments::Outcome outcome;
        QStringList files;
        QStringList skipped;
    } cases[] = {
        {"none", {}, StartArguments::Outcome::Run, {}, {}},
        {"absolute and relative",
         {"/in/a.odf", "b.odf", "../c.odf", "./sub//d.odf"},
         StartArguments::Outcome::Run,
         {"/in/a.odf", "/work/b.odf", "/c.odf", "/work/sub/d.odf"},
         {}},
        {"suffix in any case",
         {"/in/A.ODF", "/in/x.Odf"},
         StartArguments::Outcome::Run,
         {"/in/A.ODF", "/in/x.Odf"},
         {}},
        {"other files left out",
         {"/in/notes.txt", "/in/a.odf", "/in/odf", "/in/a.odf.bak", ""},
         StartArguments::Outcome::Run,
         {"/in/a.odf"},
         {"/in/notes.txt", "/in/odf", "/in/a.odf.bak", ""}},
        {"file URL",
         {"file:///in/with%20space.odf"},
         StartArguments::Outcome::Run,
         {"/in/with space.odf"},
         {}},
        {"duplicates kept for the list to report",
         {"/in/a.odf", "/in/A.odf"},
         StartArguments::Outcome::Run,
         {"/in/a.odf", "/in/A.odf"},
         {}},
        {"dash ends options",
         {"--", "-x.odf", "--version"},
         StartArguments::Outcome::Run,
         {"/work/-x.odf"},
         {"--version"}},
        {"version", {"/in/a.odf", "--version"}, StartArguments::Outcome::Version, {}, {}},
        {"help", {"-h"}, StartArguments::Outcome::Help, {}, {}},
        {"unknown option", {"--fast", "/in/a.odf"}, StartArguments::Outcome::UsageError, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StartArguments start = StartArguments::Parse(c.args, QStringLiteral("/work"));
        EXPECT_EQ(start.outcome, c.outcome);
        if (c.outcome == StartArguments::Outcome::Run) {
            EXPECT_EQ(start.files, c.files);
            EXPECT_EQ(start.skipped, c.skipped);
        }
    }
    EXPECT_EQ(StartArguments::Parse({"--fast"}, QString()).error,
              QStringLiteral("unknown option --fast"));
    // The GNU form: name and version, copyright, licence and warranty.
    EXPECT_EQ(StartArguments::VersionText().toStdString(),
              "quillmark-formula-fixer (Quillmark Formula Fixer) " + std::string(version::kText) +
                  "\nCopyright (C) " + std::string(version::kReleaseDate, 4) +
                  " Quillmark\n"
                  "License GPLv3+: GNU GPL version 3 or later "
                  "<https://gnu.org/licenses/gpl.html>.\n"
                  "This is free software: you are free to change and redistribute it.\n"
                  "There is NO WARRANTY, to the extent permitted by law.\n");
}

class StartWindow : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        MakeWindow();
    }
};

TEST_F(StartWindow, GivenFilesAreListedWithoutTheDialog) {
    COrvantaApp::StartFirstCommand(Frame(), {"/in/a.odf", "/in/b.odf"});
    EXPECT_EQ(dialogs.openCalls, 0);
    EXPECT_EQ(Rows(), (QStringList{"/in/a.odf", "/in/b.odf"}));
    EXPECT_TRUE(notices.empty());
    // As after the dialog's OK: ready to repair.
    EXPECT_TRUE(View().RepairEnabled());
    EXPECT_EQ(LogText(), "Select .odf file(s) to Repair....");
}

TEST_F(StartWindow, GivenDuplicatesGetTheSelectFilesNotice) {
    COrvantaApp::StartFirstCommand(Frame(), {"/in/a.odf", "/in/b.odf", "/IN/A.odf"});
    EXPECT_EQ(Rows(), (QStringList{"/in/a.odf", "/in/b.odf"}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "/IN/A.odf already exist in the list.");
    EXPECT_EQ(notices[0].style, kMbIconInformation);
}

TEST_F(StartWindow, NoFilesOpensTheDialogAsBefore) {
    dialogs.files.push_back({"/in/c.odf"});
    COrvantaApp::StartFirstCommand(Frame(), {});
    EXPECT_EQ(dialogs.openCalls, 1);
    EXPECT_EQ(Rows(), (QStringList{"/in/c.odf"}));
}

}  // namespace
}  // namespace qff::test
