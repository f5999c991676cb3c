// The real program in child processes, offscreen, each test with its own runtime folder: one
// instance per user, a second launch that hands over and ends at once, a peer's garbage, and the
// socket a killed instance leaves behind.
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One launch of the program in `runtimeFolder`.
std::unique_ptr<QProcess> launch(const QString& runtimeFolder, const QStringList& arguments = {}) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    environment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(KM_APP_BINARY), arguments);
    return process;
}

QString socketIn(const QString& runtimeFolder) {
    return runtimeFolder + QStringLiteral("/kovixmaster.socket");
}

// Waits until the instance in `runtimeFolder` answers on its socket.
bool listening(const QString& runtimeFolder) {
    return QTest::qWaitFor(
        [&] {
            QLocalSocket probe;
            probe.connectToServer(socketIn(runtimeFolder));
            return probe.waitForConnected(100);
        },
        20000);
}

void stop(QProcess& process) {
    process.terminate();
    QVERIFY(process.waitForFinished(10000));
}

} // namespace

class AppProcessTests final : public QObject {
    Q_OBJECT

private slots:
    // A second launch (with a package, as a URI and as a path, or without) ends with 0 at once
    // while the first keeps running; garbage and an oversized message leave the first running
    // and listening.
    void oneInstancePerUser() {
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto first = launch(runtime.path());
        QVERIFY(listening(runtime.path()));

        for (const QStringList& arguments :
             {QStringList{QStringLiteral("file:///tmp/Album.koviproject")},
              QStringList{QStringLiteral("Album.koviproject")}, QStringList{}}) {
            const auto second = launch(runtime.path(), arguments);
            QVERIFY(second->waitForFinished(10000));
            QCOMPARE(second->exitStatus(), QProcess::NormalExit);
            QCOMPARE(second->exitCode(), 0);
            QCOMPARE(first->state(), QProcess::Running);
        }

        for (const QByteArray& garbage :
             {QByteArray("\0\1\2\xff\xfe", 5), QByteArray(200 * 1024, 'x')}) {
            QLocalSocket peer;
            peer.connectToServer(socketIn(runtime.path()));
            QVERIFY(peer.waitForConnected(2000));
            peer.write(garbage);
            peer.waitForBytesWritten(2000);
            peer.disconnectFromServer();
        }
        QTest::qWait(200);
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(listening(runtime.path()));
        stop(*first);
    }

    // A killed instance leaves its socket; the next launch takes over instead of handing to it.
    void staleSocketAfterAKill() {
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto killed = launch(runtime.path());
        QVERIFY(listening(runtime.path()));
        killed->kill();
        QVERIFY(killed->waitForFinished(10000));
        QVERIFY(QFile::exists(socketIn(runtime.path())));

        const auto next = launch(runtime.path());
        QVERIFY(listening(runtime.path()));
        QCOMPARE(next->state(), QProcess::Running);
        stop(*next);
    }
};

QTEST_GUILESS_MAIN(AppProcessTests)
#include "AppProcessTests.moc"
