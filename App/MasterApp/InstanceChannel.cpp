#include "InstanceChannel.h"

#include "RuntimeFolder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <optional>

#include <fcntl.h>
#include <sys/file.h>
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

// The packages of one whole message, or none at all when it ends inside a path.
std::optional<PackagePaths> packagesOfMessage(const QByteArray& message) {
    if (!message.isEmpty() && !message.endsWith('\0')) return std::nullopt;
    PackagePaths packages;
    for (const QByteArray& path : message.split('\0'))
        if (path.startsWith('/')) packages.push_back(cleanedPath(path.toStdString()));
    return packages;
}

// The exclusive lock of the launches of one socket, held while this lives.
class LaunchLock {
public:
    enum class State { held, takenByAnother, unavailable };

    LaunchLock(const QString& path, std::chrono::milliseconds timeout) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                     0600);
        if (fd_ < 0) return;
        const QDeadlineTimer deadline(timeout);
        // Polled, so a launch stuck while holding it cannot hold this one forever.
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) return;
            if (deadline.hasExpired()) {
                state_ = State::takenByAnother;
                return;
            }
            QThread::msleep(10);
        }
        state_ = State::held;
    }
    ~LaunchLock() {
        if (fd_ >= 0) ::close(fd_); // releases the lock
    }
    LaunchLock(const LaunchLock&) = delete;
    LaunchLock& operator=(const LaunchLock&) = delete;

    State state() const noexcept { return state_; }

private:
    int fd_ = -1;
    State state_ = State::unavailable;
};

} // namespace

InstanceChannel::InstanceChannel(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {
    if (!socketPath_.isEmpty()) return;
    const QString folder = privateRuntimeFolder();
    if (!folder.isEmpty()) socketPath_ = folder + QStringLiteral("/kovixmaster.socket");
}

InstanceChannel::Start InstanceChannel::start(const PackagePaths& packages) {
    if (socketPath_.isEmpty()) return Start::alone;
    const LaunchLock lock(lockPath(), kLockTimeout);
    if (handOver(packages)) return Start::handedOver;
    // Without the lock, whoever holds it may be about to listen: leave the socket to it. A
    // lock file that cannot be made leaves only the plain check (a folder we cannot write).
    if (lock.state() == LaunchLock::State::takenByAnother) return Start::alone;
    return listen() ? Start::listening : Start::alone;
}

bool InstanceChannel::handOver(const PackagePaths& packages) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(kHandOffTimeoutMs)) return false;
    QByteArray message;
    for (const std::filesystem::path& package : packages)
        message += QByteArray::fromStdString(package.native()) + '\0';
    socket.write(message);
    socket.disconnectFromServer(); // flushes first
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kHandOffTimeoutMs);
    return true;
}

void InstanceChannel::close() {
    if (server_) server_->close();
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
