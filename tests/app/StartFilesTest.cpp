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

namespace fs = std::filesystem;

// A small tree of real files. "@" in a case stands for its root; the working folder
// is @/work.
class StartTree {
  public:
    // Builds a tree of real files under a temporary root. Each file's content is its own relative
    // name, so a test can read a file back to see which one a path really reached. The names cover
    // mixed-case suffixes, a space, a leading dash, a name that is not valid text, and the same
    // name f.odf in two folders. The last step makes work/link a link to deep/inner.
    StartTree() {
        for (const char* name : {"in/a.odf", "in/A.ODF", "in/x.Odf", "in/with space.odf",
                                 "work/b.odf", "work/sub/d.odf", "work/-x.odf", "c.odf",
                                 "deep/f.odf", "work/f.odf", "in/notes.txt", "in/\xff.odf"}) {
            const fs::path path = root.path() / name;
            fs::create_directories(path.parent_path());
            // Writing the relative name as the content is what lets the linked-path check below
            // tell deep/f.odf from work/f.odf.
            WriteFile(path, name);
        }
        fs::create_directories(root.path() / "deep/inner");
        // Through this link, link/../f.odf leads to deep/f.odf on disk. Folded as text, the same
        // name would give work/f.odf instead.
        fs::create_directory_symlink(root.path() / "deep/inner", root.path() / "work/link");
    }
    // The root is kept as raw bytes because the arguments reach Parse as bytes, and some of them
    // are not valid text.
    QByteArray Root() const { return QByteArray::fromStdString(root.path().string()); }
    // This is the working folder handed to Parse, against which relative names such as "b.odf"
    // become @/work/b.odf.
    QString Folder() const { return QString::fromLocal8Bit(Root() + "/work"); }
    QByteArray Expand(const char* text) const { return QByteArray(text).replace('@', Root()); }
    QList<QByteArray> Expand(const std::vector<const char*>& texts) const {
        QList<QByteArray> out;
        for (const char* text : texts) {
            out << Expand(text);
        }
        return out;
    }
    // Decodes with the local 8-bit encoding, the same one the listed, skipped and missing names
    // are compared in.
    QStringList ExpandText(const std::vector<const char*>& texts) const {
        QStringList out;
        for (const QByteArray& bytes : Expand(texts)) {
            out << QString::fromLocal8Bit(bytes);
        }
        return out;
    }

  private:
    TempDir root;
};

// The one filter of the command line and of a second start's file list.
TEST(StartArguments, MathFileNamesEndInOdfInAnyCase) {
    // Only a name ending in ".odf", in any case, counts. ".odf" in the middle of a path, or "odf"
    // without the dot, does not.
    const struct {
        const char* path;
        bool math;
    } cases[] = {
        {"a.odf", true},
        {"/in/A.ODF", true},
        {"x.Odf", true},
        {"/in/with space.odf", true},
        {"/in/a.odf.txt", false},
        {"/in/notes.txt", false},
        {"/in/dir.odf/file", false},
        {"/in/aodf", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsMathFileName(QString::fromUtf8(c.path)), c.math) << c.path;
    }
}

// Each case gives raw arguments and the four lists Parse should sort them into, with '@' standing
// for the tree's root.
TEST(StartArguments, FilesBecomeFullPathsThroughTheDialogsFilter) {
    const StartTree tree;
    // In "files", names keep their order and duplicates. "skipped" holds names that are not math
    // files, option-like leftovers and "sub/". "missing" holds names leading to nothing, including
    // a file path with a trailing slash. "unreadable" holds names that cannot be decoded, plain or
    // %-escaped in a URL.
    const struct {
        const char* name;
        std::vector<const char*> args;
        StartArguments::Outcome outcome;
        std::vector<const char*> files;
        std::vector<const char*> skipped;
        std::vector<const char*> missing;
        std::vector<const char*> unreadable;
    } cases[] = {
        {"none", {}, StartArguments::Outcome::Run, {}, {}, {}, {}},
        {"absolute and relative, '.' and '//' dropped",
         {"@/in/a.odf", "b.odf", "./sub//d.odf"},
         StartArguments::Outcome::Run,
         {"@/in/a.odf", "@/work/b.odf", "@/work/sub/d.odf"},
         {},
         {},
         {}},
        // Folded as text, link/../f.odf would be @/work/f.odf, another file.
        {"'..' kept as given",
         {"../c.odf", "link/../f.odf"},
         StartArguments::Outcome::Run,
         {"@/work/../c.odf", "@/work/link/../f.odf"},
         {},
         {},
         {}},
        {"suffix in any case",
         {"@/in/A.ODF", "@/in/x.Odf"},
         StartArguments::Outcome::Run,
         {"@/in/A.ODF", "@/in/x.Odf"},
         {},
         {},
         {}},
        {"other files left out",
         {"@/in/notes.txt", "@/in/a.odf", "@/in/odf", "@/in/a.odf.bak", ""},
         StartArguments::Outcome::Run,
         {"@/in/a.odf"},
         {"@/in/notes.txt", "@/in/odf", "@/in/a.odf.bak", ""},
         {},
         {}},
        {"no such file, or a folder",
         {"@/in/gone.odf", "gone.odf", "@/in/a.odf", "sub/", "@/in/a.odf/"},
         StartArguments::Outcome::Run,
         {"@/in/a.odf"},
         {"sub/"},
         {"@/in/gone.odf", "gone.odf", "@/in/a.odf/"},
         {}},
        {"names that are no text, plain or in a URL",
         {"@/in/\xff.odf", "file://@/in/%FF.odf", "@/in/a.odf"},
         StartArguments::Outcome::Run,
         {"@/in/a.odf"},
         {},
         {},
         {"@/in/\xff.odf", "file://@/in/%FF.odf"}},
        {"file URL",
         {"file://@/in/with%20space.odf"},
         StartArguments::Outcome::Run,
         {"@/in/with space.odf"},
         {},
         {},
         {}},
        {"duplicates kept for the list to report",
         {"@/in/a.odf", "@/in/a.odf"},
         StartArguments::Outcome::Run,
         {"@/in/a.odf", "@/in/a.odf"},
         {},
         {},
         {}},
        {"dash ends options",
         {"--", "-x.odf", "--version"},
         StartArguments::Outcome::Run,
         {"@/work/-x.odf"},
         {"--version"},
         {},
         {}},
        {"the toolkit's options are left for it",
         {"-platform", "offscreen", "--style=fusion", "-reverse", "b.odf", "--display", ":9"},
         StartArguments::Outcome::Run,
         {"@/work/b.odf"},
         {},
         {},
         {}},
        {"version", {"@/in/a.odf", "--version"}, StartArguments::Outcome::Version, {}, {}, {}, {}},
        {"help", {"-h"}, StartArguments::Outcome::Help, {}, {}, {}, {}},
        {"unknown option",
         {"--fast", "@/in/a.odf"},
         StartArguments::Outcome::UsageError,
         {},
         {},
         {},
         {}},
        {"unknown option after a toolkit one",
         {"-style", "fusion", "-fast"},
         StartArguments::Outcome::UsageError,
         {},
         {},
         {},
         {}},
    };
    for (const auto& c : cases) {
        // The trace names the failing case, since every case runs inside one test.
        SCOPED_TRACE(c.name);
        const StartArguments start = StartArguments::Parse(tree.Expand(c.args), tree.Folder());
        EXPECT_EQ(start.outcome, c.outcome);
        // Only the Run outcome fills the lists. For Version, Help and UsageError only the outcome
        // itself is checked.
        if (c.outcome == StartArguments::Outcome::Run) {
            EXPECT_EQ(start.files, tree.ExpandText(c.files));
            EXPECT_EQ(start.skipped, tree.ExpandText(c.skipped));
            EXPECT_EQ(start.missing, tree.ExpandText(c.missing));
            // Unreadable names are compared as bytes, with Expand rather than ExpandText, because
            // they have no text form to compare.
            EXPECT_EQ(start.unreadable, tree.Expand(c.unreadable));
        }
    }
    // The file listed is the one the name leads to.
    const StartArguments linked = StartArguments::Parse({"link/../f.odf"}, tree.Folder());
    // Asserting the size first keeps the [0] below from reading past an empty list.
    ASSERT_EQ(linked.files.size(), 1);
    // The content "deep/f.odf" proves the path went through the link rather than being folded to
    // work/f.odf, whose content would be "work/f.odf".
    EXPECT_EQ(ReadFile(linked.files[0].toStdString()), "deep/f.odf");

    // The error names the unknown option exactly as given. An empty working folder does not matter
    // when Parse stops at an option.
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

// Each name left out gives one line on standard error: the program name, the name, the reason, and
// "not listed". Listed names give no line.
TEST(StartArguments, EachNameLeftOutGetsALineOnStandardError) {
    const StartTree tree;
    const StartArguments start = StartArguments::Parse(
        tree.Expand({"@/in/notes.txt", "@/in/gone.odf", "@/in/\xff.odf", "@/in/a.odf"}),
        tree.Folder());
    // There is one line each for the wrong suffix, the missing file and the undecodable name, in
    // argument order; a.odf is absent because it was listed.
    EXPECT_EQ(start.LeftOutReport(),
              tree.Expand("quillmark-formula-fixer: @/in/notes.txt: not a Math File (*.odf), not "
                          "listed\n"
                          "quillmark-formula-fixer: @/in/gone.odf: no such file, not listed\n"
                          "quillmark-formula-fixer: @/in/\xff.odf: the name is not valid text and "
                          "cannot be opened, not listed\n"));
    // With every name listed, the report is empty, so nothing is written to standard error.
    EXPECT_TRUE(
        StartArguments::Parse(tree.Expand(std::vector<const char*>{"@/in/a.odf"}), tree.Folder())
            .LeftOutReport()
            .isEmpty());
    // The same reasons for the window, and every name for a second start to hand over
    // as a full path, listed or not (the window says why it leaves one out).
    EXPECT_EQ(
        start.LeftOutLines(),
        (QStringList{QString::fromLocal8Bit(tree.Expand("@/in/notes.txt: not a Math File (*.odf)")),
                     QString::fromLocal8Bit(tree.Expand("@/in/gone.odf: no such file")),
                     QString::fromLocal8Bit(tree.Expand(
                         "@/in/\xff.odf: the name is not valid text and cannot be opened"))}));
    // handOver keeps every argument as a full path, in order, whether listed or not, so a second
    // start can pass all of them on.
    EXPECT_EQ(start.handOver,
              tree.Expand({"@/in/notes.txt", "@/in/gone.odf", "@/in/\xff.odf", "@/in/a.odf"}));
    // Even a relative name that is not valid text is made absolute against the folder. "--" is not
    // handed over, and "-x.odf" after it counts as a file name.
    const StartArguments relative = StartArguments::Parse(
        {QByteArray("gone\xfe.odf"), QByteArray("--"), QByteArray("-x.odf")}, tree.Folder());
    EXPECT_EQ(relative.handOver, tree.Expand({"@/work/gone\xfe.odf", "@/work/-x.odf"}));
}

class StartWindow : public WindowTest {
  protected:
    // Each test in this fixture starts with the main window already made.
    void SetUp() override {
        WindowTest::SetUp();
        MakeWindow();
    }
};

// Given files go straight into the list, so the Select files dialog is never opened.
TEST_F(StartWindow, GivenFilesAreListedWithoutTheDialog) {
    COrvantaApp::StartFirstCommand(Frame(), {"/in/a.odf", "/in/b.odf"});
    EXPECT_EQ(dialogs.openCalls, 0);
    EXPECT_EQ(Rows(), (QStringList{"/in/a.odf", "/in/b.odf"}));
    EXPECT_TRUE(notices.empty());
    // As after the dialog's OK: ready to repair.
    EXPECT_TRUE(View().RepairEnabled());
    // The log text is the same as after the dialog's OK.
    EXPECT_EQ(LogText(), "Select .odf file(s) to Repair....");
}

// "/IN/A.odf" is treated as a duplicate of "/in/a.odf", so the comparison ignores case. Only the
// first is kept, and the notice names the later one.
TEST_F(StartWindow, GivenDuplicatesGetTheSelectFilesNotice) {
    COrvantaApp::StartFirstCommand(Frame(), {"/in/a.odf", "/in/b.odf", "/IN/A.odf"});
    EXPECT_EQ(Rows(), (QStringList{"/in/a.odf", "/in/b.odf"}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "/IN/A.odf already exist in the list.");
    EXPECT_EQ(notices[0].style, kMbIconInformation);
}

// The left-out lines go into a single notice, joined with <br>. The '<' in a name is escaped to
// "&lt;" so it is not read as markup.
TEST_F(StartWindow, NamesLeftOutAreNamedInTheWindowWithTheirReason) {
    COrvantaApp::StartFirstCommand(
        Frame(), {"/in/a.odf"},
        {"/in/gone.odf: no such file", "/in/x<y.txt: not a Math File (*.odf)"});
    EXPECT_EQ(Rows(), QStringList{"/in/a.odf"});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text,
              "These file(s) were not listed:<br>/in/gone.odf: no such file<br>/in/x&lt;y.txt: not "
              "a Math File (*.odf)");
    EXPECT_EQ(notices[0].style, kMbIconInformation);
}

// An empty file list falls back to the dialog, which opens once; its scripted files are listed.
TEST_F(StartWindow, NoFilesOpensTheDialogAsBefore) {
    dialogs.files.push_back({"/in/c.odf"});
    COrvantaApp::StartFirstCommand(Frame(), {});
    EXPECT_EQ(dialogs.openCalls, 1);
    EXPECT_EQ(Rows(), (QStringList{"/in/c.odf"}));
}

}  // namespace
}  // namespace qff::test
