// Moving the keyboard focus between the view's panes (F6 and Shift+F6).
#include <QApplication>
#include <QWidget>
#include <array>

#include "controls/CTarnixListCtrl.h"
#include "controls/CXEditPrompt.h"
#include "feedback/ActivityLog.h"
#include "view/COrvantaView.h"

namespace qff {

void COrvantaView::FocusPane(bool forward) {
    // Top to bottom: the file list, the destination folder, the log. A pane that
    // cannot take the focus now (disabled, hidden) is passed over.
    const std::array<QWidget*, 3> panes = {fileList_, destination_, log_};
    const int count = static_cast<int>(panes.size());
    const QWidget* focus = QApplication::focusWidget();
    int current = -1;
    for (int i = 0; i < count; ++i) {
        if (focus != nullptr && (panes[i] == focus || panes[i]->isAncestorOf(focus))) {
            current = i;
        }
    }
    if (current < 0) {
        current = forward ? count - 1 : 0;  // so that the first step lands on an end
    }
    for (int step = 1; step <= count; ++step) {
        QWidget* pane = panes[(current + (forward ? step : count - step)) % count];
        if (pane->isEnabled() && pane->isVisible()) {
            pane->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

}  // namespace qff
