// One running application per user: the first launch listens on a local socket in the user's
// private runtime folder (RuntimeFolder.h); a later launch hands its project packages to it and
// ends. An instance that is quitting closes the socket before it waits for anything, so a launch
// from then on becomes the instance itself instead of handing its packages to one that ends.
//
// Rules: a launch decides between the two under an exclusive lock on "<socket>.lock", so of
// launches at the same moment exactly one listens and the others hand over to it. A launch
// that does not get the lock within kLockTimeout hands over if someone listens and otherwise
// runs without listening: it never replaces a socket that another launch may be creating. The
// socket is created for its owner only, and a connection from another user is closed unread
// (the peer's credentials are checked). A message is a list of paths as the bytes the file
// system uses, each ended by a NUL (the one byte no path holds); it is read to at most
// kMaximumMessage bytes, and a message that is larger, ends inside a path, or does not end
// within kMessageTimeout is dropped whole. Paths that are not absolute are dropped; the paths
// are only ever opened as project packages, never run or interpreted. A socket left by a
// crashed instance (nobody answers) is removed before listening; the lock is held for nothing
// longer, so a launch never waits for the leftovers of ended instances (StartupCleanup.h). Main
// thread only; the hand-off blocks for at most a second, the wait for the lock for at most
// kLockTimeout.
#pragma once

#include "PackageArguments.h"

#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace kovix::app {

class InstanceChannel final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kMaximumMessage = 64 * 1024;
    static constexpr std::chrono::milliseconds kMessageTimeout{2000};
    static constexpr std::chrono::milliseconds kLockTimeout{10000};

    enum class Start {
        handedOver, // another instance listens and has the packages: this launch ends
        listening,  // this launch is the instance
        alone,      // neither: the program runs without the channel
    };

    // `socketPath` empty: "kovixmaster.socket" in the user's private runtime folder; without
    // one the channel stays empty and start() runs alone.
    explicit InstanceChannel(QString socketPath = {}, QObject* parent = nullptr);

    const QString& socketPath() const noexcept { return socketPath_; }
    QString lockPath() const { return socketPath_ + QStringLiteral(".lock"); }

    // Sends the packages (possibly none, which only raises the window) to the instance that
    // listens, or else becomes that instance.
    Start start(const PackagePaths& packages);
    // Stops taking hand-overs: the socket is closed and removed.
    void close();

signals:
    // A later launch asked for the window, with the packages it was given.
    void packagesArrived(const kovix::app::PackagePaths& packages);

private:
    bool handOver(const PackagePaths& packages);
    bool listen();
    void accept();
    void read(QLocalSocket* socket);

    QString socketPath_;
    QLocalServer* server_ = nullptr;
};

} // namespace kovix::app
