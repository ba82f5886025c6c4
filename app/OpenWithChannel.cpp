#include "app/OpenWithChannel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <filesystem>

#include "app/OpenWithMessage.h"
#include "app/ProgramName.h"
#include "app/StartArguments.h"
#include "view/EngineQtSeam.h"

namespace qff {

namespace {

// Short, so that even a long runtime folder stays within a socket name's 107 bytes.
std::string SocketName() {
    return std::string(kProgramName) + ".socket";
}

bool PeerIsThisUser(qintptr descriptor) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
        return false;
    }
    return peer.uid == ::geteuid();
}

QByteArray Refusal(const std::string& why) {
    return "refused: " + QByteArray::fromStdString(why) + '\n';
}

}  // namespace

QString OpenWithSocketPath(const std::string& lockPath) {
    const std::filesystem::path folder = std::filesystem::path(lockPath).parent_path();
    return FromEnginePath(folder / SocketName());
}

struct OpenWithServer::Connection {
    QLocalSocket* socket = nullptr;
    QTimer* timer = nullptr;
    QByteArray bytes;
    std::size_t needed = kOpenWithHeaderSize;
};

OpenWithServer::OpenWithServer(QObject* parent) : QObject(parent) {}

OpenWithServer::~OpenWithServer() {
    for (Connection* connection : connections_) {
        delete connection->socket;
        delete connection;
    }
    connections_.clear();
}

bool OpenWithServer::Listen(const QString& path, QString* error) {
    delete server_;
    server_ = new QLocalServer(this);
    // Only this user may connect; the folder is this user's alone besides.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path);
    if (!server_->listen(path)) {
        if (error != nullptr) {
            *error = server_->errorString();
        }
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &OpenWithServer::Accept);
    return true;
}

void OpenWithServer::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (connections_.size() >= kMaxConnections) {
            socket->write(Refusal("the open window is busy with other file lists; try again"));
            socket->disconnectFromServer();
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        auto* connection = new Connection;
        connection->socket = socket;
        connection->timer = new QTimer(socket);
        connection->timer->setSingleShot(true);
        connections_ << connection;
        connect(connection->timer, &QTimer::timeout, this, [this, connection] {
            if (connections_.contains(connection)) {
                Finish(connection, Refusal("the file list did not arrive in time"));
            }
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, connection] { Read(connection); });
        connect(socket, &QLocalSocket::disconnected, this, [this, connection] {
            // What came before the end is read first; a peer that went away half-way
            // has nothing to answer and nothing to list.
            Read(connection);
            if (connections_.contains(connection)) {
                Finish(connection, QByteArray());
            }
        });
        connection->timer->start(timeoutMs_);
        Read(connection);
    }
}

void OpenWithServer::Read(Connection* connection) {
    if (!connections_.contains(connection)) {
        return;
    }
    QLocalSocket* socket = connection->socket;
    // Never more than the message can hold: a peer sending too much is refused by the
    // parse below once the header is in, not after filling memory.
    while (socket->bytesAvailable() > 0) {
        const qint64 room = static_cast<qint64>(connection->needed) - connection->bytes.size();
        const QByteArray chunk = socket->read(std::max<qint64>(room, 1));
        if (chunk.isEmpty()) {
            break;
        }
        connection->bytes += chunk;
        const bool headerOnly = connection->needed == kOpenWithHeaderSize;
        if (!headerOnly &&
            static_cast<std::size_t>(connection->bytes.size()) < connection->needed) {
            continue;  // the names are read once they are all in
        }
        OpenWithParse parse = ParseOpenWith(std::string_view(
            connection->bytes.constData(), static_cast<std::size_t>(connection->bytes.size())));
        switch (parse.state) {
            case OpenWithParse::State::Refused:
                Finish(connection, Refusal(parse.refusal));
                return;
            case OpenWithParse::State::NeedMore:
                // No room is reserved on the header's word: memory follows what came.
                connection->needed = parse.needed;
                continue;
            case OpenWithParse::State::Complete: {
                QStringList files;
                QStringList leftOut;
                using LeftOut = StartArguments::LeftOut;
                const auto leave = [&leftOut](const QString& name, LeftOut why) {
                    leftOut << name + QStringLiteral(": ") + StartArguments::LeftOutText(why);
                };
                for (const std::string& name : parse.names) {
                    const QString path = FromEngineText(name);
                    // A name the window could not give back to the system exactly is not
                    // listed: it would name another file, or none.
                    if (ToEngineText(path) != name) {
                        leave(path, LeftOut::NotText);
                    } else if (!IsMathFileName(path)) {
                        leave(path, LeftOut::NotMathFile);
                    } else {
                        files << path;
                    }
                }
                Finish(connection, "ok " + QByteArray::number(leftOut.size()) + '\n');
                // From the event loop, not from inside this socket's signal: listing
                // may show notices.
                QMetaObject::invokeMethod(
                    this, [this, files, leftOut] { emit filesArrived(files, leftOut); },
                    Qt::QueuedConnection);
                return;
            }
        }
    }
}

void OpenWithServer::Finish(Connection* connection, const QByteArray& answer) {
    connections_.removeOne(connection);
    QLocalSocket* socket = connection->socket;
    connection->timer->stop();
    delete connection;
    socket->disconnect(this);
    if (!answer.isEmpty() && socket->state() == QLocalSocket::ConnectedState) {
        socket->write(answer);
        socket->flush();
        // The answer is followed by the end of the stream, but this side stays open and
        // drops whatever the peer still sends (a refused message is seldom read to its
        // end): closing with unread bytes would reset the connection, and the peer would
        // lose the answer it has not read yet. It closes once it has read the answer.
        const auto endAnswer = [socket] {
            if (socket->bytesToWrite() == 0) {
                ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
            }
        };
        connect(socket, &QLocalSocket::bytesWritten, socket, endAnswer);
        connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->readAll(); });
        endAnswer();
    } else {
        socket->abort();
    }
    if (socket->state() == QLocalSocket::UnconnectedState) {
        socket->deleteLater();
    } else {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that never reads its answer is let go all the same.
        QTimer::singleShot(timeoutMs_, socket, [socket] { socket->abort(); });
    }
}

OpenWithResult SendToOpenWindow(const QString& socketPath, const QStringList& files,
                                int timeoutMs) {
    QList<QByteArray> names;
    names.reserve(files.size());
    for (const QString& file : files) {
        names << QFile::encodeName(file);
    }
    return SendNamesToOpenWindow(socketPath, names, timeoutMs);
}

OpenWithResult SendNamesToOpenWindow(const QString& socketPath, const QList<QByteArray>& given,
                                     int timeoutMs) {
    OpenWithResult result;
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(given.size()));
    for (const QByteArray& name : given) {
        names.push_back(name.toStdString());
    }
    std::string message;
    std::string refusal;
    if (!EncodeOpenWith(names, message, refusal)) {
        result.outcome = OpenWithResult::Outcome::Refused;
        result.text = FromEngineText(refusal);
        return result;
    }
    // Only a socket of this user's own: anything else at that name is not our window.
    struct stat info {};
    const QByteArray native = QFile::encodeName(socketPath);
    if (::lstat(native.constData(), &info) != 0) {
        result.outcome = OpenWithResult::Outcome::NotListening;
        result.text = QStringLiteral("the open window has no socket at %1").arg(socketPath);
        return result;
    }
    if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
        result.text =
            QStringLiteral("%1 is not this user's socket of the open window").arg(socketPath);
        return result;
    }
    const QDeadlineTimer deadline(timeoutMs);
    const QString noAnswer =
        QStringLiteral("the open window did not answer within %1 seconds").arg(timeoutMs / 1000);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
        // Refused at once: a socket left by a window that ended, or one that does not
        // listen yet. Anything else is a window that is there and does not answer.
        if (socket.error() == QLocalSocket::ConnectionRefusedError ||
            socket.error() == QLocalSocket::ServerNotFoundError) {
            result.outcome = OpenWithResult::Outcome::NotListening;
            result.text = QStringLiteral("no window listens at %1 (yet)").arg(socketPath);
            return result;
        }
        result.text = noAnswer;
        return result;
    }
    socket.write(message.data(), static_cast<qint64>(message.size()));
    message.clear();
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (socket.bytesToWrite() > 0) {
            socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
        } else if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            answer += socket.readAll();
            break;
        }
        answer += socket.readAll();
        if (deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState) {
            answer += socket.readAll();
            break;
        }
    }
    if (!answer.contains('\n')) {
        result.text = noAnswer;
        return result;
    }
    const QByteArray line = answer.left(answer.indexOf('\n'));
    if (line.startsWith("ok ")) {
        result.outcome = OpenWithResult::Outcome::Delivered;
        result.leftOut = line.mid(3).toInt();
        return result;
    }
    result.outcome = OpenWithResult::Outcome::Refused;
    result.text = QString::fromUtf8(line.startsWith("refused: ") ? line.mid(9) : line);
    return result;
}

}  // namespace qff
