// One running application per user: the first launch listens on a local socket in the user's
// runtime folder; a later launch hands its project packages to it and ends.
//
// Rules: the socket is created for its owner only, and a connection from another user is closed
// unread (the peer's credentials are checked). A message is the UTF-8 text of absolute local
// paths, one a line; it is read to at most kMaximumMessage bytes, and a message that is larger,
// holds a NUL or invalid UTF-8, or does not end within kMessageTimeout is dropped whole. Lines that
// are not absolute paths are dropped; the paths are only ever handed on as file URLs, never run or
// interpreted. A socket left by a crashed instance (nobody answers) is removed before listening.
// Main thread only; the hand-off blocks for at most a second.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace kovix::app {

class InstanceChannel final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kMaximumMessage = 64 * 1024;
    static constexpr std::chrono::milliseconds kMessageTimeout{2000};

    // `socketPath` empty: "kovixmaster.socket" in the user's runtime folder.
    explicit InstanceChannel(QString socketPath = {}, QObject* parent = nullptr);

    const QString& socketPath() const noexcept { return socketPath_; }

    // When another instance listens: sends it the packages (possibly none, which only raises its
    // window) and returns true. Otherwise returns false.
    bool handToRunningInstance(const QList<QUrl>& packages);

    // Starts listening, first removing a socket nobody answers on. False when that fails (the
    // program then runs as a lone instance).
    bool listen();

signals:
    // A later launch asked for the window, with the packages it was given.
    void packagesArrived(const QList<QUrl>& packages);

private:
    void accept();
    void read(QLocalSocket* socket);

    QString socketPath_;
    QLocalServer* server_ = nullptr;
};

} // namespace kovix::app
