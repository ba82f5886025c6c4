// Whole passes through the window: repair and save real damaged packages, stop a
// pass, and the two races the window closes (close during a stopped pass, double Save).

#include <QBuffer>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include "PackageFixture.h"
#include "WindowFixture.h"
#include "app/CMainFrame.h"
#include "controls/CTarnixListCtrl.h"
#include "controls/CXEditPrompt.h"
#include "engine/EngineHost.h"
#include "engine/RepairWorkspace.h"
#include "view/COrvantaView.h"
#include "view/CPictureBox.h"

#include <algorithm>

namespace qff::test {
namespace {

namespace fs = std::filesystem;

class Passes : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        MakeWindow();
        fs::create_directories(out.path() / "dest");
    }

    CTarnixListCtrl& List() { return *Find<CTarnixListCtrl>("FileList"); }
    CPictureBox& Preview() { return *Find<CPictureBox>("Preview"); }

    TempDir in;
    TempDir out;
};

// What came back of each formula shows without the log: a repaired row whose formula
// is partly or wholly lost wears a badge on its tick and says so in its tip, its
// thumbnail's caption says the picture shows the original, and the closing notice of the
// save counts them below its words. The thumbnail stays in the saved package.
TEST_F(Passes, RowsPreviewAndNoticeTellWhatCameBackOfEachFormula) {
    const fs::path own = MakeDamagedPackage(in.path(), "own.odf", "a over b", true);
    std::vector<Member> members = FormulaMembers("lost", true);
    std::erase_if(members, [](const Member& m) { return m.name == "content.xml"; });
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    for (Member& m : members) {
        if (m.name == "Thumbnails/thumbnail.png") {
            m.data.assign(bytes.begin(), bytes.end());
        }
    }
    const fs::path lost = in.path() / "lost.odf";
    WriteFile(lost, BuildPackage(members));
    const fs::path part = MakeDamagedPackage(in.path(), "part.odf", "x", true);
    SelectFiles({Q(own), Q(lost), Q(part)});
    RepairAndWait();
    // No package the engine can be relied on to rebuild in part: the pass's report for
    // the third row is made here, as the bridge carries it out.
    ASSERT_EQ(View().RowFormula(2), FormulaSource::kOwn);
    View().SetRowFormula(2, FormulaSource::kPartial);

    struct Row {
        FormulaSource formula;
        const char* tip;      // what the row's tip adds to its path
        const char* caption;  // under its thumbnail
    };
    const Row rows[] = {
        {FormulaSource::kOwn, "", ""},
        {FormulaSource::kDefault, "its formula could not be recovered",
         "Picture of the original formula: it could not be recovered"},
        {FormulaSource::kPartial, "only part of its formula could be recovered",
         "Picture of the original formula: only part of it came back"},
    };
    const QImage tick = List().topLevelItem(0)->icon(0).pixmap(QSize(20, 20)).toImage();
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const Row& want = rows[row];
        EXPECT_EQ(View().RowFormula(row), want.formula);
        EXPECT_EQ(List().GetItemImage(row), 1);
        const QString tip = List().topLevelItem(row)->data(0, Qt::ToolTipRole).toString();
        const QImage icon = List().topLevelItem(row)->icon(0).pixmap(QSize(20, 20)).toImage();
        if (want.formula == FormulaSource::kOwn) {
            EXPECT_TRUE(tip.isEmpty()) << tip.toStdString();
        } else {
            EXPECT_TRUE(tip.startsWith(List().GetItemText(row) + "\n")) << tip.toStdString();
            EXPECT_TRUE(tip.contains(want.tip)) << tip.toStdString();
            EXPECT_NE(icon, tick);
        }
        View().OnPreviewItem(row);
        EXPECT_EQ(Preview().GetState(), PreviewState::Picture);
        EXPECT_TRUE(Preview().Caption().startsWith(QString::fromUtf8(want.caption)) ||
                    want.formula == FormulaSource::kOwn)
            << Preview().Caption().toStdString();
        EXPECT_EQ(Preview().Caption().isEmpty(), want.formula == FormulaSource::kOwn);
    }
    // The two lost formulas' badges differ from each other too.
    EXPECT_NE(List().topLevelItem(1)->icon(0).pixmap(QSize(20, 20)).toImage(),
              List().topLevelItem(2)->icon(0).pixmap(QSize(20, 20)).toImage());

    dialogs.folders.push_back(Q(out.path() / "dest"));
    Click("Browse");
    notices.clear();
    Click("Save");
    WaitForPass();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].text.startsWith(
        "File(s) saving process has been completed.Saved file(s) location is:<br><a href="));
    EXPECT_TRUE(notices[0].text.endsWith(
        "</a><br>3 saved; 1 with part of its formula, 1 with an empty formula"))
        << notices[0].text.toStdString();
    const auto saved = ReadPackage(out.path() / "dest" / "MENDED_lost.odf");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->at("Thumbnails/thumbnail.png"), std::string(bytes.begin(), bytes.end()));

    // A new pass that does not reach the row forgets what came back of it.
    View().SetRowImage(1, 0);
    EXPECT_EQ(View().RowFormula(1), FormulaSource::kOwn);
    EXPECT_TRUE(List().topLevelItem(1)->data(0, Qt::ToolTipRole).toString().isEmpty());
}

TEST_F(Passes, RepairAndSaveRebuildPackagesOnDisk) {
    const fs::path a = MakeDamagedPackage(in.path(), "a.odf", "a over b", true);
    const fs::path b = MakeDamagedPackage(in.path(), "b.odf", "sum of c", false);
    const fs::path missing = in.path() / "vanished.odf";
    SelectFiles({Q(a), Q(missing), Q(b)});
    RepairAndWait();

    // The file that vanished before the pass is reported by the scan, from the worker,
    // with the box run on the user-interface thread; the others are repaired.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].onUiThread);
    EXPECT_EQ(List().GetItemData(0), 1);
    EXPECT_EQ(List().GetItemData(1), 0);
    EXPECT_EQ(List().GetItemImage(1), 2);
    EXPECT_EQ(List().GetItemData(2), 1);
    EXPECT_EQ(List().GetItemImage(2), 1);
    EXPECT_TRUE(LogText().contains(Q(missing) + " extraction of file failed...."));
    EXPECT_TRUE(LogText().contains("Repairing process completed...."));

    dialogs.folders.push_back(Q(out.path() / "dest"));
    Click("Browse");
    notices.clear();
    Click("Save");
    WaitForPass();

    for (const auto& [name, formula] : {std::pair{"a.odf", "a over b"}, {"b.odf", "sum of c"}}) {
        SCOPED_TRACE(name);
        const auto members = ReadPackage(out.path() / "dest" / (std::string("MENDED_") + name));
        ASSERT_TRUE(members.has_value());
        EXPECT_NE(members->at("content.xml").find(formula), std::string::npos);
        EXPECT_EQ(members->count("mimetype"), 1u);
    }
    EXPECT_FALSE(fs::exists(out.path() / "dest" / "MENDED_vanished.odf"));
    // Media of a, which has pictures; none for b.
    EXPECT_TRUE(fs::exists(out.path() / "dest" / "a.odf_MediaContent" / "thumbnail.png"));
    EXPECT_FALSE(fs::exists(out.path() / "dest" / "b.odf_MediaContent"));
    EXPECT_TRUE(LogText().contains(Q(missing) + " cannot be saved,as it is not Repaired."));

    // The final notice belongs to the view and links to the folder as typed.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].owned);
    const QString dest = Q(out.path() / "dest");
    EXPECT_EQ(
        notices[0].text,
        "File(s) saving process has been completed.Saved file(s) location is:<br><a href='file://" +
            dest + "'>" + dest + "</a><br>2 saved");
}

TEST_F(Passes, WithoutExtractMediaNoMediaFolderIsMade) {
    const fs::path a = MakeDamagedPackage(in.path(), "a.odf", "x", true);
    SelectFiles({Q(a)});
    RepairAndWait();
    Find<CXEditPrompt>("Destination")->SetText(Q(out.path() / "dest"));
    Find<QCheckBox>("ExtractMedia")->setChecked(false);
    Click("Save");
    WaitForPass();
    EXPECT_TRUE(fs::exists(out.path() / "dest" / "MENDED_a.odf"));
    EXPECT_FALSE(fs::exists(out.path() / "dest" / "a.odf_MediaContent"));
}

TEST_F(Passes, StopDuringARepairFinishesTheCurrentFileAndMarksTheRest) {
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        paths << Q(MakeDamagedPackage(in.path(), "f" + std::to_string(i) + ".odf", "x", false));
    }
    SelectFiles(paths);

    // Stop right after the first file got its tick: the worker is waiting for that
    // very call, so the stop lands deterministically between files 0 and 1.
    bool stopped = false;
    WatchPassCalls([&] {
        if (!stopped && List().GetItemImage(0) == 1) {
            stopped = true;
            Click("Stop");
            // Disabled at once, still visible until the pass ends.
            EXPECT_FALSE(Control("Stop")->isEnabled());
            EXPECT_TRUE(Control("Stop")->isVisible());
        }
    });
    RepairAndWait();
    ASSERT_TRUE(stopped);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices[0].text, "Are you sure to stop the running process?");
    EXPECT_EQ(notices[0].style, kMbYesNo | kMbIconQuestion);

    EXPECT_EQ(List().GetItemData(0), 1);
    for (int row = 1; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(List().GetItemData(row), 0);
        EXPECT_EQ(List().GetItemImage(row), 0);
        EXPECT_TRUE(LogText().contains(
            paths[row] + " file is not extracting as process has been stop by the user.... "));
    }
    EXPECT_FALSE(Control("Stop")->isVisible());
    EXPECT_TRUE(Control("RepairFiles")->isEnabled());
    EXPECT_EQ(Frame().JobRunning().load(), 0);
}

TEST_F(Passes, StopAnsweredNoLetsThePassRunOn) {
    const fs::path a = MakeDamagedPackage(in.path(), "a.odf", "x", false);
    const fs::path b = MakeDamagedPackage(in.path(), "b.odf", "y", false);
    SelectFiles({Q(a), Q(b)});
    bool asked = false;
    WatchPassCalls([&] {
        if (!asked && Control("Stop")->isVisible()) {
            asked = true;
            answers.push_back(kIdNo);
            Click("Stop");
            EXPECT_TRUE(Control("Stop")->isEnabled());
        }
    });
    RepairAndWait();
    ASSERT_TRUE(asked);
    EXPECT_EQ(List().GetItemData(0), 1);
    EXPECT_EQ(List().GetItemData(1), 1);
}

TEST_F(Passes, CloseAfterStopWaitsForThePassBeforeWipingTheWorkspace) {
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << Q(MakeDamagedPackage(in.path(), "g" + std::to_string(i) + ".odf", "x", false));
    }
    SelectFiles(paths);
    bool closing = false;
    bool wipedEarly = false;
    WatchPassCalls([&] {
        if (closing) {
            // The pass is still working: the window and the workspace must still be there.
            wipedEarly = wipedEarly || !fs::exists(WorkspaceRoot()) || !Frame().isVisible();
            return;
        }
        if (fs::exists(WorkspaceRoot()) && Control("Stop")->isEnabled() &&
            Control("Stop")->isVisible()) {
            Click("Stop");
            closing = true;
            Frame().close();  // "Do you really want to exit?" is answered Yes
        }
    });
    Click("RepairFiles");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Frame().isVisible(); }, 20000));
    EXPECT_TRUE(closing);
    EXPECT_FALSE(wipedEarly);
    EXPECT_FALSE(View().PassActive());
    EXPECT_FALSE(fs::exists(WorkspaceRoot()));
    QStringList texts;
    for (const Notice& n : notices) {
        texts << n.text;
    }
    EXPECT_EQ(texts, (QStringList{"Are you sure to stop the running process?",
                                  "Do you really want to exit?"}));
}

TEST_F(Passes, DestinationThatVanishesDuringTheSaveIsReportedAndNothingHangs) {
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << Q(MakeDamagedPackage(in.path(), "h" + std::to_string(i) + ".odf", "x", false));
    }
    SelectFiles(paths);
    RepairAndWait();
    const fs::path dest = out.path() / "dest";
    Find<CXEditPrompt>("Destination")->SetText(Q(dest));
    bool removed = false;
    WatchPassCalls([&] {
        if (!removed && fs::exists(dest / "MENDED_h0.odf")) {
            removed = true;
            fs::remove_all(dest);
        }
    });
    Click("Save");
    WaitForPass();
    ASSERT_TRUE(removed);
    EXPECT_TRUE(LogText().contains(paths[2] + " saving of file failed...."));
    EXPECT_TRUE(LogText().contains("Saving processing completed...."));
    EXPECT_TRUE(Control("Save")->isEnabled());
    EXPECT_EQ(Frame().JobRunning().load(), 0);
}

TEST_F(Passes, PreviewWhileThePassStillFillsTheWorkspace) {
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << Q(MakeDamagedPackage(in.path(), "p" + std::to_string(i) + ".odf", "x", true));
    }
    SelectFiles(paths);
    std::vector<PreviewState> repaired;
    int midExtraction = 0;
    WatchPassCalls([&] {
        for (int row = 0; row < 3; ++row) {
            const fs::path thumbnail = WorkspaceRoot() /
                                       ("p" + std::to_string(row) + ".odf" + std::to_string(row)) /
                                       "Thumbnails" / "thumbnail.png";
            if (!fs::exists(thumbnail)) {
                continue;  // not begun, or nothing of it salvaged yet
            }
            View().OnPreviewItem(row);
            const PreviewState state = Find<CPictureBox>("Preview")->GetState();
            if (List().GetItemData(row) == 0) {
                // The row's picture is on disk while its extraction still runs.
                ++midExtraction;
                EXPECT_EQ(state, PreviewState::Picture) << "row " << row;
            } else {
                repaired.push_back(state);
            }
        }
    });
    RepairAndWait();
    EXPECT_GT(midExtraction, 0);
    EXPECT_FALSE(repaired.empty());
    EXPECT_EQ(std::count(repaired.begin(), repaired.end(), PreviewState::Picture),
              static_cast<long>(repaired.size()));
    EXPECT_EQ(List().GetItemData(2), 1);
}

TEST_F(Passes, ASecondSaveBeforeTheFirstHasStartedIsRefused) {
    const fs::path a = MakeDamagedPackage(in.path(), "a.odf", "x", false);
    SelectFiles({Q(a)});
    RepairAndWait();
    Find<CXEditPrompt>("Destination")->SetText(Q(out.path() / "dest"));
    notices.clear();
    // Two presses before the first pass has had any chance to set jobRunning.
    View().OnSaveFiles();
    View().OnSaveFiles();
    WaitForPass();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].text, "Please stop the running process before saving the file(s).");
    EXPECT_TRUE(notices[1].text.startsWith("File(s) saving process has been completed."));
    EXPECT_EQ(LogText().count("Saving processing completed...."), 1);
}

// The longest names a folder can hold, where the row adds one and two digits to the
// working folder's name: every file is repaired, none stops the pass.
TEST_F(Passes, LongestNamesInRowsOneAndTwelveAreRepairedLikeAnyOther) {
    QStringList paths;
    for (int row = 0; row < 13; ++row) {
        const std::string name = row == 1 || row == 12
                                     ? std::string(251, static_cast<char>('a' + row % 3)) + ".odf"
                                     : "f" + std::to_string(row) + ".odf";
        paths << Q(MakeDamagedPackage(in.path(), name, "x", false));
    }
    SelectFiles(paths);
    RepairAndWait();
    EXPECT_TRUE(notices.empty());
    for (int row = 0; row < 13; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(List().GetItemData(row), 1);
        EXPECT_TRUE(LogText().contains(paths[row] + "  Repaired...."));
    }
    EXPECT_FALSE(LogText().contains("extraction of file failed"));
}

// A window that crashed in mid-pass left its private fallback workspace behind: the
// next start wipes it.
class LeftoverWorkspace : public WindowTest {};

TEST_F(LeftoverWorkspace, AFallbackOfACrashedWindowIsWipedAtStart) {
    const fs::path leftover = TempFolder() / "VivUvud-Xy12Zw";
    fs::create_directories(leftover / "formula.odf0" / "Pictures");
    WriteFile(leftover / "formula.odf0" / "content.xml", "salvage of a crashed run");
    fs::permissions(leftover, fs::perms::owner_all);
    MakeWindow();
    EXPECT_FALSE(fs::exists(leftover));
}

}  // namespace
}  // namespace qff::test
