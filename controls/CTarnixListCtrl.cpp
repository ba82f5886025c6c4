/*
 * Wraps a one-column QTreeWidget as a list addressed by index. Rows are top-level items, and each
 * row keeps its image index and an integer data value in item data roles of column 0. Every
 * accessor built on Item turns a bad index into a no-op or a neutral result, because Item yields
 * null for such an index. The press and key handlers let the base class act first and then read
 * the current row or the row under the pointer to emit preview requests. The move handler reports
 * the row under the pointer for the status bar, and drawRow paints grid lines over the base
 * painting.
 */
#include "controls/CTarnixListCtrl.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace qff {

namespace {

// Both roles live in column 0 of each item. kImageRole keeps the requested index even when images_
// has no icon for it.
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
const QColor kGridColour(208, 208, 208);

}  // namespace

CTarnixListCtrl::CTarnixListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("FileList"));
    setColumnCount(1);
    setHeaderLabels({QStringLiteral("File Name")});
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header()->setStretchLastSection(false);
    // The last section does not stretch, so column 0 stays 900 pixels wide at any view width, and
    // a narrower view scrolls horizontally.
    header()->resizeSection(0, 900);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setIconSize(QSize(20, 20));
    setMouseTracking(true);

    // Rows are drawn on white whatever the look; dark text keeps them readable.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
}

void CTarnixListCtrl::SetImages(const QList<QIcon>& images) {
    // Re-applying each row's stored image index makes existing rows take their icons from the new
    // list, or lose them if the list got shorter.
    images_ = images;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        SetItemImage(i, GetItemImage(i));
    }
}

QTreeWidgetItem* CTarnixListCtrl::Item(int index) const {
    return topLevelItem(index);  // null for an index out of range
}

int CTarnixListCtrl::InsertItem(int index, const QString& text, int image) {
    // With 3 rows, an index of 10 becomes 3 (an append) and -1 becomes 0. The returned index is
    // therefore where the row really went, and SetItemImage below finds it.
    index = std::clamp(index, 0, topLevelItemCount());
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, kDataRole, QVariant::fromValue<qintptr>(0));
    insertTopLevelItem(index, item);
    SetItemImage(index, image);
    return index;
}

void CTarnixListCtrl::DeleteItem(int index) {
    // takeTopLevelItem gives null for an index out of range, and deleting null does nothing, so a
    // bad index is ignored.
    delete takeTopLevelItem(index);
}

void CTarnixListCtrl::DeleteAllItems() {
    clear();
}

int CTarnixListCtrl::GetItemCount() const {
    return topLevelItemCount();
}

QString CTarnixListCtrl::GetItemText(int index) const {
    const QTreeWidgetItem* item = Item(index);
    return item ? item->text(0) : QString();
}

int CTarnixListCtrl::GetItemImage(int index) const {
    const QTreeWidgetItem* item = Item(index);
    return item ? item->data(0, kImageRole).toInt() : -1;
}

void CTarnixListCtrl::SetItemImage(int index, int image) {
    QTreeWidgetItem* item = Item(index);
    if (item == nullptr) {
        return;
    }
    item->setData(0, kImageRole, image);
    // An image index outside images_ shows no icon but is still stored, so a later SetImages with
    // enough icons displays it.
    item->setIcon(0, image >= 0 && image < images_.size() ? images_.at(image) : QIcon());
}

qintptr CTarnixListCtrl::GetItemData(int index) const {
    const QTreeWidgetItem* item = Item(index);
    return item ? item->data(0, kDataRole).value<qintptr>() : 0;
}

void CTarnixListCtrl::SetItemData(int index, qintptr value) {
    if (QTreeWidgetItem* item = Item(index)) {
        item->setData(0, kDataRole, QVariant::fromValue<qintptr>(value));
    }
}

QList<int> CTarnixListCtrl::GetSelectedItems() const {
    QList<int> rows;
    // selectedRows need not come in row order, hence the sort before returning.
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

int CTarnixListCtrl::GetSelectionMark() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void CTarnixListCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        // Over no row the move goes no further.
        event->accept();
        return;
    }
    // Text is offered before the base class handles the move, once per move event, so the status
    // pane follows the pointer row by row.
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        emit statusTextRequested(text);
    }
    QTreeWidget::mouseMoveEvent(event);
}

void CTarnixListCtrl::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first, so the selection and current row are already updated when the
    // owner reacts to the preview request.
    QTreeWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;  // a right or middle click selects, but asks for no preview
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        emit previewItemRequested(index.row());
    }
}

void CTarnixListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QTreeWidget::drawRow(painter, option, index);
    // Grid lines: under every row and at the right edge of the column.
    const QRect row = option.rect;
    // The section's viewport position already includes horizontal scrolling, and minus one puts
    // the line on the column's last pixel. For example, position 0 and width 900 give x 899, and
    // after scrolling 100 pixels to the right they give x 799.
    const int columnEdge = header()->sectionViewportPosition(0) + header()->sectionSize(0) - 1;
    // save and restore keep the grid pen from carrying over into whatever the view paints after
    // this row.
    painter->save();
    painter->setPen(kGridColour);
    painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    painter->drawLine(columnEdge, row.top(), columnEdge, row.bottom());
    painter->restore();
}

void CTarnixListCtrl::keyPressEvent(QKeyEvent* event) {
    // Asking after the base handler makes the mark the row the key moved to. A key that leaves the
    // current row in place still repeats the request for that row.
    QTreeWidget::keyPressEvent(event);
    if (const int mark = GetSelectionMark(); mark != -1) {
        emit previewItemRequested(mark);
    }
}

void CTarnixListCtrl::keyReleaseEvent(QKeyEvent* event) {
    QTreeWidget::keyReleaseEvent(event);
    if (const int mark = GetSelectionMark(); mark != -1) {
        emit previewItemRequested(mark);
    }
}

bool CTarnixListCtrl::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // The tip is the row's full text, however narrow the column is, unless the
        // owner gave the row a tip of its own.
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            const QString tip = index.data(Qt::ToolTipRole).toString();
            // Passing the row's visual rectangle lets Qt hide the tip once the pointer leaves that
            // row.
            QToolTip::showText(help->globalPos(),
                               tip.isEmpty() ? index.data(Qt::DisplayRole).toString() : tip,
                               viewport(), visualRect(index));
        } else {
            QToolTip::hideText();
            // Returning true while ignoring the event hides any tip over empty space and keeps the
            // base class from showing one of its own.
            event->ignore();
        }
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

}  // namespace qff
