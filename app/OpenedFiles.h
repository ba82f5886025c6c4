#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace qff {

class CMainFrame;

// Files handed to the open window by a second start ("Open with"). The window comes to
// the front and lists them as Select files does (the same duplicate notices and log);
// while a pass runs they wait for its end, and are then listed with one log line
// saying they came meanwhile. While a dialog, notice or question is up they wait for
// it to close, so that listing never runs inside it.
class OpenedFiles : public QObject {
    Q_OBJECT

  public:
    OpenedFiles(CMainFrame* frame, QObject* parent);

    void Add(const QStringList& files);

    // The log line of files that waited for a pass, for count files.
    static QString ArrivedDuringPassLine(int count);

  private:
    void ListWaiting();
    void BringToFront();

    QPointer<CMainFrame> frame_;
    QStringList waiting_;
    bool waitedForPass_ = false;
    bool listing_ = false;
};

}  // namespace qff
