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

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using kovix::app::InstanceChannel;
using kovix::app::PackagePaths;
using Start = kovix::app::InstanceChannel::Start;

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

// A literal's bytes, NULs included.
template <std::size_t size>
QByteArray bytes(const char (&literal)[size]) {
    return QByteArray(literal, size - 1);
}

// A project package saved by the project store, whose session has `input` as its input gain.
std::filesystem::path savedPackage(const QTemporaryDir& folder, const QString& name, float input) {
    kovix::models::Session session;
    session.settings.input = input;
    const std::filesystem::path path = folder.filePath(name).toStdString();
    kovix::audio::MasterProjectStore::save(path, session, {}, nullptr);
    return path;
}

// The packages of each message a channel receives, in order.
struct Arrivals {
    std::vector<PackagePaths> messages;
    explicit Arrivals(InstanceChannel& channel) {
        QObject::connect(&channel, &InstanceChannel::packagesArrived,
                         [this](const PackagePaths& packages) { messages.push_back(packages); });
    }
    bool wait(std::size_t count) {
        return QTest::qWaitFor([&] { return messages.size() >= count; }, 2000);
    }
};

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
        const auto first = savedPackage(folder, QStringLiteral("Erstes Album.koviproject"), 2.5f);
        const auto second = savedPackage(folder, QStringLiteral("Zweites.koviproject"), -4);
        kovix::app::MasterApp app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.window()));

        app.present({first, second});
        QTRY_VERIFY(!app.model().busy());
        QCOMPARE(app.model().session().settings.input, 2.5f);
        QVERIFY(!app.model().error());

        app.present({folder.path().toStdString()});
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

    // Arguments keep the bytes the file system uses: a newline, bytes that are not UTF-8 (also
    // percent-encoded in a URI) and a trailing slash survive; a URI of another host or with an
    // encoded NUL, and other schemes, name nothing.
    void packageArguments() {
        const PackagePaths paths = kovix::app::packageArguments(
            {"Album.koviproject", "/srv/Mix 1.koviproject",
             "file:///home/a/Gr%C3%BCn%20Zwei.koviproject", "https://example.org/x.koviproject", "",
             "../up/./B.koviproject", "Zeile\nzwei.koviproject", "Nicht-\xff-UTF-8.koviproject",
             "FILE:///x/%FF%FE.koviproject", "file://localhost/y/Lokal.koviproject",
             "file://anderer/z.koviproject", "file:///x/a%00b.koviproject", "Ordner.koviproject//"},
            "/work/here");
        QCOMPARE(paths,
                 (PackagePaths{"/work/here/Album.koviproject", "/srv/Mix 1.koviproject",
                               "/home/a/Gr\xc3\xbcn Zwei.koviproject", "/work/up/B.koviproject",
                               "/work/here/Zeile\nzwei.koviproject",
                               "/work/here/Nicht-\xff-UTF-8.koviproject", "/x/\xff\xfe.koviproject",
                               "/y/Lokal.koviproject", "/work/here/Ordner.koviproject"}));
        // Without a working folder relative arguments name nothing.
        QCOMPARE(kovix::app::packageArguments({"A.koviproject", "/b/B.koviproject"}, {}),
                 PackagePaths{"/b/B.koviproject"});
    }

    // A second launch reaches the first, which receives its paths byte for byte; the socket is
    // the user's alone.
    void secondLaunchHandsOver() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("channel.socket"));
        InstanceChannel first(path);
        QCOMPARE(first.start({}), Start::listening);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 077, 0u);
        QCOMPARE(::stat(QFile::encodeName(first.lockPath()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 077, 0u);
        Arrivals arrived(first);

        InstanceChannel second(path);
        const PackagePaths packages{"/a/Eins.koviproject", "/b/Zwei \xc3\xa4.koviproject",
                                    "/c/Zeile\nzwei.koviproject", "/d/\xff\xfe.koviproject"};
        QCOMPARE(second.start(packages), Start::handedOver);
        QVERIFY(arrived.wait(1));
        QCOMPARE(arrived.messages.at(0), packages);

        // Without packages the first is only asked to come forward.
        QCOMPARE(second.start({}), Start::handedOver);
        QVERIFY(arrived.wait(2));
        QVERIFY(arrived.messages.at(1).empty());
    }

    // Whatever a peer sends is at most a list of absolute paths: relative ones are dropped, and
    // a message that ends inside a path (as newline-separated text does) or is larger than the
    // cap is dropped whole.
    void peerMessagesAreOnlyPaths() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("channel.socket"));
        InstanceChannel channel(path);
        QCOMPARE(channel.start({}), Start::listening);
        Arrivals arrived(channel);

        sendRaw(path, bytes("/ok/A.koviproject\0relative/B\0; rm -rf /\0\0/ok/./C/\0"));
        QVERIFY(arrived.wait(1));
        QCOMPARE(arrived.messages.at(0), (PackagePaths{"/ok/A.koviproject", "/ok/C"}));

        sendRaw(path, "/x/A\n/x/B\n");
        sendRaw(path, bytes("/x/A\0/x/B"));
        sendRaw(path, "/x/" + QByteArray(InstanceChannel::kMaximumMessage, 'a') + '\0');
        // An exactly full message still arrives, after the three dropped ones.
        const QByteArray full = "/x/" + QByteArray(InstanceChannel::kMaximumMessage - 4, 'b');
        sendRaw(path, full + '\0');
        QVERIFY(arrived.wait(2));
        QCOMPARE(arrived.messages.size(), 2u);
        QCOMPARE(arrived.messages.at(1), PackagePaths{full.toStdString()});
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
        QCOMPARE(next.start({}), Start::listening);
        QCOMPARE(InstanceChannel(path).start({}), Start::handedOver);
    }
};

KM_REGISTER_VIEW_TEST(MasterAppTests)
#include "MasterAppTests.moc"
