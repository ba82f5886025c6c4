// Screenshots of the main window in each view state, at 1280 x 800 and at the minimum
// size, plus the about box and the splash picture:  window_shots <output folder>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "PackageFixture.h"
#include "WindowFixture.h"
#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "controls/CTarnixListCtrl.h"
#include "controls/CXEditPrompt.h"
#include "feedback/ShowAppMessage.h"
#include "res/Artwork.h"
#include "view/COrvantaView.h"

namespace fs = std::filesystem;
using namespace qff;

namespace {

// Calls onCall for each queued call (QEvent::MetaCall) delivered to the watched object. This gives
// a hook at points in the middle of a pass, while it is still running.
class PassWatch : public QObject {
  public:
    std::function<void()> onCall;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MetaCall && onCall) {
            onCall();
        }
        // Hands the event on so the watch never swallows the view's queued calls.
        return QObject::eventFilter(o, e);
    }
};

// Draws a 160 x 120 thumbnail, a coloured ellipse with "x²" over it, and returns its PNG bytes.
std::string PngOf(QColor colour) {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setBrush(colour);
    p.drawEllipse(20, 10, 120, 100);
    p.setPen(Qt::white);
    p.setFont(QFont("Times New Roman", 28, QFont::Bold));
    p.drawText(image.rect(), Qt::AlignCenter, "x\u00b2");
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Writes a package holding the formula "x^2 + <name>" and the thumbnail, passed through
// test::CutCentralDirectory, and returns its path.
fs::path Package(const fs::path& folder, const std::string& name, QColor colour) {
    auto members = test::FormulaMembers("x^2 + " + name, false);
    members.push_back(test::TextMember("Thumbnails/thumbnail.png", PngOf(colour)));
    test::WriteFile(folder / name, test::CutCentralDirectory(test::BuildPackage(members)));
    return folder / name;
}

// Also prints each saved path on standard output, so a caller can collect the pictures.
void Save(QWidget* widget, const QString& file) {
    widget->grab().save(file);
    std::printf("%s\n", qPrintable(file));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Without an argument, the shots go to the current folder.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    test::TempDir in;
    fs::create_directories(in.path() / "saved");
    QStringList files;
    const QColor colours[] = {QColor(0x24527a), QColor(0x2e9a3e), QColor(0xc0392b)};
    int n = 0;
    for (const char* name : {"integral.odf", "quadratic.odf", "matrix.odf"}) {
        files << QString::fromStdString(Package(in.path(), name, colours[n++]).string());
    }
    // vanished.odf is never written, so the list holds one file that cannot be found.
    files << QString::fromStdString((in.path() / "vanished.odf").string());

    // The scripted dialogs and the message handler answer at once without showing anything, so
    // nothing waits for a user.
    test::ScriptedDialogs dialogs;
    FileDialogs::Install(&dialogs);
    SetAppMessageHandler(
        [](QWidget*, const QString&, unsigned style) { return (style & 0x04) ? 6 : 1; });

    for (QSize size : {QSize(1280, 800), QSize(650, 450)}) {
        // The tag prefixes each file name, for example "1280x800-1-empty.png".
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        CMainFrame::Options options;
        options.splash = false;
        CMainFrame frame(options);
        frame.resize(size);
        frame.show();
        if (!QTest::qWaitForWindowExposed(&frame)) {
            return 1;
        }
        QTest::qWait(100);
        COrvantaView* view = frame.View();
        Save(&frame, out + "/" + tag + "-1-empty.png");

        dialogs.files.push_back(files);
        view->OnSelectFiles();
        Save(&frame, out + "/" + tag + "-2-listed.png");

        PassWatch watch;
        view->installEventFilter(&watch);
        int seen = 0;
        bool both = true;
        QString shot;
        // Counts the queued calls that arrive while the labels show the wanted state: both labels
        // for repair, only the total label for save. The shot is taken on the fourth match. shot,
        // seen and both are set before each pass starts.
        watch.onCall = [&] {
            const bool file =
                view->findChild<QLabel*>(QStringLiteral("FileProgressLabel"))->isVisible();
            const bool total =
                view->findChild<QLabel*>(QStringLiteral("TotalProgressLabel"))->isVisible();
            if ((both ? file && total : !file && total) && ++seen == 4) {
                Save(&frame, shot);
            }
        };
        shot = out + "/" + tag + "-3-repairing.png";
        view->OnRepairFiles();
        // Polls every 20 ms, letting queued calls reach the watch, until the pass ends.
        while (view->PassActive()) {
            QTest::qWait(20);
        }
        // Selects row 1 and previews it, so the repaired shot shows a preview.
        view->findChild<CTarnixListCtrl*>(QStringLiteral("FileList"))
            ->topLevelItem(1)
            ->setSelected(true);
        view->OnPreviewItem(1);
        Save(&frame, out + "/" + tag + "-4-repaired.png");

        // The destination is the "saved" folder made at the start.
        view->findChild<CXEditPrompt*>(QStringLiteral("Destination"))
            ->SetText(QString::fromStdString((in.path() / "saved").string()));
        seen = 0;
        both = false;
        shot = out + "/" + tag + "-5-saving.png";
        view->OnSaveFiles();
        while (view->PassActive()) {
            QTest::qWait(20);
        }
        Save(&frame, out + "/" + tag + "-6-saved.png");
        // watch is destroyed at the end of this loop iteration, so it must leave the view's
        // filters first.
        view->removeEventFilter(&watch);
        // The frame lives on the stack, so it must not be deleted on close.
        frame.setAttribute(Qt::WA_DeleteOnClose, false);
        view->WipeWorkspaceForClose();
        frame.hide();
    }

    CAboutDlg about;
    about.show();
    if (!QTest::qWaitForWindowExposed(&about)) {
        return 1;
    }
    Save(&about, out + "/about.png");
    // The splash picture is rendered directly, with no window.
    artwork::Render("splash").save(out + "/splash.png");
    // Removes the scripted dialogs and the message handler again before exit.
    FileDialogs::Install(nullptr);
    SetAppMessageHandler({});
    return 0;
}
