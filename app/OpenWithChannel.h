#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace qff {

// "Open with" while the window is open: the window listens on a local socket beside its
// single-instance lock, in the same private folder, and a second start given files hands
// them over instead of opening a window of its own (see OpenWithMessage.h).

// The socket of the instance whose lock is lockPath.
QString OpenWithSocketPath(const std::string& lockPath);

// The window's side. Reads every connection a little at a time as its bytes come, so a
// slow or stalled peer never holds the window up; a connection that has not sent its
// whole message within the time allowed is dropped. Peers of another user are refused
// before anything is read.
class OpenWithServer : public QObject {
    Q_OBJECT

  public:
    explicit OpenWithServer(QObject* parent = nullptr);
    ~OpenWithServer() override;

    // Listens on path, first removing a socket left there by a window that ended without
    // cleaning up (the caller holds the lock, so no live window uses it). False with
    // error set when the socket cannot be made.
    bool Listen(const QString& path, QString* error);

    // Time a peer has to send its whole message (tests shorten it).
    void SetConnectionTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
    // Connections read at once; more are turned away with a refusal.
    static constexpr int kMaxConnections = 8;

  signals:
    // Names as full paths, filtered as Select files filters (Math Files, *.odf), and
    // those left out, each as "<name>: <why>"; sent after the peer has been answered.
    void filesArrived(const QStringList& files, const QStringList& leftOut);

  private:
    struct Connection;
    void Accept();
    void Read(Connection* connection);
    void Finish(Connection* connection, const QByteArray& answer);

    QLocalServer* server_ = nullptr;
    QList<Connection*> connections_;
    int timeoutMs_ = 10'000;
};

// The second start's side: hands files to the window listening on socketPath and waits
// for its answer.
struct OpenWithResult {
    enum class Outcome {
        Delivered,     // the window took the names; leftOut of them it did not list
        NotListening,  // no window listens there (yet): text says why
        NoAnswer,      // a window took the connection but gave no answer: text says why
        Refused,       // the window or the limits refused them: text says why
    };
    Outcome outcome = Outcome::NoAnswer;
    QString text;
    int leftOut = 0;
};

OpenWithResult SendToOpenWindow(const QString& socketPath, const QStringList& files,
                                int timeoutMs = 5000);
// The same for names as the bytes of full paths, which need not be text.
OpenWithResult SendNamesToOpenWindow(const QString& socketPath, const QList<QByteArray>& names,
                                     int timeoutMs = 5000);

}  // namespace qff
