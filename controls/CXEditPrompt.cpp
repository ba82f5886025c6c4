#include "controls/CXEditPrompt.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace qff {

namespace {

// The edit's own space between its contents rectangle and the text, on either side.
constexpr int kTextMargin = 2;

}  // namespace

// The prompt is drawn by the edit itself, in the line where text would be, and is never
// part of the content. The caret is the edit's own: with the focus and the prompt
// showing, a left text margin as wide as the prompt moves the empty content, and so
// the caret, to the end of the prompt.
CXEditPrompt::CXEditPrompt(QWidget* parent) : QLineEdit(parent) {
    SetPromptColour(promptColour_);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (promptShowing_ && !text.isEmpty()) {
            EndPrompt();
        }
    });
}

void CXEditPrompt::EndPrompt() {
    promptShowing_ = false;
    PlaceCaret();
    update();
}

void CXEditPrompt::ChangePrompt(const QString& prompt) {
    prompt_ = prompt;
    if (prompt.isEmpty()) {
        EndPrompt();
    } else if (promptShowing_) {
        PlaceCaret();
        update();
    }
}

void CXEditPrompt::SetPromptColour(const QColor& colour) {
    promptColour_ = colour;
    update();
}

void CXEditPrompt::SetText(const QString& text) {
    if (text.isNull() || (promptShowing_ && (text.isEmpty() || text == prompt_))) {
        return;
    }
    setText(text);
}

void CXEditPrompt::keyPressEvent(QKeyEvent* event) {
    if (promptShowing_) {
        EndPrompt();
    }
    QLineEdit::keyPressEvent(event);
}

void CXEditPrompt::mousePressEvent(QMouseEvent* event) {
    if (promptShowing_ &&
        (event->button() == Qt::LeftButton || event->button() == Qt::RightButton ||
         event->button() == Qt::MiddleButton)) {
        EndPrompt();
    }
    QLineEdit::mousePressEvent(event);
}

void CXEditPrompt::focusInEvent(QFocusEvent* event) {
    PlaceCaret();
    QLineEdit::focusInEvent(event);
}

void CXEditPrompt::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    PlaceCaret();
}

void CXEditPrompt::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceCaret();
}

QRect CXEditPrompt::TextLineRect() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    const int lineHeight = fontMetrics().height();
    return {contents.x() + kTextMargin, contents.y() + (contents.height() - lineHeight + 1) / 2,
            std::max(0, contents.width() - 2 * kTextMargin), lineHeight};
}

void CXEditPrompt::PlaceCaret() {
    int left = 0;
    if (promptShowing_ && hasFocus()) {
        // Where the prompt is wider than the edit, its end stays in view with the caret.
        const int caretRoom = TextLineRect().width() - 2;
        left = std::clamp(fontMetrics().horizontalAdvance(prompt_), 0, std::max(0, caretRoom));
    }
    if (textMargins().left() != left) {
        setTextMargins(left, 0, 0, 0);
    }
}

void CXEditPrompt::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!promptShowing_ || prompt_.isEmpty()) {
        return;
    }
    const QRect line = TextLineRect();
    QPainter painter(this);
    painter.setClipRect(line);
    painter.setPen(promptColour_);
    const int left = textMargins().left();
    if (left > 0) {
        // With the caret after it: the prompt ends where the caret stands.
        const int width = fontMetrics().horizontalAdvance(prompt_);
        painter.drawText(QRect(line.x() + left - width, line.y(), width, line.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, prompt_);
    } else {
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(prompt_, Qt::ElideRight, line.width()));
    }
}

}  // namespace qff
