#include "feedback/ActivityLog.h"

#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <utility>

#include "feedback/CallOnOwnThread.h"
#include "htmlbox/ColorRefQt.h"

namespace qff {

namespace {

// The log takes Windows line ends from the passes; the document wants "\n".
QString WithPlainLineEnds(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Pieces appended within this many milliseconds go into the document together.
constexpr int kFrameMs = 16;

}  // namespace

ActivityLog::ActivityLog(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("ActivityLog"));
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Bold is the document's default, so every character is bold, whether appended
    // or set as a whole; appends only add their colour.
    QFont bold = document()->defaultFont();
    bold.setBold(true);
    document()->setDefaultFont(bold);
    frameTimer_.setSingleShot(true);
    frameTimer_.setInterval(kFrameMs);
    connect(&frameTimer_, &QTimer::timeout, this, &ActivityLog::FlushPending);
}

QColor ActivityLog::ColourFromColorRef(std::uint32_t colour) {
    return ToQColor(colour);
}

void ActivityLog::AppendLogLine(const QString& text, std::uint32_t colour) {
    AppendLogLine(text, ColourFromColorRef(colour));
}

void ActivityLog::AppendLogLine(const QString& text, const QColor& colour) {
    CallOnOwnThread(this, [&] { AppendOnOwnThread(text, colour); });
}

void ActivityLog::SetLogText(const QString& text) {
    CallOnOwnThread(this, [&] { SetTextOnOwnThread(text); });
}

QString ActivityLog::LogText() const {
    const_cast<ActivityLog*>(this)->FlushPending();
    return toPlainText();
}

void ActivityLog::AppendOnOwnThread(const QString& text, const QColor& colour) {
    FlushPending();
    InsertPieces({Piece{text, colour}});
}

void ActivityLog::AppendLogLines(const QList<Piece>& pieces) {
    pending_.append(pieces);
    if (!frameTimer_.isActive()) {
        frameTimer_.start();
    }
}

void ActivityLog::FlushPending() {
    frameTimer_.stop();
    if (pending_.isEmpty()) {
        return;
    }
    const QList<Piece> pieces = std::exchange(pending_, {});
    InsertPieces(pieces);
}

void ActivityLog::InsertPieces(const QList<Piece>& pieces) {
    QScrollBar* bar = verticalScrollBar();
    const int fromBottom = bar->maximum() - bar->value();

    // A cursor of our own: the user's selection is left alone and the text always
    // goes to the end. One edit block: the document announces one change, so the
    // log is laid out once however many pieces come.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (const Piece& piece : pieces) {
        if (piece.text.isEmpty()) {
            continue;
        }
        QTextCharFormat format;
        format.setForeground(piece.colour);
        cursor.insertText(WithPlainLineEnds(piece.text), format);
    }
    cursor.endEditBlock();

    // Keep the same distance from the end: a reader at the end follows the new lines.
    bar->setValue(bar->maximum() - fromBottom);
}

void ActivityLog::SetTextOnOwnThread(const QString& text) {
    // Whatever was kept for the frame would be replaced at once.
    frameTimer_.stop();
    pending_.clear();
    // The edit's own cursor picks up the colour of the last append; neither that nor
    // any earlier colour may leak into the new text.
    document()->clear();
    setCurrentCharFormat(QTextCharFormat());
    QTextCursor cursor(document());
    cursor.insertText(WithPlainLineEnds(text), QTextCharFormat());
    verticalScrollBar()->setValue(0);
}

}  // namespace qff
