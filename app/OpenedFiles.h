#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace qff {

class CMainFrame;

// Files handed to the open window by a second start ("Open with"). The window comes to
// the front and lists them as Select files does (the same duplicate notices); after a
// pass they are added below the repaired rows, which keep their repair, its log and
// Save, and a log line says so. While a pass runs they wait for its end. While a
// dialog, notice or question is up they wait for it to close, so that listing never
// runs inside it. Names that cannot be listed (no such file, not a Math File, a name
// that is no text) are named in one notice with the reason.
class OpenedFiles : public QObject {
    Q_OBJECT

  public:
    OpenedFiles(CMainFrame* frame, QObject* parent);

    // files: full paths; leftOut: "<name>: <why>" for names the sender or the
    // socket could not list.
    void Add(const QStringList& files, const QStringList& leftOut = {});

    // The log line of files that waited for a pass, for count files.
    static QString ArrivedDuringPassLine(int count);
    // The log line of files added to a repaired list.
    static QString AddedToRepairedListLine(int count);
    // The notice naming what was not listed, lines as "<name>: <why>" (at most
    // kNoticeLines of them, then how many more).
    static QString LeftOutNotice(const QStringList& lines);
    static constexpr int kNoticeLines = 15;

  private:
    void ListWaiting();
    void BringToFront();

    QPointer<CMainFrame> frame_;
    QStringList waiting_;
    QStringList leftOut_;
    bool waitedForPass_ = false;
    bool listing_ = false;
};

}  // namespace qff
