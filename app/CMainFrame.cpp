/*
 * Builds the main window and routes its commands. The constructor makes the logo, an optional
 * splash, the document and the view, then the shared actions, menus, toolbar, status bar and
 * window-wide shortcuts, and restores the saved bar state. The view drives the frame back through
 * two signals: commandStateChanged updates the actions and passFinished completes a close that was
 * put off. Closing goes through closeEvent, which refuses while jobRunning_ is nonzero, asks for
 * confirmation and waits while a pass is active. PrepareClose then emits closing, wipes the
 * workspace, saves the bar state and sets closeApproved_, so the next close is accepted; ShutDown
 * takes the same path without asking.
 */
#include "app/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <algorithm>

#include "app/CAboutDlg.h"
#include "app/COrvantaDoc.h"
#include "app/Looks.h"
#include "controls/CHyperLink.h"
#include "controls/CSplashScreenEx.h"
#include "engine/EngineHost.h"
#include "feedback/ShowAppMessage.h"
#include "res/Artwork.h"
#include "res/Version.h"
#include "view/COrvantaView.h"

namespace qff {

namespace {

const QString kTitle = QString::fromUtf8(version::kProduct);

// A fresh settings object under the organisation and product name on each call; the constructor
// reads "MainFrame/State" from it and PrepareClose writes it.
QSettings FrameSettings() {
    return QSettings(QString::fromUtf8(version::kSettingsOrganisation), kTitle);
}

}  // namespace

const QString CMainFrame::kProductPage = QString::fromUtf8(version::kProductPage);
const QString CMainFrame::kMakerPage = QString::fromUtf8(version::kMakerPage);

CMainFrame::CMainFrame() : CMainFrame(Options{}) {}

CMainFrame::CMainFrame(const Options& options) {
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(kTitle);
    setWindowIcon(artwork::Icon(QStringLiteral("app_icon")));
    KeepMinimumSize();

    // The logo exists before the bars, so that it can be kept above them.
    logo_ = new QLabel(this);
    logo_->setObjectName(QStringLiteral("Logo"));
    logo_->setPixmap(QPixmap::fromImage(artwork::Render(QStringLiteral("logo"))));
    logo_->setAlignment(Qt::AlignCenter);
    logo_->setAccessibleName(kTitle);
    logo_->setCursor(Qt::PointingHandCursor);
    logo_->setMouseTracking(true);
    logo_->installEventFilter(this);

    // The splash has no parent here. If creating it or loading its picture fails it is deleted
    // later, and otherwise it is shown.
    if (options.splash) {
        auto* splash = new CSplashScreenEx;
        if (splash->CreateSplash(this, CSplashScreenEx::kDefaultStyle, 2000) &&
            splash->LoadPicture(artwork::Render(QStringLiteral("splash")))) {
            splash->ShowSplash();
        } else {
            splash->deleteLater();
        }
    }
    // The stored look is applied to the running application before the document, view and bars are
    // created.
    looks::Apply(*qobject_cast<QApplication*>(QCoreApplication::instance()), looks::ReadStored());

    doc_ = new COrvantaDoc(this);
    view_ = new COrvantaView(this, this);
    setCentralWidget(view_);

    // The order matters: CreateActions connects to view_ and CreateKeys to doc_, so both must
    // exist first. restoreState matches toolbars by object name, so it must follow CreateToolBar,
    // which names the bar "Standard".
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    CreateKeys();
    restoreState(FrameSettings().value(QStringLiteral("MainFrame/State")).toByteArray());

    // Each change in the view's command state re-reads the enabled state of the five file actions.
    connect(view_, &COrvantaView::commandStateChanged, this, &CMainFrame::UpdateCommands);
    // Completes a close or shutdown that was put off because a pass was still active.
    connect(view_, &COrvantaView::passFinished, this, [this] {
        if (closeAfterPass_) {
            FinishClose();
        }
    });
    // Sets the first enabled states before any signal from the view has arrived.
    UpdateCommands();
    // Raised after the bars exist, since the toolbar added later would otherwise cover the logo.
    logo_->raise();
}

CMainFrame::~CMainFrame() = default;

QAction* CMainFrame::MakeAction(const QString& text, const QString& prompt,
                                const QString& picture) {
    auto* action = new QAction(text, this);
    // The prompt splits at its first newline: "Select corrupt .odf file(s)\nSelect file(s)" gives
    // the status tip "Select corrupt .odf file(s)" and the tooltip "Select file(s)". Without a
    // newline both get the whole prompt.
    const int cut = prompt.indexOf(QLatin1Char('\n'));
    action->setStatusTip(cut < 0 ? prompt : prompt.left(cut));
    action->setToolTip(cut < 0 ? prompt : prompt.mid(cut + 1));
    // An empty picture name leaves the action without an icon, as with Exit and the web page.
    if (!picture.isEmpty()) {
        action->setIcon(artwork::Icon(picture));
    }
    return action;
}

void CMainFrame::CreateActions() {
    // The key names in the texts are labels; the keys themselves are bound in
    // CreateKeys (Ctrl+O selects files and Ctrl+S saves).
    selectAction_ = MakeAction(QStringLiteral("&Select File(s)\tCtrl+N"),
                               QStringLiteral("Select corrupt .odf file(s)\nSelect file(s)"),
                               QStringLiteral("select"));
    removeAction_ = MakeAction(QStringLiteral("&Remove File(s)\tCtrl+O"),
                               QStringLiteral("Remove .odf file(s) from the list\nRemove file(s)"),
                               QStringLiteral("remove"));
    repairAction_ = MakeAction(QStringLiteral("&Repair File(s)\tCtrl+S"),
                               QStringLiteral("Repair corrupt .odf file(s)\nRepair file(s)"),
                               QStringLiteral("repair"));
    browseAction_ = MakeAction(
        QStringLiteral("Browse folder"),
        QStringLiteral("Browse destination path to save the repaired .odf file(s) \nBrowse folder"),
        QStringLiteral("browse"));
    saveAction_ = MakeAction(QStringLiteral("Save file(s)"),
                             QStringLiteral("Save repaired .odf file(s)\nSave file(s)"),
                             QStringLiteral("save"));
    exitAction_ = MakeAction(QStringLiteral("E&xit"), QStringLiteral("Quit the application\nExit"),
                             QString());
    const QString product = QString::fromUtf8(version::kProduct);
    aboutAction_ =
        MakeAction(QStringLiteral("&About ") + product,
                   QStringLiteral("About  %1\nAbout").arg(product), QStringLiteral("about"));
    helpAction_ =
        MakeAction(QStringLiteral("Software Help"),
                   QStringLiteral("Help for  %1\nHelp").arg(product), QStringLiteral("help"));
    webAction_ = MakeAction(QStringLiteral("Visit Software WebPage"),
                            QStringLiteral("Visit Software WebPage"), QString());
    // Each action gets a fixed object name that does not depend on its displayed, translatable
    // text.
    for (auto [action, name] : {std::pair{selectAction_, "SelectFilesCommand"},
                                {removeAction_, "RemoveFilesCommand"},
                                {repairAction_, "RepairFilesCommand"},
                                {browseAction_, "BrowseFolderCommand"},
                                {saveAction_, "SaveFilesCommand"},
                                {exitAction_, "ExitCommand"},
                                {aboutAction_, "AboutCommand"},
                                {helpAction_, "HelpCommand"},
                                {webAction_, "WebPageCommand"}}) {
        action->setObjectName(QString::fromLatin1(name));
    }

    // Select and Save ask the view again when triggered; if it reports the command disabled, the
    // trigger does nothing.
    connect(selectAction_, &QAction::triggered, this, [this] {
        if (view_->SelectEnabled()) {
            view_->OnSelectFiles();
        }
    });
    connect(removeAction_, &QAction::triggered, view_, &COrvantaView::OnRemoveFiles);
    connect(repairAction_, &QAction::triggered, view_, &COrvantaView::OnRepairFiles);
    connect(browseAction_, &QAction::triggered, view_, &COrvantaView::OnBrowseFolder);
    connect(saveAction_, &QAction::triggered, this, [this] {
        if (view_->SaveEnabled()) {
            view_->OnSaveFiles();
        }
    });
    // Exit goes through close(), so every rule in closeEvent applies to it.
    connect(exitAction_, &QAction::triggered, this, &QWidget::close);
    connect(aboutAction_, &QAction::triggered, this, &CMainFrame::OnAppAbout);
    connect(helpAction_, &QAction::triggered, this, &CMainFrame::OnHelpContents);
    connect(webAction_, &QAction::triggered, this, &CMainFrame::OnVisitWebPage);
}

void CMainFrame::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->addAction(selectAction_);
    file->addSeparator();
    file->addAction(removeAction_);
    file->addAction(repairAction_);
    file->addSeparator();
    file->addAction(browseAction_);
    file->addAction(saveAction_);
    file->addSeparator();
    file->addAction(exitAction_);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    help->addAction(aboutAction_);
    help->addSeparator();
    help->addAction(helpAction_);
    help->addAction(webAction_);
}

void CMainFrame::CreateToolBar() {
    toolBar_ = new QToolBar(QStringLiteral("Standard"), this);
    toolBar_->setObjectName(QStringLiteral("Standard"));
    // Exit and the web page command are left off the toolbar; the menus still carry them.
    for (QAction* action : {selectAction_, removeAction_, repairAction_, browseAction_, saveAction_,
                            helpAction_, aboutAction_}) {
        toolBar_->addAction(action);
    }
    toolBar_->setIconSize(QSize(48, 48));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, toolBar_);
}

void CMainFrame::CreateStatusBar() {
    // The pane is created without a parent; addWidget below hands it to the status bar.
    statusPane_ = new QLabel(kTitle);
    statusPane_->setObjectName(QStringLiteral("StatusText"));
    statusPane_->setFixedWidth(500);
    // Texts come from file names and the log: shown as they are, never as markup.
    statusPane_->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(statusPane_);
    // The lock indicators. The toolkit cannot read the lock keys' state on every
    // platform, so they stand as the familiar, quiet markers.
    for (const char* name : {"CAP", "NUM", "SCRL"}) {
        auto* indicator = new QLabel(QString::fromLatin1(name));
        indicator->setObjectName(QStringLiteral("Indicator") + QString::fromLatin1(name));
        indicator->setFrameShape(QFrame::Panel);
        indicator->setFrameShadow(QFrame::Sunken);
        indicator->setAlignment(Qt::AlignCenter);
        // All three indicators get the width of the widest text, "SCRL", plus 12 pixels, so they
        // come out equal.
        indicator->setMinimumWidth(
            indicator->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 12);
        indicator->setEnabled(false);
        statusBar()->addPermanentWidget(indicator);
    }
}

void CMainFrame::CreateKeys() {
    // Each shortcut is a hidden action added to the window, since a shortcut only works on an
    // action that belongs to a widget. Its WindowShortcut context makes it fire whichever child
    // has focus.
    auto bind = [this](const QKeySequence& keys, auto slot) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, doc_, slot);
        addAction(action);
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_N), &COrvantaDoc::OnFileNew);
    bind(QKeySequence(Qt::CTRL | Qt::Key_O), &COrvantaDoc::OnFileOpen);
    bind(QKeySequence(Qt::CTRL | Qt::Key_S), &COrvantaDoc::OnFileSave);

    // Next and previous pane.
    for (const bool forward : {true, false}) {
        auto* action = new QAction(this);
        action->setObjectName(forward ? QStringLiteral("NextPane") : QStringLiteral("PrevPane"));
        action->setShortcut(forward ? QKeySequence(Qt::Key_F6)
                                    : QKeySequence(Qt::SHIFT | Qt::Key_F6));
        action->setShortcutContext(Qt::WindowShortcut);
        // F6 moves focus forward through the view's panes and Shift+F6 moves it back.
        connect(action, &QAction::triggered, this, [this, forward] { view_->FocusPane(forward); });
        addAction(action);
    }
}

void CMainFrame::UpdateCommands() {
    selectAction_->setEnabled(view_->SelectEnabled());
    // Remove follows the view's repair state and Browse follows its save state; only Select has a
    // query of its own.
    removeAction_->setEnabled(view_->RepairEnabled());
    repairAction_->setEnabled(view_->RepairEnabled());
    browseAction_->setEnabled(view_->SaveEnabled());
    saveAction_->setEnabled(view_->SaveEnabled());
}

void CMainFrame::SetStatusText(const QString& text) {
    // The pane is one line high: a text of several lines (the beginning of the log)
    // shows its lines side by side instead of making the bar, and the view, jump.
    QString line = text;
    // The CRLF pair is replaced first so it becomes one space: "a\r\nb" gives "a b", not "a  b".
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (const QChar breakChar : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::LineSeparator),
                                  QChar(QChar::ParagraphSeparator)}) {
        line.replace(breakChar, QLatin1Char(' '));
    }
    statusPane_->setText(line);
}

QString CMainFrame::StatusText() const {
    return statusPane_->text();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    KeepMinimumSize();
    if (width() < minimumWidth() || height() < minimumHeight()) {
        // Made smaller behind the toolkit's back (no window manager holds the window
        // to its size hints): grow back once this resize is through.
        QTimer::singleShot(0, this, [this] { resize(size().expandedTo(minimumSize())); });
    }
    // The logo is not in a layout, so it is moved by hand on each resize to keep it at the top
    // right.
    PlaceLogo();
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    KeepMinimumSize();
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // The window manager's frame is known only once it has placed the window.
    KeepMinimumSize();
}

// Called from every resize, show and move event.
void CMainFrame::KeepMinimumSize() {
    // The smallest window is 650 x 450 with its frame; the toolkit's minimum counts
    // without it. Before the platform knows the frame (or where there is none) the
    // whole window is the client area.
    const QSize frame = frameGeometry().size() - geometry().size();
    // Example: a frame that adds 16 x 39 gives a client minimum of 634 x 411. A negative or
    // unknown frame counts as 0, and the result never goes below 0.
    const QSize client(std::max(0, kMinimumWidth - std::max(0, frame.width())),
                       std::max(0, kMinimumHeight - std::max(0, frame.height())));
    // The minimum is set only when it changes, since this runs on every resize, show and move.
    if (minimumSize() != client) {
        setMinimumSize(client);
    }
}

void CMainFrame::PlaceLogo() {
    // The logo is 245 pixels wide and starts 250 pixels from the right edge, leaving a 5-pixel
    // margin. With a width of 1000 it spans x 750 to 995 at y 28.
    logo_->setGeometry(width() - 250, 28, 245, 50);
    logo_->raise();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == logo_) {
        // Mouse tracking is on, so plain hovering over the logo puts the title in the status pane.
        if (event->type() == QEvent::MouseMove) {
            SetStatusText(kTitle);
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            OpenLink(kMakerPage);
            // The left-button release is consumed once the maker page has been requested; all
            // other events go on to the base filter.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::OpenLink(const QString& url) {
    // An empty address gives the same notice as a failed open.
    if (url.isEmpty() || !QDesktopServices::openUrl(QUrl(url))) {
        // The notice rings the bell itself: one beep, not one before it as well.
        ShowAppMessage(nullptr, CHyperLink::ErrorMessage(31).replace(QLatin1Char('\n'), "<br>"),
                       kMbIconInformation);
    }
}

void CMainFrame::OnVisitWebPage() {
    OpenLink(kProductPage);
}

QString CMainFrame::HelpFilePath() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/Quillmark for Formula Fixer.chm");
}

void CMainFrame::OnHelpContents() {
    const QString path = HelpFilePath();
    // Existence is checked first so a missing help file gets its own notice. An existing file is
    // opened as a file URL through OpenLink, so a failed open shows the link notice.
    if (!QFileInfo::exists(path)) {
        ShowAppMessage(nullptr,
                       QString::fromUtf8(version::kProduct) +
                           QStringLiteral(" help file not found, please re-install the "
                                          "software. "),
                       kMbIconInformation);
        return;
    }
    OpenLink(QUrl::fromLocalFile(path).toString());
}

void CMainFrame::OnAppAbout() {
    // A modal dialog on the stack, destroyed when exec returns.
    CAboutDlg about(this);
    about.exec();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Set only by PrepareClose, so the close() in FinishClose passes straight through.
    if (closeApproved_) {
        event->accept();
        return;
    }
    // Ignored by default; each refusal below simply returns, and only the last path accepts.
    event->ignore();
    if (closeAfterPass_) {
        return;  // already confirmed; closing as soon as the pass has ended
    }
    // A minimized window is brought back before any notice appears.
    if (isMinimized()) {
        showMaximized();
    }
    // A nonzero job flag refuses the close outright, without the confirmation question.
    if (jobRunning_.load(std::memory_order_relaxed) != 0) {
        ShowAppMessage(nullptr,
                       QStringLiteral("Please stop the running process before closing the "
                                      "application."),
                       kMbIconInformation);
        return;
    }
    if (ShowAppMessage(nullptr, QStringLiteral("Do you really want to exit?"),
                       kMbYesNo | kMbIconQuestion) != kIdYes) {
        return;
    }
    // After confirmation, an active pass puts off the close: closeAfterPass_ makes the
    // passFinished handler call FinishClose, and later close requests return early above.
    if (view_->PassActive()) {
        // A stopped pass is still finishing its file in the workspace: wipe and close
        // only once it has ended.
        closeAfterPass_ = true;
        SetStatusText(QStringLiteral("Closing as soon as the running process has ended...."));
        return;
    }
    PrepareClose();
    event->accept();
}

void CMainFrame::PrepareClose() {
    // The order is fixed: listeners hear closing before the workspace is wiped, and closeApproved_
    // is set last, once the bar state has been saved.
    closeAfterPass_ = false;
    emit closing();
    view_->WipeWorkspaceForClose();
    FrameSettings().setValue(QStringLiteral("MainFrame/State"), saveState());
    closeApproved_ = true;
}

void CMainFrame::FinishClose() {
    PrepareClose();
    // This close is accepted at once because PrepareClose has just set closeApproved_.
    close();
    // Only the ShutDown path ends the event loop here, with exit code 0.
    if (shuttingDown_) {
        QCoreApplication::exit(0);
    }
}

void CMainFrame::ShutDown() {
    shuttingDown_ = true;
    // The job flag is cleared first, so nothing that reads it sees a job as running during the
    // shutdown.
    jobRunning_.store(0, std::memory_order_relaxed);
    // No new notice may hold the way out: each is answered No or Cancel at once.
    SetAppMessageHandler([](QWidget*, const QString&, unsigned style) {
        return (style & kMbYesNo) ? kIdNo : kIdCancel;
    });
    // Whatever dialog is open goes away unanswered (a question counts as No).
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) {
            dialog->reject();
        }
    }
    // As in closeEvent, an active pass defers the finish to the passFinished handler. Otherwise
    // the window closes at once without the confirmation question.
    if (view_->PassActive()) {
        closeAfterPass_ = true;
        return;
    }
    FinishClose();
}

}  // namespace qff
