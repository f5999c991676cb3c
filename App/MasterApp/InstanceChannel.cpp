#include "InstanceChannel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>

#include <optional>

#include <sys/socket.h>
#include <unistd.h>

namespace kovix::app {
namespace {

constexpr int kHandOffTimeoutMs = 1000;
constexpr const char* kMessageBuffer = "messageBuffer";
constexpr const char* kDropped = "dropped";

// Ends a connection whose message will not be delivered.
void drop(QLocalSocket* socket) {
    socket->setProperty(kDropped, true);
    socket->abort();
}

bool fromSameUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                      &credentials, &size) == 0 &&
           credentials.uid == getuid();
}

// The packages of one whole message, or none at all when the message is not clean UTF-8 text.
std::optional<QList<QUrl>> packagesOfMessage(const QByteArray& message) {
    if (message.contains('\0')) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(message);
    if (decoder.hasError()) return std::nullopt;
    QList<QUrl> packages;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(line)) packages << QUrl::fromLocalFile(QDir::cleanPath(line));
    return packages;
}

} // namespace

InstanceChannel::InstanceChannel(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {
    if (socketPath_.isEmpty())
        socketPath_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
                      QStringLiteral("/kovixmaster.socket");
}

bool InstanceChannel::handToRunningInstance(const QList<QUrl>& packages) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(kHandOffTimeoutMs)) return false;
    QByteArray message;
    for (const QUrl& package : packages) message += package.toLocalFile().toUtf8() + '\n';
    socket.write(message);
    socket.disconnectFromServer(); // flushes first
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kHandOffTimeoutMs);
    return true;
}

bool InstanceChannel::listen() {
    // Reaching this point means nobody answered: whatever is at the path is stale.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::accept);
    return server_->listen(socketPath_);
}

void InstanceChannel::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!fromSameUser(*socket)) {
            socket->abort();
            continue;
        }
        socket->setReadBufferSize(kMaximumMessage + 1);
        // A peer that never finishes its message is cut off.
        QTimer::singleShot(kMessageTimeout, socket, [socket] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            if (socket->property(kDropped).toBool()) return;
            read(socket);
            if (socket->property(kDropped).toBool()) return;
            const auto packages = packagesOfMessage(socket->property(kMessageBuffer).toByteArray());
            if (packages) emit packagesArrived(*packages);
        });
    }
}

void InstanceChannel::read(QLocalSocket* socket) {
    if (socket->property(kDropped).toBool()) return;
    QByteArray message = socket->property(kMessageBuffer).toByteArray();
    message += socket->read(kMaximumMessage + 1 - message.size());
    socket->setProperty(kMessageBuffer, message);
    if (message.size() > kMaximumMessage) drop(socket);
}

} // namespace kovix::app
