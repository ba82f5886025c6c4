// What came back of each row's formula: the row's picture and tip, and the caption of
// its preview.
#include <QPainter>
#include <QPixmap>
#include <QTreeWidgetItem>

#include "controls/CTarnixListCtrl.h"
#include "res/Artwork.h"
#include "view/COrvantaView.h"
#include "view/EngineQtSeam.h"

namespace qff {

namespace {

// Where a row keeps the origin of its formula.
constexpr int kFormulaRole = Qt::UserRole + 17;

const QColor kBadgeEdge(204, 82, 0);
const QColor kBadgeFill(240, 150, 0);

// The document with the green tick and a badge in its upper right corner, clear of the
// tick: half a disc for a formula that came back in part, an empty set for one that did
// not come back.
QIcon TickWithBadge(FormulaSource formula) {
    QPixmap pixmap = artwork::Icon(QStringLiteral("status_tick")).pixmap(QSize(20, 20));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF badge(10.5, 0.5, 9, 9);
    painter.setPen(QPen(kBadgeEdge, 1.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(badge);
    if (formula == FormulaSource::kPartial) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBadgeFill);
        painter.drawPie(badge.adjusted(1, 1, -1, -1), 90 * 16, 180 * 16);
    } else {
        painter.drawLine(badge.bottomLeft() + QPointF(1, -1), badge.topRight() + QPointF(-1, 1));
    }
    painter.end();
    return QIcon(pixmap);
}

FormulaSource FormulaOf(const QTreeWidgetItem* item) {
    if (item == nullptr || !item->data(0, kFormulaRole).isValid()) {
        return FormulaSource::kOwn;
    }
    return static_cast<FormulaSource>(item->data(0, kFormulaRole).toInt());
}

}  // namespace

void COrvantaView::SetRowFormula(int row, FormulaSource formula) {
    QTreeWidgetItem* item = fileList_->topLevelItem(row);
    if (item == nullptr) {
        return;
    }
    item->setData(0, kFormulaRole, static_cast<int>(formula));
    ShowRowOutcome(row);
}

FormulaSource COrvantaView::RowFormula(int row) const {
    return FormulaOf(fileList_->topLevelItem(row));
}

void COrvantaView::ShowRowOutcome(int row) {
    QTreeWidgetItem* item = fileList_->topLevelItem(row);
    if (item == nullptr) {
        return;
    }
    const FormulaSource formula = FormulaOf(item);
    const bool ticked = fileList_->GetItemImage(row) == RowImage(JobView::RowIcon::Repaired);
    if (!ticked || formula == FormulaSource::kOwn) {
        // The row's own picture, and its text as the tip.
        fileList_->SetItemImage(row, fileList_->GetItemImage(row));
        item->setData(0, Qt::ToolTipRole, QVariant());
        return;
    }
    if (partialIcon_.isNull()) {
        partialIcon_ = TickWithBadge(FormulaSource::kPartial);
        emptyIcon_ = TickWithBadge(FormulaSource::kDefault);
    }
    const bool partial = formula == FormulaSource::kPartial;
    item->setIcon(0, partial ? partialIcon_ : emptyIcon_);
    item->setData(0, Qt::ToolTipRole,
                  fileList_->GetItemText(row) +
                      (partial ? QStringLiteral("\nRepaired, but only part of its formula could "
                                                "be recovered: the rest was lost to the damage.")
                               : QStringLiteral("\nRepaired, but its formula could not be "
                                                "recovered: it gets an empty formula.")));
}

QString COrvantaView::PreviewCaption(int row) const {
    switch (RowFormula(row)) {
        case FormulaSource::kOwn:
            break;
        case FormulaSource::kPartial:
            // Short: the preview is small at the window's own size.
            return QStringLiteral("Picture of the original formula: only part of it came back.");
        case FormulaSource::kDefault:
            return QStringLiteral("Picture of the original formula: it could not be recovered.");
    }
    return {};
}

}  // namespace qff
