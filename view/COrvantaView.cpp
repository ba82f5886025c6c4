/*
 * The main frame's single view widget. It builds its child controls, sets their starting states,
 * lays them out again on each resize through ViewLayout, and paints the header, panel and footer
 * artwork itself. Mouse moves over the controls are turned into status-bar text for the host. The
 * calls a pass makes on the view are forwarded one-to-one to the list, the log, the hint box, the
 * preview and the progress bars. On destruction, the view waits for any running pass thread while
 * pumping events so its queued calls still run, and then deletes the thread.
 */
#include "view/COrvantaView.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QUrl>
#include <algorithm>

#include "controls/CTarnixListCtrl.h"
#include "controls/CXEditPrompt.h"
#include "engine/RepairWorkspace.h"
#include "feedback/ActivityLog.h"
#include "feedback/CEstProgressCtrl.h"
#include "feedback/HintBox.h"
#include "htmlbox/FontCellHeight.h"
#include "jobs/PassSteps.h"
#include "res/Artwork.h"
#include "view/CPictureBox.h"
#include "view/EngineQtSeam.h"
#include "view/ViewHost.h"
#include "view/ViewJobBridge.h"
#include "view/ViewLayout.h"

namespace qff {

namespace {

// Painted between the header and the footer. The media check box's palette uses it too, so that
// box blends into the panel.
const QColor kPanelColour(252, 230, 154);

// The heights of the view's fonts are cell heights (ascent plus descent), as the
// layout was drawn for.
QFont MakeFont(const QString& family, int cellHeight, int weight, QFont::StyleHint hint) {
    // The style hint lets a similar family stand in when the named one is missing. The weights
    // passed here (700 and 400) are Qt 6's Bold and Normal.
    QFont font(family);
    font.setStyleHint(hint);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return FontOfCellHeight(font, cellHeight);
}

}  // namespace

// The bridge is made in the initialiser list so that params_.view can point at it below. host_ is
// dereferenced here and again in the destructor, so the host must outlive the view.
COrvantaView::COrvantaView(ViewHost* host, QWidget* parent)
    : QWidget(parent), host_(host), bridge_(std::make_unique<ViewJobBridge>(*this)) {
    setObjectName(QStringLiteral("MainView"));
    // The view paints every pixel itself; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setAcceptDrops(true);
    labelFont_ = MakeFont(QStringLiteral("Arial"), 16, 700, QFont::SansSerif);
    bodyFont_ = MakeFont(QStringLiteral("Times New Roman"), 18, 400, QFont::Serif);
    header_ = artwork::Render(QStringLiteral("header"));
    headerFill_ = artwork::Render(QStringLiteral("header_fill"));
    footerBand_ = artwork::Render(QStringLiteral("footer_band"));
    footerCorner_ = artwork::Render(QStringLiteral("footer_corner"));

    params_.view = bridge_.get();
    // A pointer to the host's own flag, not a copy. The destructor clears that same flag through
    // host_.
    params_.jobRunning = &host_->JobRunning();
    // A folder of this window's own in the user's root: a second window never wipes it.
    params_.workspaceRoot = OwnWorkspace(DesignedWorkspaceRoot());
    params_.windowSave = true;

    // Must come before the calls below: they dereference button, check box and edit pointers that
    // start out null.
    CreateControls();

    // The view opens with an empty list. Save, repair and remove stay off and Stop stays hidden
    // until a pass starts. The commandStateChanged signals emitted here reach nobody, since
    // nothing can connect before the constructor returns.
    EnableSaveGroup(false);
    SetRepairEnabled(false);
    repairButton_->setEnabled(false);
    removeButton_->setEnabled(false);
    stopButton_->hide();

    media_->setChecked(true);
    if (IsOwnFolder(WorkspaceRoot())) {
        // Left over from an earlier run.
        BlankPreviewAndWipe(WorkspaceRoot());
    }
    // So are the folders of windows that ended without wiping theirs (a crash); those
    // of windows still open stay.
    WipeAbandonedWorkspaces(DesignedWorkspaceRoot());
    selectButton_->setEnabled(true);
    SetSelectEnabled(true);
    // Hides both progress rows. Relayout reads their hidden state, so the first layout leaves out
    // room for them.
    ShowProgressRows(false);
}

COrvantaView::~COrvantaView() {
    // The frame refuses to close while a pass runs; should the view go anyway, the pass
    // is asked to stop and allowed to finish, its calls still carried out meanwhile.
    if (QThread* thread = passThread_) {
        // The thread is this destructor's alone from here on. Its end may already be
        // queued for PassThreadEnded, where no disconnect reaches it, and the events
        // run below would deliver it: with the pointer cleared first, it finds no
        // thread to forget or to schedule for deletion while this loop waits on it.
        passThread_ = nullptr;
        // After this, no later emission of finished can reach this object's slots. Only an already
        // queued call remains, and the cleared pointer disarms it.
        disconnect(thread, &QThread::finished, this, nullptr);
        // Clears the host's running flag, so the frame no longer sees a job once the view is gone.
        host_->JobRunning().store(0, std::memory_order_relaxed);
        // Polls in 10 ms steps, processing events between tries. The bridge carries out the
        // worker's calls on this thread, and a single blocking wait would leave them unrun until
        // the worker ended.
        while (!thread->wait(10)) {
            QCoreApplication::processEvents();
        }
        // Reached only after wait() has returned true. Deleting a QThread that is still running is
        // fatal in Qt.
        delete thread;
    }
}

// Every control is created with this view as its parent, so Qt deletes them all together with the
// view. Geometry is left to Relayout.
void COrvantaView::CreateControls() {
    fileList_ = new CTarnixListCtrl(this);
    fileList_->setObjectName(QStringLiteral("FileList"));
    fileList_->header()->resizeSection(0, 900);
    // The image indexes the list uses follow this order: 0 cross, 1 tick, 2 document.
    fileList_->SetImages({artwork::Icon(QStringLiteral("status_cross")),
                          artwork::Icon(QStringLiteral("status_tick")),
                          artwork::Icon(QStringLiteral("status_doc"))});
    connect(fileList_, &CTarnixListCtrl::previewItemRequested, this, &COrvantaView::OnPreviewItem);
    connect(fileList_, &CTarnixListCtrl::statusTextRequested, this,
            [this](const QString& text) { host_->SetStatusText(text); });

    selectButton_ = MakeButton(QStringLiteral("SelectFiles"), QStringLiteral("Select files"),
                               QStringLiteral("Select file(s)"), QStringLiteral("select"));
    removeButton_ = MakeButton(QStringLiteral("RemoveFiles"), QStringLiteral("Remove files"),
                               QStringLiteral("Remove file(s)"), QStringLiteral("remove"));
    repairButton_ = MakeButton(QStringLiteral("RepairFiles"), QStringLiteral("Repair files"),
                               QStringLiteral("Repair file(s)"), QStringLiteral("repair"));
    saveButton_ = MakeButton(QStringLiteral("Save"), QStringLiteral("Save..."),
                             QStringLiteral("Save file(s)"), QStringLiteral("save"));
    stopButton_ = MakeButton(QStringLiteral("Stop"), QStringLiteral("Stop"), QStringLiteral("Stop"),
                             QStringLiteral("stop"));
    exitButton_ = MakeButton(QStringLiteral("Exit"), QStringLiteral("Exit"), QStringLiteral("Exit"),
                             QStringLiteral("exit"));
    connect(selectButton_, &QPushButton::clicked, this, &COrvantaView::OnSelectFiles);
    connect(removeButton_, &QPushButton::clicked, this, &COrvantaView::OnRemoveFiles);
    connect(repairButton_, &QPushButton::clicked, this, &COrvantaView::OnRepairFiles);
    connect(saveButton_, &QPushButton::clicked, this, &COrvantaView::OnSaveFiles);
    connect(stopButton_, &QPushButton::clicked, this, &COrvantaView::OnStop);
    connect(exitButton_, &QPushButton::clicked, this, &COrvantaView::OnExit);

    destinationLabel_ =
        MakeLabel(QStringLiteral("DestinationLabel"),
                  QStringLiteral("Please select location to save repaired file(s):"), labelFont_);
    preview_ = new CPictureBox(this);
    preview_->setObjectName(QStringLiteral("Preview"));

    log_ = new ActivityLog(this);
    log_->setObjectName(QStringLiteral("ActivityLog"));
    log_->SetLogText(QStringLiteral("Click Select files to select .odf file(s) to repair...."));
    hint_ = new HintBox(this);
    hint_->setObjectName(QStringLiteral("HintBox"));
    hint_->ShowHint(HintBox::HintStart, HintBox::StartForm::AtStartUp);

    destination_ = new CXEditPrompt(this);
    destination_->setObjectName(QStringLiteral("Destination"));
    destination_->setFont(bodyFont_);
    destination_->ChangePrompt(
        QStringLiteral("<Please select valid path to save repaired Math file(s)>"));
    destination_->SetPromptColour(QColor(158, 158, 158));
    browseButton_ = MakeButton(QStringLiteral("Browse"), QStringLiteral("..."),
                               QStringLiteral("Browse folder"), QStringLiteral("browse"));
    connect(browseButton_, &QPushButton::clicked, this, &COrvantaView::OnBrowseFolder);

    previewLabel_ =
        MakeLabel(QStringLiteral("PreviewLabel"), QStringLiteral("File preview:"), labelFont_);

    media_ = new QCheckBox(QStringLiteral("Extract Media.."), this);
    media_->setObjectName(QStringLiteral("ExtractMedia"));
    media_->setFont(bodyFont_);
    QPalette mediaPalette = media_->palette();
    mediaPalette.setColor(QPalette::WindowText, Qt::black);
    mediaPalette.setColor(QPalette::Window, kPanelColour);
    media_->setPalette(mediaPalette);

    fileLabel_ =
        MakeLabel(QStringLiteral("FileProgressLabel"), QStringLiteral("File progress:"), bodyFont_);
    totalLabel_ = MakeLabel(QStringLiteral("TotalProgressLabel"),
                            QStringLiteral("Total files progress:"), bodyFont_);
    fileBar_ = new CEstProgressCtrl(this);
    fileBar_->setObjectName(QStringLiteral("FileProgress"));
    totalBar_ = new CEstProgressCtrl(this);
    totalBar_->setObjectName(QStringLiteral("TotalProgress"));

    // Runs last, so it covers every control created above. A control created later would not be
    // watched. The file list is skipped because it reports its own text through
    // statusTextRequested.
    for (QWidget* control : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (control != fileList_) {
            WatchForStatusText(control);
        }
    }
}

QPushButton* COrvantaView::MakeButton(const QString& name, const QString& text, const QString& tip,
                                      const QString& picture) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setIcon(artwork::Icon(picture));
    button->setIconSize(QSize(20, 20));
    // Tab focus only: clicking a button does not take the keyboard focus away from the list or the
    // edit.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QLabel* COrvantaView::MakeLabel(const QString& name, const QString& text, const QFont& font) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setFont(font);
    // Drawn straight over the panel colour the view paints.
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

// Mouse tracking makes MouseMove arrive without a button held down. A scroll area receives mouse
// events on its viewport, so the viewport is filtered as well.
void COrvantaView::WatchForStatusText(QWidget* control) {
    control->setMouseTracking(true);
    control->installEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) {
        area->viewport()->setMouseTracking(true);
        area->viewport()->installEventFilter(this);
    }
}

// Example: a move over the log's viewport walks up to the log itself, the view's direct child, and
// takes its plain text. A widget of any other type yields empty text and clears the status bar. A
// watched object outside this view ends the walk at null, with the same result. The text is cut to
// 259 characters.
bool COrvantaView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // A scroll area's viewport speaks for its control.
        while (widget != nullptr && widget->parentWidget() != this) {
            widget = widget->parentWidget();
        }
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            text = edit->text();
        } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
            text = rich->toPlainText();
        }
        host_->SetStatusText(text.left(259));
    }
    // The base filter returns false, so the control still receives its own move event.
    return QWidget::eventFilter(watched, event);
}

void COrvantaView::mouseMoveEvent(QMouseEvent* event) {
    // A control that has no use for the move hands it on to the view; its text is in
    // the status bar already and stays there. Only bare view area clears it.
    if (childAt(event->position().toPoint()) == nullptr) {
        host_->SetStatusText(QString());
    }
    QWidget::mouseMoveEvent(event);
}

// The flags are kept as ints. Each setter emits commandStateChanged even when the value has not
// changed.
void COrvantaView::SetSelectEnabled(bool on) {
    selectEnabled_ = on ? 1 : 0;
    emit commandStateChanged();
}

void COrvantaView::SetRepairEnabled(bool on) {
    repairEnabled_ = on ? 1 : 0;
    emit commandStateChanged();
}

// The browse button, Save, the media box and the destination edit are always switched together
// with the flag.
void COrvantaView::EnableSaveGroup(bool enable) {
    saveEnabled_ = enable ? 1 : 0;
    browseButton_->setEnabled(enable);
    saveButton_->setEnabled(enable);
    media_->setEnabled(enable);
    destination_->setEnabled(enable);
    emit commandStateChanged();
}

void COrvantaView::ShowProgressRows(bool show) {
    ShowProgressRow(JobView::Bar::File, show);
    ShowProgressRow(JobView::Bar::Total, show);
}

// Any bar other than File maps to the total bar.
CEstProgressCtrl* COrvantaView::BarOf(JobView::Bar bar) const {
    return bar == JobView::Bar::File ? fileBar_ : totalBar_;
}

// Changes visibility only. The new layout takes effect at the next Relayout, which reads isHidden.
void COrvantaView::ShowProgressRow(JobView::Bar bar, bool show) {
    (bar == JobView::Bar::File ? fileLabel_ : totalLabel_)->setVisible(show);
    BarOf(bar)->setVisible(show);
}

void COrvantaView::ResetBarEstimate(JobView::Bar bar) {
    BarOf(bar)->ResetEstimate();
}

void COrvantaView::SetBarRange(JobView::Bar bar, int upper) {
    BarOf(bar)->SetRange(0, upper);
}

void COrvantaView::SetBarPosition(JobView::Bar bar, int position) {
    BarOf(bar)->SetPos(position);
}

void COrvantaView::AppendLogLine(const QString& text, const QColor& colour) {
    log_->AppendLogLine(text, colour);
}

void COrvantaView::AppendLogLines(const QList<ActivityLog::Piece>& lines) {
    log_->AppendLogLines(lines);
}

void COrvantaView::SetLogText(const QString& text) {
    log_->SetLogText(text);
}

void COrvantaView::ShowHint(HintBox::Hint hint) {
    hint_->ShowHint(hint);
}

void COrvantaView::ShowPreviewState(PreviewState state) {
    preview_->ShowPreview(QString(), state);
}

int COrvantaView::RowCount() const {
    return fileList_->GetItemCount();
}

QString COrvantaView::RowText(int row) const {
    return fileList_->GetItemText(row);
}

int COrvantaView::RowMark(int row) const {
    return static_cast<int>(fileList_->GetItemData(row));
}

void COrvantaView::SetRowMark(int row, int mark) {
    fileList_->SetItemData(row, mark);
}

void COrvantaView::SetRowImage(int row, int image) {
    fileList_->SetItemImage(row, image);
    // Any picture other than the repaired tick resets the formula source to kOwn, which drops a
    // partial or empty badge. ShowRowOutcome then redraws the row's picture and tip.
    if (image != RowImage(JobView::RowIcon::Repaired)) {
        SetRowFormula(row, FormulaSource::kOwn);
    }
    ShowRowOutcome(row);
}

void COrvantaView::EnableButton(JobView::Button button, bool enable) {
    switch (button) {
        case JobView::Button::SelectFiles:
            selectButton_->setEnabled(enable);
            break;
        case JobView::Button::RemoveFiles:
            removeButton_->setEnabled(enable);
            break;
        case JobView::Button::RepairFiles:
            repairButton_->setEnabled(enable);
            break;
        case JobView::Button::Stop:
            stopButton_->setEnabled(enable);
            break;
    }
}

void COrvantaView::ShowStopButton(bool show) {
    stopButton_->setVisible(show);
}

QString COrvantaView::DestinationText() const {
    // While the edit shows its prompt, empty text is returned, so the prompt sentence is never
    // taken for a path.
    return destination_->PromptShowing() ? QString() : destination_->text();
}

bool COrvantaView::MediaChecked() const {
    return media_->isChecked();
}

void COrvantaView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void COrvantaView::Relayout() {
    // isHidden rather than isVisible: before the view is shown, every child reports not visible.
    // Only an explicit hide counts here.
    const ViewLayout l =
        ViewLayout::Compute(width(), height(), !fileLabel_->isHidden(), !totalLabel_->isHidden());
    selectButton_->setGeometry(l.selectFiles);
    removeButton_->setGeometry(l.removeFiles);
    repairButton_->setGeometry(l.repairFiles);
    previewLabel_->setGeometry(l.previewLabel);
    fileList_->setGeometry(l.fileList);
    preview_->setGeometry(l.preview);
    destinationLabel_->setGeometry(l.destinationLabel);
    destination_->setGeometry(l.destination);
    browseButton_->setGeometry(l.browse);
    saveButton_->setGeometry(l.save);
    media_->setGeometry(l.media);
    stopButton_->setGeometry(l.stop);
    exitButton_->setGeometry(l.exit);
    hint_->setGeometry(l.hint);
    log_->setGeometry(l.log);
    // A hidden row gets an empty rectangle from the layout and keeps its previous geometry.
    if (!l.fileProgress.isEmpty()) {
        fileLabel_->setGeometry(l.fileProgressLabel);
        fileBar_->setGeometry(l.fileProgress);
    }
    if (!l.totalProgress.isEmpty()) {
        totalLabel_->setGeometry(l.totalProgressLabel);
        totalBar_->setGeometry(l.totalProgress);
    }
    UpdateListBackground(l.listBackgroundWidth, l.listBackgroundHeight);
}

// Renders the artwork only when the size changes. An empty size, such as one computed before the
// first real resize, is ignored, so repeated resizes that keep the same list size render only
// once.
void COrvantaView::UpdateListBackground(int width, int height) {
    const QSize size(width, height);
    if (size == listBackgroundSize_ || size.isEmpty()) {
        return;
    }
    listBackgroundSize_ = size;
    QPalette palette = fileList_->palette();
    palette.setBrush(QPalette::Base,
                     QBrush(QPixmap::fromImage(artwork::Render(QStringLiteral("list_bg"), size))));
    fileList_->setPalette(palette);
    fileList_->viewport()->update();
}

// Example: at 800 by 600, the fill covers x 400 to 800 of the 72-pixel header band. The panel
// spans y 72 to 549. The 62-pixel footer band starts at y 540, overlapping the panel's bottom, and
// the corner is drawn over the band. The fill is skipped when the width is 273 or less.
void COrvantaView::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QPoint(0, 0), header_);
    if (w - 100 > 173) {
        painter.drawImage(QRect(400, 0, w - 400, 72), headerFill_);
    }
    painter.fillRect(QRect(QPoint(0, 72), QPoint(w - 1, h - 51)), kPanelColour);
    painter.drawImage(QRect(0, h - 60, w, 62), footerBand_);
    painter.drawImage(QPoint(0, h - 60), footerCorner_);
}

// Every drag is accepted as a copy. Filtering happens only in dropEvent and AddDroppedFiles.
void COrvantaView::dragEnterEvent(QDragEnterEvent* event) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void COrvantaView::dragMoveEvent(QDragMoveEvent* event) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// Only local files are taken, and other URLs are dropped silently. The drop is still accepted when
// none of them were added.
void COrvantaView::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    AddDroppedFiles(paths);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

std::filesystem::path COrvantaView::WorkspaceRoot() const {
    // Asked anew each time: a pass may have moved to a private fallback because the
    // designed name was taken meanwhile.
    return CurrentWorkspaceRoot(params_.workspaceRoot);
}

void COrvantaView::WipeWorkspaceForClose() {
    // Wiping first is what lets the parent be found empty below.
    BlankPreviewAndWipe(WorkspaceRoot());
    // The user's root goes too, unless another window still keeps its folder there.
    RemoveEmptyFolder(WorkspaceRoot().parent_path());
}

void COrvantaView::BlankPreviewAndWipe(const std::filesystem::path& folder) {
    // The qualification is needed: unqualified lookup inside the class would find only this
    // member. The free function receives the bridge.
    qff::BlankPreviewAndWipe(*bridge_, folder);
}

}  // namespace qff
