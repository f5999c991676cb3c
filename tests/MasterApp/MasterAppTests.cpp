// The application in-process: its window, the command-line packages and the single-instance
// channel between two launches.
#include "InstanceChannel.h"
#include "MasterApp.h"
#include "MasterModel.h"
#include "MasterProjectStore.h"
#include "MasterView.h"
#include "PackageArguments.h"
#include "ViewTestSupport.h"
#include "Window/AlertBox.h"

#include <QAction>
#include <QLocalSocket>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using kovix::app::InstanceChannel;

namespace {

// Sends raw bytes to a listening channel, as a foreign or broken peer would.
void sendRaw(const QString& socketPath, const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    QVERIFY(socket.waitForConnected(1000));
    socket.write(bytes);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(1000);
}

// A project package saved by the project store, whose session has `input` as its input gain.
QUrl savedPackage(const QTemporaryDir& folder, const QString& name, float input) {
    kovix::models::Session session;
    session.settings.input = input;
    const QString path = folder.filePath(name);
    kovix::audio::MasterProjectStore::save(path.toStdString(), session, {}, nullptr);
    return QUrl::fromLocalFile(path);
}

} // namespace

class MasterAppTests final : public QObject {
    Q_OBJECT

private slots:
    // The window opens at 1040 × 880 under its title, cannot shrink below 940 × 720, and offers
    // no New command.
    void window() {
        kovix::app::MasterApp app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.window()));
        QCOMPARE(app.window().windowTitle(), QStringLiteral("K.O.V.I.X. Master"));
        QCOMPARE(app.window().size(), QSize(1040, 880));
        QCOMPARE(app.window().minimumSize(), QSize(940, 720));
        app.window().resize(600, 400);
        QCOMPARE(app.window().size(), QSize(940, 720));
        QVERIFY(!(app.window().windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(app.window().findChildren<QMenuBar*>().isEmpty());
        for (const QAction* action : app.window().findChildren<QAction*>())
            QVERIFY(action->shortcut() != QKeySequence::New);
        QVERIFY(!app.model().isPlugin());
    }

    // Ctrl+Q closes the window.
    void controlQCloses() {
        kovix::app::MasterApp app;
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app.window()));
        QTest::keyClick(&app.window(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!app.window().isVisible());
    }

    // Packages handed to the application open in the one model; one that arrives while the
    // first is still opening is dropped; a folder that is no package gives the job's alert.
    void presentOpensPackages() {
        QTemporaryDir folder;
        const QUrl first = savedPackage(folder, QStringLiteral("Erstes Album.koviproject"), 2.5f);
        const QUrl second = savedPackage(folder, QStringLiteral("Zweites.koviproject"), -4);
        kovix::app::MasterApp app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.window()));

        app.present({first, second});
        QTRY_VERIFY(!app.model().busy());
        QCOMPARE(app.model().session().settings.input, 2.5f);
        QVERIFY(!app.model().error());

        app.present({QUrl::fromLocalFile(folder.path())});
        QTRY_VERIFY(!app.model().busy());
        QVERIFY(app.model().error().has_value());
        QCOMPARE(app.model().status(),
                 QStringLiteral("Vorgang konnte nicht abgeschlossen werden."));
        auto* alert = app.window().findChild<kovix::view::AlertBox*>(QStringLiteral("errorAlert"));
        QTRY_VERIFY(alert->isVisible());
        QCOMPARE(alert->message(), *app.model().error());
        QCOMPARE(app.model().session().settings.input, 2.5f);
        kovix::view::test::screenshot(app.window(), QStringLiteral("app-not-a-package"));
    }

    void packageArguments() {
        const QList<QUrl> urls = kovix::app::packageArguments(
            {QStringLiteral("Album.koviproject"), QStringLiteral("/srv/Mix 1.koviproject"),
             QStringLiteral("file:///home/a/Gr%C3%BCn%20Zwei.koviproject"),
             QStringLiteral("https://example.org/x.koviproject"), QString(),
             QStringLiteral("../up/./B.koviproject")},
            QStringLiteral("/work/here"));
        const QStringList paths = [&] {
            QStringList list;
            for (const QUrl& url : urls) list << url.toLocalFile();
            return list;
        }();
        QCOMPARE(paths, (QStringList{QStringLiteral("/work/here/Album.koviproject"),
                                     QStringLiteral("/srv/Mix 1.koviproject"),
                                     QStringLiteral("/home/a/Grün Zwei.koviproject"),
                                     QStringLiteral("/work/up/B.koviproject")}));
    }

    // A second launch reaches the first, which receives its absolute paths; the socket is the
    // user's alone.
    void secondLaunchHandsOver() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("channel.socket"));
        InstanceChannel first(path);
        QVERIFY(first.listen());
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 077, 0u);
        QSignalSpy arrived(&first, &InstanceChannel::packagesArrived);

        InstanceChannel second(path);
        const QList<QUrl> packages{QUrl::fromLocalFile(QStringLiteral("/a/Eins.koviproject")),
                                   QUrl::fromLocalFile(QStringLiteral("/b/Zwei ä.koviproject"))};
        QVERIFY(second.handToRunningInstance(packages));
        QVERIFY(arrived.wait(2000));
        QCOMPARE(arrived.at(0).at(0).value<QList<QUrl>>(), packages);

        // Without packages the first is only asked to come forward.
        QVERIFY(second.handToRunningInstance({}));
        QVERIFY(arrived.wait(2000));
        QVERIFY(arrived.at(1).at(0).value<QList<QUrl>>().isEmpty());
    }

    // Whatever a peer sends is at most a list of paths: relative lines are dropped, and a
    // message with a NUL, broken UTF-8 or more than the cap is dropped whole.
    void peerMessagesAreOnlyPaths() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("channel.socket"));
        InstanceChannel channel(path);
        QVERIFY(channel.listen());
        QSignalSpy arrived(&channel, &InstanceChannel::packagesArrived);

        sendRaw(path, "/ok/A.koviproject\nrelative/B\n; rm -rf /\n\n/ok/C\n");
        QVERIFY(arrived.wait(2000));
        QCOMPARE(arrived.takeFirst().at(0).value<QList<QUrl>>(),
                 (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/ok/A.koviproject")),
                              QUrl::fromLocalFile(QStringLiteral("/ok/C"))}));

        sendRaw(path, QByteArray("/x/A\0/x/B\n", 10));
        sendRaw(path, "/x/\xff\xfe\n");
        sendRaw(path, "/x/" + QByteArray(InstanceChannel::kMaximumMessage, 'a') + "\n");
        // An exactly full message still arrives, after the three dropped ones.
        const QByteArray full = "/x/" + QByteArray(InstanceChannel::kMaximumMessage - 3, 'b');
        sendRaw(path, full);
        QVERIFY(arrived.wait(2000));
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(arrived.at(0).at(0).value<QList<QUrl>>(),
                 QList<QUrl>{QUrl::fromLocalFile(QString::fromLatin1(full))});
    }

    // A socket left by a crashed instance answers nobody: the next launch does not hand over
    // to it, removes it and listens.
    void staleSocketIsReplaced() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("channel.socket"));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        std::memcpy(address.sun_path, encoded.constData(), encoded.size() + 1);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd); // bound, never listening, never unlinked
        QVERIFY(QFile::exists(path));

        InstanceChannel next(path);
        QVERIFY(!next.handToRunningInstance({}));
        QVERIFY(next.listen());
        QVERIFY(InstanceChannel(path).handToRunningInstance({}));
    }
};

KM_REGISTER_VIEW_TEST(MasterAppTests)
#include "MasterAppTests.moc"
