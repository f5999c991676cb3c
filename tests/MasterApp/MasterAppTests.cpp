// The application in-process: its window, the command-line packages, the single-instance
// channel between two launches and the removal of what ended instances left.
#include "Cancellation.h"
#include "FileOperations.h"
#include "InstanceChannel.h"
#include "MasterApp.h"
#include "MasterModel.h"
#include "MasterProjectStore.h"
#include "MasterView.h"
#include "PackageArguments.h"
#include "SocketFolder.h"
#include "StartupCleanup.h"
#include "Uuid.h"
#include "ViewTestSupport.h"
#include "Window/AlertBox.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QMenuBar>
#include <QMessageBox>
#include <QThread>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using kovix::app::InstanceChannel;
using kovix::app::PackagePaths;
using kovix::app::test::SocketFolder;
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

// Environment variables that a test changes, set back as they were when it ends.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names)
            saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    ~ScopedEnvironment() {
        for (const auto& [name, set, value] : saved_)
            if (set)
                qputenv(name, value);
            else
                qunsetenv(name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    struct Saved {
        const char* name;
        bool set;
        QByteArray value;
    };
    std::vector<Saved> saved_;
};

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
    // first is still opening waits and opens after it; a folder that is no package gives the
    // alert and changes nothing.
    void presentOpensPackages() {
        QTemporaryDir folder;
        const auto first = savedPackage(folder, QStringLiteral("Erstes Album.koviproject"), 2.5f);
        const auto second = savedPackage(folder, QStringLiteral("Zweites.koviproject"), -4);
        kovix::app::MasterApp app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.window()));

        app.present({first, second});
        QVERIFY(app.model().busy());
        QCOMPARE(app.model().status(),
                 QStringLiteral("„Zweites.koviproject“ wird geöffnet, sobald der laufende "
                                "Vorgang beendet ist."));
        QTRY_COMPARE(app.model().session().settings.input, -4.0f);
        QTRY_VERIFY(!app.model().busy());
        QVERIFY(!app.model().error());

        app.present({folder.path().toStdString()});
        QVERIFY(!app.model().busy());
        QVERIFY(app.model().error().has_value());
        QVERIFY(app.model().error()->contains(QStringLiteral("ist kein Projektpaket")));
        auto* alert = app.window().findChild<kovix::view::AlertBox*>(QStringLiteral("errorAlert"));
        QTRY_VERIFY(alert->isVisible());
        QCOMPARE(alert->message(), *app.model().error());
        QCOMPARE(app.model().session().settings.input, -4.0f);
        kovix::view::test::screenshot(app.window(), QStringLiteral("app-not-a-package"));
    }

    // Arguments keep the bytes the file system uses: a newline, bytes that are not UTF-8 (also
    // percent-encoded in a URI) and a trailing slash survive; a URI of another host or with an
    // encoded NUL, and other schemes, name nothing here and are reported.
    void packageArguments() {
        const auto [paths, remote] = kovix::app::packageArguments(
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
        QCOMPARE(remote, (std::vector<std::string>{"https://example.org/x.koviproject",
                                                   "file://anderer/z.koviproject",
                                                   "file:///x/a%00b.koviproject"}));
        // Without a working folder relative arguments name nothing.
        QCOMPARE(kovix::app::packageArguments({"A.koviproject", "/b/B.koviproject"}, {}).packages,
                 PackagePaths{"/b/B.koviproject"});
    }

    // Only an argument that starts with "file:" or holds "://" is a URI: a name with a colon is
    // a path, however much its start looks like a scheme. A URI that names nothing on this
    // machine is reported, with a German message, instead of being dropped in silence.
    void onlyFileAndSchemeURIsAreURIs_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("package"); // empty: none
        QTest::addColumn<bool>("remote");
        const auto row = [](const char* argument, const char* package, bool remote) {
            QTest::newRow(argument)
                << QString::fromUtf8(argument) << QString::fromUtf8(package) << remote;
        };
        row("Live:2024.koviproject", "/work/here/Live:2024.koviproject", false);
        row("./Live:2024.koviproject", "/work/here/Live:2024.koviproject", false);
        row("C:Album.koviproject", "/work/here/C:Album.koviproject", false);
        row("mix:v2:final.koviproject", "/work/here/mix:v2:final.koviproject", false);
        row("/srv/Take:3.koviproject", "/srv/Take:3.koviproject", false);
        row("FILE:///x/Album.koviproject", "/x/Album.koviproject", false);
        row("https://example.org/x.koviproject", "", true);
        row("smb://server/share/Album.koviproject", "", true);
        row("sftp://host/x.koviproject", "", true);
        row("file://anderer/z.koviproject", "", true);
        row("file:Album.koviproject", "", true);
    }
    void onlyFileAndSchemeURIsAreURIs() {
        QFETCH(QString, argument);
        QFETCH(QString, package);
        QFETCH(bool, remote);
        const auto named = kovix::app::packageArguments({argument.toStdString()}, "/work/here");
        QCOMPARE(named.packages,
                 package.isEmpty() ? PackagePaths{} : PackagePaths{package.toStdString()});
        QCOMPARE(named.remote, remote ? std::vector<std::string>{argument.toStdString()}
                                      : std::vector<std::string>{});
        if (remote)
            QCOMPARE(
                QString::fromStdString(kovix::app::remoteArgumentMessage(argument.toStdString())),
                QStringLiteral("KOVIXMaster öffnet nur Projektpakete auf diesem Rechner: „") +
                    argument + QStringLiteral("“ wird nicht geöffnet."));
    }

    // A second launch reaches the first, which receives its paths byte for byte; the socket is
    // the user's alone.
    void secondLaunchHandsOver() {
        SocketFolder folder;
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
        SocketFolder folder;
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

    // An instance that stops taking hand-overs removes its socket: the next launch does not
    // reach it and becomes the instance itself.
    void aClosedChannelTakesNoHandOver() {
        SocketFolder folder;
        const QString path = folder.filePath(QStringLiteral("channel.socket"));
        InstanceChannel closing(path);
        QCOMPARE(closing.start({}), Start::listening);
        closing.close();
        QVERIFY(!QFile::exists(path));
        InstanceChannel next(path);
        QCOMPARE(next.start({"/a/Album.koviproject"}), Start::listening);
    }

    // The socket's folder is the user's alone: $XDG_RUNTIME_DIR when it is private, else
    // "kovixmaster" in the user's cache folder, made or closed to 0700. Never a folder someone
    // else could make first (here /tmp/runtime-<user>, taken by a file, which is what Qt falls
    // back to) and never the root folder: without a private folder the launch runs alone.
    void theSocketFolderIsPrivate() {
        SocketFolder scratch;
        const ScopedEnvironment environment({"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "TMPDIR"});
        const QString root = scratch.path();
        QVERIFY(QDir(root).mkpath(QStringLiteral("tmp")));
        QFile taken(root + QStringLiteral("/tmp/runtime-") +
                    QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name));
        QVERIFY(taken.open(QIODevice::WriteOnly)); // taken, as if by another account
        qputenv("TMPDIR", QFile::encodeName(root + QStringLiteral("/tmp")));
        const QString privateRuntime = root + QStringLiteral("/laufzeit");
        const QString openRuntime = root + QStringLiteral("/offen");
        QVERIFY(
            QDir().mkdir(privateRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkdir(openRuntime));
        QFile::setPermissions(openRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::ExeOther);
        const QString cache = root + QStringLiteral("/cache/kovixmaster");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));

        const struct {
            const char* name;
            std::optional<QString> runtime;
            QString folder;
        } cases[] = {
            {"private runtime folder", privateRuntime, privateRuntime},
            {"no runtime folder", std::nullopt, cache},
            {"runtime folder open to others", openRuntime, cache},
            {"missing runtime folder", root + QStringLiteral("/fehlt"), cache},
            {"relative runtime folder", QStringLiteral("laufzeit"), cache},
        };
        for (const auto& c : cases) {
            if (c.runtime)
                qputenv("XDG_RUNTIME_DIR", QFile::encodeName(*c.runtime));
            else
                qunsetenv("XDG_RUNTIME_DIR");
            InstanceChannel channel;
            QCOMPARE(channel.socketPath(), c.folder + QStringLiteral("/kovixmaster.socket"));
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(c.folder).constData(), &info), 0);
            QCOMPARE(info.st_uid, ::getuid());
            QCOMPARE(info.st_mode & 077, 0u);
            QCOMPARE(channel.start({}), Start::listening);
            channel.close();
        }

        // The user's own cache folder, left open, is closed again.
        QFile::setPermissions(cache, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadGroup | QFile::ExeGroup);
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(InstanceChannel().socketPath(), cache + QStringLiteral("/kovixmaster.socket"));
        QCOMPARE(QFile::permissions(cache) & (QFile::ReadGroup | QFile::ExeGroup),
                 QFile::Permissions());

        // Without any private folder: no socket at all.
        QFile blocked(root + QStringLiteral("/kein-ordner"));
        QVERIFY(blocked.open(QIODevice::WriteOnly));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(blocked.fileName()));
        InstanceChannel alone;
        QVERIFY(alone.socketPath().isEmpty());
        QCOMPARE(alone.start({}), Start::alone);
        QVERIFY(!QFile::exists(QStringLiteral("/kovixmaster.socket")));
        QVERIFY(!QFile::exists(QStringLiteral("/kovixmaster.socket.lock")));
    }

    // A socket left by a crashed instance answers nobody: the next launch does not hand over
    // to it, removes it and listens.
    void staleSocketIsReplaced() {
        SocketFolder folder;
        const QString path = folder.filePath(QStringLiteral("channel.socket"));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        QVERIFY2(std::size_t(encoded.size()) < sizeof address.sun_path, "socket path too long");
        std::memcpy(address.sun_path, encoded.constData(), encoded.size() + 1);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd); // bound, never listening, never unlinked
        QVERIFY(QFile::exists(path));

        InstanceChannel next(path);
        QCOMPARE(next.start({}), Start::listening);
        QCOMPARE(InstanceChannel(path).start({}), Start::handedOver);
    }

    // The leftovers of ended instances are no part of a start: an abandoned work folder is
    // still there when the channel listens, and a removal on its own thread takes it. While a
    // long removal runs, a second launch hands over; its end cancels the removal at its next
    // step and waits only for that.
    void leftoversGoOffTheLaunchPath() {
        const std::filesystem::path temporary = kovix::platform::temporaryFolder();
        const std::filesystem::path abandoned =
            temporary / kovix::models::uuidName("KOVIXMaster-", "");
        std::filesystem::create_directories(abandoned / "Audio");
        std::ofstream(abandoned / "Audio" / "pass-0.wav") << "audio";

        SocketFolder folder;
        const QString path = folder.filePath(QStringLiteral("channel.socket"));
        InstanceChannel first(path);
        QCOMPARE(first.start({}), Start::listening);
        QVERIFY(std::filesystem::exists(abandoned));
        {
            const kovix::app::LeftoverRemoval removal;
            QTRY_VERIFY(!std::filesystem::exists(abandoned));
        }

        std::atomic<bool> removing = false;
        std::atomic<bool> cancelled = false;
        QElapsedTimer ending;
        {
            const kovix::app::LeftoverRemoval slowRemoval([&] {
                removing = true;
                while (!kovix::platform::cancellationRequested()) QThread::msleep(1);
                cancelled = true;
            });
            QTRY_VERIFY(removing);
            Arrivals arrived(first);
            QCOMPARE(InstanceChannel(path).start({"/a/Album.koviproject"}), Start::handedOver);
            QVERIFY(arrived.wait(1));
            ending.start();
        }
        QVERIFY(cancelled);
        QVERIFY(ending.elapsed() < 1000);
    }
};

KM_REGISTER_VIEW_TEST(MasterAppTests)
#include "MasterAppTests.moc"
