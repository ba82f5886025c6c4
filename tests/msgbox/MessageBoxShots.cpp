// Renders every notice the program shows, and one box with every band, to PNG files so
// they can be looked at: msgbox_shots <output folder>. Run it under Xvfb for the real
// window system, or with QT_QPA_PLATFORM=offscreen.

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <functional>

#include "BoxDriver.h"
#include "feedback/ShowAppMessage.h"
#include "htmlbox/CPPMessageBoxTemplate.h"
#include "htmlbox/ShowHtmlMessageBox.h"

namespace {

using qff::CPPMessageBoxTemplate;
using qff::test::ShownBox;

// Shows a box through `show`, lets `prepare` act on it, waits for it to settle, saves a
// picture of it and ends it.
void Shoot(const QString& file, const std::function<int()>& show,
           const std::function<void(CPPMessageBoxTemplate&)>& prepare = {}) {
    QTimer poll;
    // The poll timer keeps firing every 20 ms while the box is open, including during the 400 ms
    // wait below, so this flag stops prepare and the delayed grab from being queued more than
    // once.
    bool prepared = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CPPMessageBoxTemplate* box = ShownBox();
        if (box == nullptr || prepared) {
            return;
        }
        prepared = true;
        if (prepare) {
            prepare(*box);
        }
        // The 400 ms wait gives the box time to settle before the grab. The single shot uses the
        // box as its context object, so Qt drops it if the box is destroyed first. done(IDCANCEL)
        // ends the box's modal loop, which lets show() return so the next shot can start.
        QTimer::singleShot(400, box, [box, file] {
            box->grab().save(file);
            box->done(qff::IDCANCEL);
        });
    });
    // The timer is started before show() because show() runs the box's modal loop and returns only
    // after the box has ended. The timer's checks therefore run inside that loop.
    poll.start(20);
    show();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Beeps go to a handler that ignores them, so the boxes shown here never reach the real beep.
    qff::SetMessageBeepHandler([](std::uint32_t) {});
    // The output folder is the first argument, or the current folder when none is given. mkpath
    // also creates missing parent folders and succeeds if the folder already exists.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    // The view gets a title and is shown so that notice 05, the only one with ownedByView set, has
    // a visible parent window to belong to.
    QWidget view;
    view.setWindowTitle(QStringLiteral("Quillmark Formula Fixer"));
    view.resize(900, 650);
    view.show();

    // The path for notice 07 goes through EscapeHtmlText, so its "<", ">" and "&" reach the box in
    // the escaped form the program uses.
    const QString path = qff::EscapeHtmlText(QStringLiteral("/home/user/docs/a<b>&c.odf"));
    // The save pass's form of the folder "/home/user/out & a<b": a percent-encoded address
    // and the folder as typed.
    const QString destLink = QStringLiteral("file:///home/user/out%20%26%20a%3Cb");
    const QString dest = QStringLiteral("/home/user/out &<> a&lt;b");
    // Each notice has a file stem for its PNG, text and a style that are passed unchanged to
    // ShowAppMessage, and a flag that selects view as the parent instead of no parent.
    struct Notice {
        const char* file;
        QString text;
        std::uint32_t style;
        bool ownedByView;
    };
    const Notice notices[] = {
        {"01-open-failed", QString::fromLocal8Bit(std::strerror(EACCES)), 0x40, false},
        {"02-folder-failed", QString::fromLocal8Bit(std::strerror(ENOSPC)), 0x40, false},
        {"03-stop-question", "Are you sure to stop the running process?", 0x24, false},
        {"04-invalid-folder", "Please select a valid folder path.", 0x40, false},
        {"05-saved",
         "File(s) saving process has been completed.Saved file(s) location is:<br><a href='" +
             destLink + "'>" + dest + "</a>",
         0x40, true},
        {"06-save-while-running", "Please stop the running process before saving the file(s).",
         0x40, false},
        {"07-already-listed", path + " already exist in the list.", 0x40, false},
        {"08-nothing-to-remove", "No file(s) selected to remove.", 0x40, false},
        {"09-close-while-running",
         "Please stop the running process before closing the application.", 0x40, false},
        {"10-exit-question", "Do you really want to exit?", 0x24, false},
        {"11-help-missing",
         "Quillmark Formula Fixer help file not found, please re-install the software. ", 0x40,
         false},
    };
    // The show lambda captures n by reference. This is sound because Shoot returns only after the
    // box has ended, before the loop moves on.
    for (const Notice& n : notices) {
        Shoot(out + QLatin1Char('/') + QLatin1String(n.file) + QStringLiteral(".png"), [&] {
            return qff::ShowAppMessage(n.ownedByView ? &view : nullptr, n.text, n.style);
        });
    }

    // Every band at once: header, message with icon, check box, countdown, More open.
    qff::MessageBoxParams params;
    // InitMessageBoxParams fills in every default first. The assignments below then overwrite only
    // the bands this picture needs.
    qff::InitMessageBoxParams(params);
    params.caption = QStringLiteral("Quillmark Formula Fixer");
    params.headerHeight = 40;
    params.headerText = QStringLiteral("<h2>Repair finished</h2>");
    params.headerArea.backgroundEffect = qff::FillEffect::VGradient;
    // The header shading runs from the start colour down to the end colour.
    params.headerArea.startColour = qff::MakeColorRef(255, 255, 255);
    params.headerArea.endColour = qff::MakeColorRef(220, 230, 245);
    params.headerArea.separatorStyle = 1;
    params.text = QStringLiteral("Three files were repaired, <b>one</b> could not be read.");
    params.style = qff::MB_YESNOCANCEL | qff::MB_ICONQUESTION | qff::MBX_DONT_SHOW_AGAIN;
    // These are the same yellow start, middle and end colours that ShowAppMessageTest checks in a
    // plain notice's background.
    params.windowArea.backgroundEffect = qff::FillEffect::VBump;
    params.windowArea.startColour = qff::MakeColorRef(253, 236, 81);
    params.windowArea.midColour = qff::MakeColorRef(254, 243, 169);
    params.windowArea.endColour = qff::MakeColorRef(253, 236, 81);
    params.controlArea.separatorStyle = 1;
    params.controlArea.separatorAlign = 2;
    params.controlArea.separatorText = QStringLiteral("Your answer");
    params.moreText = QStringLiteral(
        "formula.odf: <i>content.xml</i> rebuilt<br>"
        "notes.odf: <font color=red>not a package</font>");
    params.moreArea.separatorStyle = 1;
    params.moreArea.separatorText = QStringLiteral("Details");
    // The 30-second countdown only has to show as a band. The grab happens about 400 ms after the
    // box appears, long before the countdown runs out.
    params.timeoutSeconds = 30;
    // prepare sends IDX_MORE before the 400 ms wait, so the opened More band has time to lay out
    // before the picture is taken.
    Shoot(
        out + QStringLiteral("/12-every-band.png"), [&] { return ShowHtmlMessageBox(params); },
        [](CPPMessageBoxTemplate& box) { box.OnCommand(qff::IDX_MORE); });
    // app.exec() is never called because each Shoot already ran a modal loop that handled the
    // events for its box.
    return 0;
}
