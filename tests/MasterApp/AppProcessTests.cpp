// The real program in child processes, offscreen, under a German locale, each test with its own
// runtime folder: one instance per user, a second launch that hands over and ends at once, a
// peer's garbage, the socket a killed instance leaves behind, packages named on the command line
// (saved by the workflow model beforehand), names with a colon and URIs of other schemes, paths
// that are not plain UTF-8 text, launches at the same moment, another user's connection,
// launches without a runtime folder, and the copies of an opened project that a killed instance
// leaves in the temporary folder. What a window shows is read from its view trace
// (KOVIX_VIEW_TRACE). Each launch's temporary folder is private to the test as well (its runtime
// folder, unless the test names one).
#include "AudioAsset.h"
#include "FilePanels.h"
#include "FileServices.h"
#include "MasterModel.h"
#include "MasterProjectStore.h"
#include "QtMainLoop.h"
#include "SocketFolder.h"
#include "ViewTraceLines.h"
#include "WavWriter.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <cmath>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kovix::view::test;

namespace {

constexpr int kShowTimeoutMs = 30000; // a sanitizer build starts slowly on a busy machine

const QString kLoaded =
    QStringLiteral("Projekt geladen – Audiodateien und Einstellungen wiederhergestellt.");
const QString kFailed = QStringLiteral("Vorgang konnte nicht abgeschlossen werden.");

QString traceIn(const QString& runtimeFolder) {
    return runtimeFolder + QStringLiteral("/view.tsv");
}

// A launch in `runtimeFolder`: offscreen, under a German locale, its window traced there, with
// that folder (or `temporaryFolder`) as its temporary folder.
QProcessEnvironment environmentIn(const QString& runtimeFolder,
                                  const QString& temporaryFolder = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    environment.insert(QStringLiteral("TMPDIR"),
                       temporaryFolder.isEmpty() ? runtimeFolder : temporaryFolder);
    environment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    for (const char* category : {"LC_ALL", "LC_NUMERIC", "LANGUAGE"})
        environment.remove(QString::fromLatin1(category));
    environment.insert(QStringLiteral("KOVIX_VIEW_TRACE"), traceIn(runtimeFolder));
    return environment;
}

// One launch of the program with this environment.
std::unique_ptr<QProcess> launchWith(const QProcessEnvironment& environment,
                                     const QStringList& arguments = {}) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(KM_APP_BINARY), arguments);
    return process;
}

// One launch of the program in `runtimeFolder`.
std::unique_ptr<QProcess> launch(const QString& runtimeFolder, const QStringList& arguments = {},
                                 const QString& temporaryFolder = {}) {
    return launchWith(environmentIn(runtimeFolder, temporaryFolder), arguments);
}

// One launch whose argument is these bytes, which need not be UTF-8 (QProcess would pass text):
// a shell turns their octal escapes back into bytes.
std::unique_ptr<QProcess> launchWithBytes(const QString& runtimeFolder,
                                          const QByteArray& argument) {
    QString escaped;
    for (const char byte : argument)
        escaped += QStringLiteral("\\0%1").arg(uint(uchar(byte)), 3, 8, QLatin1Char('0'));
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environmentIn(runtimeFolder));
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf '%b' \"$1\")\""),
                    QStringLiteral(KM_APP_BINARY), escaped});
    return process;
}

QString socketIn(const QString& runtimeFolder) {
    return runtimeFolder + QStringLiteral("/kovixmaster.socket");
}

// The lock that launches take while they decide who listens.
QString lockIn(const QString& runtimeFolder) {
    return socketIn(runtimeFolder) + QStringLiteral(".lock");
}

// Whether the process has the file open.
bool holdsOpen(qint64 pid, const QString& file) {
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& descriptor : descriptors.entryInfoList(QDir::Files | QDir::System))
        if (descriptor.symLinkTarget() == file) return true;
    return false;
}

// Waits until an instance answers on this socket.
bool answers(const QString& socket) {
    return QTest::qWaitFor(
        [&] {
            QLocalSocket probe;
            probe.connectToServer(socket);
            return probe.waitForConnected(100);
        },
        20000);
}

// Waits until the instance in `runtimeFolder` answers on its socket.
bool listening(const QString& runtimeFolder) {
    return answers(socketIn(runtimeFolder));
}

void stop(QProcess& process) {
    process.terminate();
    QVERIFY(process.waitForFinished(10000));
}

// A private runtime folder, as a login session gives one.
struct RuntimeFolder {
    kovix::app::test::SocketFolder folder;
    RuntimeFolder() {
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path() const { return folder.path(); }
};

// Answers the model's save panel with one destination.
class DestinationPanel final : public kovix::workflow::FilePanels {
public:
    explicit DestinationPanel(std::filesystem::path destination)
        : destination_(std::move(destination)) {}
    std::vector<std::filesystem::path> open(const kovix::workflow::PanelRequest&) override {
        return {};
    }
    std::optional<std::filesystem::path> save(const kovix::workflow::PanelRequest&) override {
        return destination_;
    }

private:
    std::filesystem::path destination_;
};

// Saves `session` as the project package `path` through the workflow model's own command.
void saveWithModel(const std::filesystem::path& path, const kovix::models::Session& session,
                   const QString& presetRoot) {
    kovix::workflow::FileServices files;
    files.panels = std::make_shared<DestinationPanel>(path);
    files.presetRoot = presetRoot.toStdString();
    kovix::workflow::MasterModel model(std::make_shared<kovix::workflow::QtMainLoop>(), nullptr,
                                       files);
    model.setSession(session);
    model.saveProject();
    QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), 10000);
    QVERIFY(!model.error());
}

// The text of the number field with this title (its slider carries the same name).
QString fieldText(const QList<QStringList>& trace, const QString& title) {
    for (const QStringList& line : trace)
        if (line.value(kAccessibleName) == title &&
            line.value(kClass) == QStringLiteral("kovix::view::NumberField"))
            return line.value(kText);
    return {};
}

// A trace whose "Eingang" field shows `text`.
std::function<bool(const QList<QStringList>&)> showsInput(const QString& text) {
    return [text](const QList<QStringList>& trace) {
        return fieldText(trace, QStringLiteral("Eingang")) == text;
    };
}

// A trace whose status line reads `text`.
std::function<bool(const QList<QStringList>&)> showsStatus(const QString& text) {
    return [text](const QList<QStringList>& trace) {
        return lineWhere(trace, kObjectName, QStringLiteral("statusText")).value(kText) == text;
    };
}

// The stem of the package with audio, by the name the window shows.
const QString kStemName = QStringLiteral("Testton 440 Hz");

// Waits until the window in `runtimeFolder` shows the stem of the package with audio (its
// status may go on to the stem preview, which needs an audio output); else says what it shows.
bool stemShows(const QString& runtimeFolder) {
    if (!awaitTrace(
             traceIn(runtimeFolder),
             [](const QList<QStringList>& trace) {
                 return !lineWhere(trace, kText, kStemName).isEmpty();
             },
             kShowTimeoutMs)
             .isEmpty())
        return true;
    const auto trace = traceLines(traceIn(runtimeFolder));
    qWarning(
        "status „%s“, alert „%s“",
        qPrintable(lineWhere(trace, kObjectName, QStringLiteral("statusText")).value(kText)),
        qPrintable(lineWhere(trace, kObjectName, QStringLiteral("alertMessage")).value(kText)));
    return false;
}

// The names of the temporary copies of opened projects in `folder`.
QStringList projectCopiesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("KOVIX-project-*")},
                                  QDir::AllEntries | QDir::System | QDir::Hidden, QDir::Name);
}

bool showsAlert(const QList<QStringList>& trace) {
    return lineWhere(trace, kObjectName, QStringLiteral("errorAlert")).value(kText) ==
           QStringLiteral("Hinweis");
}

} // namespace

class AppProcessTests final : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QString album_;  // input +2.5 dB, with a measured reference
    QString second_; // input -4 dB
    QString stems_;  // one stem with its audio
    QString notAPackage_;

private slots:
    void initTestCase() {
        QVERIFY(QDir(folder_.path()).mkpath(QStringLiteral("Presets")));
        QVERIFY(QDir(folder_.path()).mkpath(QStringLiteral("Kein Paket")));
        const QString presets = folder_.filePath(QStringLiteral("Presets"));
        album_ = folder_.filePath(QStringLiteral("Grünes Album.koviproject"));
        second_ = folder_.filePath(QStringLiteral("Zweites.koviproject"));
        notAPackage_ = folder_.filePath(QStringLiteral("Kein Paket"));

        kovix::models::Session album;
        album.settings.input = 2.5f;
        album.reference = kovix::models::Profile{.name = "Referenz.wav",
                                                 .rms = -12.34,
                                                 .peak = -0.81,
                                                 .low = -3,
                                                 .high = -9,
                                                 .crest = 11.53,
                                                 .seconds = 180,
                                                 .lufs = -10.46,
                                                 .truePeak = -0.5,
                                                 .channelCount = 2};
        saveWithModel(album_.toStdString(), album, presets);
        kovix::models::Session second;
        second.settings.input = -4;
        saveWithModel(second_.toStdString(), second, presets);

        // Half a second of a 440 Hz tone as the one stem.
        const std::filesystem::path tone =
            folder_.filePath(QStringLiteral("Ton.wav")).toStdString();
        {
            std::vector<float> samples(24000);
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = 0.25f * float(std::sin(2 * M_PI * 440 * double(i) / 48000));
            const float* channels[] = {samples.data()};
            auto writer = kovix::platform::createWavWriter(tone, {48000, 1, 16, false});
            writer->write(channels, std::uint32_t(samples.size()));
            writer->close();
        }
        stems_ = folder_.filePath(QStringLiteral("Stems.koviproject"));
        kovix::models::Session stems;
        stems.mode = kovix::models::Mode::stems;
        stems.stems.emplace_back(kStemName.toStdString(), "Ton.wav");
        kovix::audio::MasterProjectStore::save(
            stems_.toStdString(), stems,
            {{stems.stems[0].id, std::make_shared<kovix::models::AudioAsset>(tone)}}, nullptr);
    }

    // A name that is not UTF-8 is beyond QTemporaryDir's removal.
    void cleanupTestCase() { std::filesystem::remove_all(folder_.path().toStdString()); }

    // A package named by its path or by a file URI (as a desktop's %U passes it, umlaut and
    // space percent-encoded) opens once the window shows.
    void argumentOpensPackage_data() {
        QTest::addColumn<QString>("argument");
        QTest::newRow("path") << album_;
        QTest::newRow("file URI") << QUrl::fromLocalFile(album_).toString(QUrl::FullyEncoded);
    }
    void argumentOpensPackage() {
        QFETCH(QString, argument);
        RuntimeFolder runtime;
        const auto app = launch(runtime.path(), {argument});
        const auto trace =
            awaitTrace(traceIn(runtime.path()), showsInput(QStringLiteral("2,5")), kShowTimeoutMs);
        QVERIFY2(!trace.isEmpty(), "the package's input gain never showed");
        QCOMPARE(lineWhere(trace, kObjectName, QStringLiteral("statusText")).value(kText), kLoaded);
        QVERIFY(!showsAlert(trace));
        stop(*app);
    }

    // Of two packages, the second arrives while the first is opening: it waits and opens after
    // it. A later launch with a folder that is no package gets the alert and changes nothing.
    void packageWhileBusyOpensAfter() {
        RuntimeFolder runtime;
        const auto app = launch(runtime.path(), {album_, second_});
        const auto opened = awaitTrace(
            traceIn(runtime.path()),
            [](const QList<QStringList>& trace) {
                return fieldText(trace, QStringLiteral("Eingang")) == QStringLiteral("-4,0") &&
                       showsStatus(kLoaded)(trace);
            },
            kShowTimeoutMs);
        QVERIFY2(!opened.isEmpty(), "the second package never opened");

        const auto later = launch(runtime.path(), {notAPackage_});
        QVERIFY(later->waitForFinished(kShowTimeoutMs));
        QCOMPARE(later->exitCode(), 0);
        const auto trace = awaitTrace(traceIn(runtime.path()), showsAlert, kShowTimeoutMs);
        QVERIFY2(!trace.isEmpty(), "the later launch's package never arrived");
        QCOMPARE(fieldText(trace, QStringLiteral("Eingang")), QStringLiteral("-4,0"));
        stop(*app);
    }

    // An argument that is no package, a folder or a song, gets the "Hinweis" alert saying that
    // only packages open this way, with one OK; nothing opens.
    void nonPackageArgumentGivesTheAlert_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("shown");
        QTest::newRow("folder") << notAPackage_ << QStringLiteral("Kein Paket");
        QTest::newRow("song") << folder_.filePath(QStringLiteral("Ton.wav"))
                              << QStringLiteral("Ton.wav");
    }
    void nonPackageArgumentGivesTheAlert() {
        QFETCH(QString, argument);
        QFETCH(QString, shown);
        RuntimeFolder runtime;
        const auto app = launch(runtime.path(), {argument});
        const auto trace = awaitTrace(traceIn(runtime.path()), showsAlert, kShowTimeoutMs);
        QVERIFY2(!trace.isEmpty(), "no alert showed");
        QCOMPARE(lineWhere(trace, kObjectName, QStringLiteral("alertMessage")).value(kText),
                 QStringLiteral("„") + shown +
                     QStringLiteral("“ ist kein Projektpaket. Beim Start öffnet KOVIXMaster nur "
                                    "Projektpakete (.koviproject); Songs bitte mit „Song laden“ "
                                    "laden."));
        QCOMPARE(lineWhere(trace, kText, QStringLiteral("OK")).value(kClass),
                 QStringLiteral("kovix::view::ActionButton"));
        QCOMPARE(fieldText(trace, QStringLiteral("Eingang")), QStringLiteral("0,0"));
        QVERIFY(!showsStatus(kFailed)(trace));
        stop(*app);
    }

    // Under LANG=de_DE.UTF-8 the number fields show a decimal comma, while every text with a
    // number keeps its full stop.
    void germanLocale() {
        RuntimeFolder runtime;
        const auto app = launch(runtime.path(), {album_});
        const auto trace =
            awaitTrace(traceIn(runtime.path()), showsInput(QStringLiteral("2,5")), kShowTimeoutMs);
        QVERIFY(!trace.isEmpty());
        QCOMPARE(fieldText(trace, QStringLiteral("Ziel-RMS")), QStringLiteral("-16,0"));
        QCOMPARE(fieldText(trace, QStringLiteral("Ziel-LUFS")), QStringLiteral("-14,0"));
        QStringList statValues;
        for (const QStringList& line : trace)
            if (line.value(kObjectName) == QStringLiteral("statValue"))
                statValues << line.value(kText);
        // Card 01 has no song; card 02 shows the reference's RMS, LUFS, peak and crest.
        QCOMPARE(statValues.mid(4),
                 (QStringList{QStringLiteral("-12.3 dBFS"), QStringLiteral("-10.5"),
                              QStringLiteral("-0.8 dBFS"), QStringLiteral("11.5 dB")}));
        QCOMPARE(lineWhere(trace, kObjectName, QStringLiteral("correlation")).value(kText),
                 QStringLiteral("Stereo-Korrelation: 1.00"));
        stop(*app);
    }

    // Another account that can reach the socket (here: nobody, given the right to pass file
    // permissions) is hung up on unread: its launch hands a folder that is no package to the
    // running instance, which never opens it; the socket itself is the owner's alone.
    void anotherUsersConnectionIsRefused() {
        if (geteuid() != 0) QSKIP("needs root to act as a second account (setpriv to nobody)");
        const passwd* nobody = getpwnam("nobody");
        if (!nobody) QSKIP("no account named nobody");
        RuntimeFolder runtime;
        const auto app = launch(runtime.path());
        QVERIFY(listening(runtime.path()));
        struct stat socketFile {};
        QCOMPARE(::stat(QFile::encodeName(socketIn(runtime.path())).constData(), &socketFile), 0);
        QCOMPARE(socketFile.st_uid, geteuid());
        QCOMPARE(socketFile.st_mode & 077, 0u);

        // nobody's own runtime folder, whose socket name leads to the running instance.
        kovix::app::test::SocketFolder foreignRuntime;
        QCOMPARE(::chown(QFile::encodeName(foreignRuntime.path()).constData(), nobody->pw_uid,
                         nobody->pw_gid),
                 0);
        QVERIFY(QFile::link(socketIn(runtime.path()), socketIn(foreignRuntime.path())));
        QProcess foreign;
        QProcessEnvironment environment = environmentIn(foreignRuntime.path());
        environment.insert(QStringLiteral("HOME"), foreignRuntime.path());
        foreign.setProcessEnvironment(environment);
        foreign.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        foreign.start(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                       QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                       QStringLiteral("--clear-groups"), QStringLiteral("--inh-caps=+dac_override"),
                       QStringLiteral("--ambient-caps=+dac_override"),
                       QStringLiteral(KM_APP_BINARY), notAPackage_});
        // It ends only when it reached the instance; else it would run as an instance of its own.
        if (!foreign.waitForFinished(kShowTimeoutMs)) {
            foreign.kill();
            foreign.waitForFinished();
            QFAIL("nobody's launch did not reach the running instance");
        }
        QCOMPARE(foreign.exitCode(), 0);

        // The owner's own launch is heard, and the foreign folder never opened.
        const auto own = launch(runtime.path(), {album_});
        QVERIFY(own->waitForFinished(kShowTimeoutMs));
        QCOMPARE(own->exitCode(), 0);
        const auto trace =
            awaitTrace(traceIn(runtime.path()), showsStatus(kLoaded), kShowTimeoutMs);
        QVERIFY2(!trace.isEmpty(), "the owner's package never opened");
        QVERIFY(!showsAlert(trace));
        QCOMPARE(app->state(), QProcess::Running);
        stop(*app);
    }

    // A second launch (with a package, as a URI and as a path, or without) ends with 0 at once
    // while the first keeps running; garbage and an oversized message leave the first running
    // and listening.
    void oneInstancePerUser() {
        RuntimeFolder runtime;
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

    // Handed-over paths arrive byte for byte: one with a newline in its name, then one whose
    // name is not UTF-8, each opened by the running instance.
    void pathsTravelAsBytes() {
        const std::string folder = folder_.path().toStdString();
        kovix::models::Session lines;
        lines.settings.input = 1.5f;
        const std::string withNewline = folder + "/Zeile\nzwei.koviproject";
        saveWithModel(withNewline, lines, folder_.filePath(QStringLiteral("Presets")));
        kovix::models::Session latin;
        latin.settings.input = -3;
        const std::string notUtf8 = folder + "/Gr\xfcn.koviproject";
        saveWithModel(notUtf8, latin, folder_.filePath(QStringLiteral("Presets")));

        RuntimeFolder runtime;
        const auto first = launch(runtime.path());
        QVERIFY(listening(runtime.path()));
        const std::pair<std::string, QString> handed[] = {{withNewline, QStringLiteral("1,5")},
                                                          {notUtf8, QStringLiteral("-3,0")}};
        for (const auto& [path, input] : handed) {
            const auto later = launchWithBytes(runtime.path(), QByteArray::fromStdString(path));
            QVERIFY(later->waitForFinished(kShowTimeoutMs));
            QCOMPARE(later->exitCode(), 0);
            const auto trace =
                awaitTrace(traceIn(runtime.path()), showsInput(input), kShowTimeoutMs);
            QVERIFY2(!trace.isEmpty(), qPrintable(input));
            QVERIFY(!showsAlert(trace));
        }
        QCOMPARE(first->state(), QProcess::Running);
        stop(*first);
    }

    // A launch that comes while another decides whether to listen (the lock is held) waits for
    // it and then hands over to it, instead of listening too and orphaning its socket. The test
    // plays the other launch: it holds the lock, listens once the later launch waits, and lets
    // go.
    void aLaunchWaitsWhileAnotherStarts() {
        RuntimeFolder runtime;
        const int lock = ::open(QFile::encodeName(lockIn(runtime.path())).constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(lock >= 0);
        QCOMPARE(::flock(lock, LOCK_EX), 0);
        const auto later = launch(runtime.path(), {album_});
        QVERIFY(later->waitForStarted());
        // It waits for the lock, or (without one) listens already.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return holdsOpen(later->processId(), lockIn(runtime.path())) ||
                       QFile::exists(socketIn(runtime.path()));
            },
            kShowTimeoutMs));
        QVERIFY2(!QFile::exists(socketIn(runtime.path())), "the later launch listens already");
        QLocalServer instance;
        instance.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(instance.listen(socketIn(runtime.path())));
        ::close(lock);

        QVERIFY(instance.waitForNewConnection(kShowTimeoutMs));
        QLocalSocket* peer = instance.nextPendingConnection();
        QByteArray message;
        while (peer->state() == QLocalSocket::ConnectedState && peer->waitForReadyRead(5000))
            message += peer->readAll();
        message += peer->readAll();
        QCOMPARE(message, QFile::encodeName(album_) + '\0');
        QVERIFY(later->waitForFinished(kShowTimeoutMs));
        QCOMPARE(later->exitCode(), 0);
    }

    // Two launches at the same moment, several times: one listens and runs, the other hands
    // over and ends with 0.
    void simultaneousLaunches() {
        for (int round = 0; round < 10; ++round) {
            RuntimeFolder runtime;
            const std::unique_ptr<QProcess> launches[] = {launch(runtime.path(), {album_}),
                                                          launch(runtime.path(), {second_})};
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             return launches[0]->state() == QProcess::NotRunning ||
                                    launches[1]->state() == QProcess::NotRunning;
                         },
                         kShowTimeoutMs),
                     qPrintable(QStringLiteral("round %1: both run").arg(round + 1)));
            const int ended = launches[0]->state() == QProcess::NotRunning ? 0 : 1;
            QCOMPARE(launches[ended]->exitStatus(), QProcess::NormalExit);
            QCOMPARE(launches[ended]->exitCode(), 0);
            QCOMPARE(launches[1 - ended]->state(), QProcess::Running);
            QVERIFY(listening(runtime.path()));
            // The one that runs is the one that listens: a further launch reaches it.
            const auto third = launch(runtime.path());
            QVERIFY(third->waitForFinished(kShowTimeoutMs));
            QCOMPARE(third->exitCode(), 0);
            QCOMPARE(launches[1 - ended]->state(), QProcess::Running);
            stop(*launches[1 - ended]);
        }
    }

    // An instance killed with a project open leaves the copies of its audio in the temporary
    // folder; the next instance to start removes them. It leaves the copies of an instance that
    // still runs (another runtime folder, the same temporary folder) and whatever only looks
    // like a copy: names that are not a copy's own (a UUID in lower case, a suffix), a file and
    // a link under a copy's name.
    void killedInstanceLeavesNoCopies() {
        QTemporaryDir temporary;
        RuntimeFolder running, killedThenNext;
        const auto live = launch(running.path(), {stems_}, temporary.path());
        QVERIFY(stemShows(running.path()));
        const QStringList liveCopies = projectCopiesIn(temporary.path());
        QCOMPARE(liveCopies.size(), 1);

        const auto killed = launch(killedThenNext.path(), {stems_}, temporary.path());
        QVERIFY(stemShows(killedThenNext.path()));
        killed->kill();
        QVERIFY(killed->waitForFinished(10000));
        QCOMPARE(projectCopiesIn(temporary.path()).size(), 2);

        const QDir folder(temporary.path());
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QStringList lookAlikes = {
            QStringLiteral("KOVIX-project-") + uuid.toLower(),
            QStringLiteral("KOVIX-project-") + uuid.toUpper() + QStringLiteral("-alt"),
            QStringLiteral("KOVIX-project-kein-Projekt"),
        };
        for (const QString& name : lookAlikes) QVERIFY(folder.mkdir(name));
        const QString fileName = QStringLiteral("KOVIX-project-") +
                                 QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        QFile file(folder.filePath(fileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(folder.mkdir(QStringLiteral("Ziel")));
        const QString linkName = QStringLiteral("KOVIX-project-") +
                                 QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("Ziel")), folder.filePath(linkName)));

        const auto next = launch(killedThenNext.path(), {}, temporary.path());
        QVERIFY(listening(killedThenNext.path()));
        QStringList expected = liveCopies + lookAlikes + QStringList{fileName, linkName};
        expected.sort();
        // Removed on a thread of its own once the instance listens.
        QTRY_COMPARE_WITH_TIMEOUT(projectCopiesIn(temporary.path()), expected, 10000);
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("Ziel"))).isDir());
        QCOMPARE(QDir(folder.filePath(liveCopies.front())).entryList(QDir::Files).size(), 1);
        stop(*next);
        stop(*live);
    }

    // A relative package name with a colon is a path, not a URI: it opens. A URI of another
    // scheme names nothing here: the launch says so on its standard error in German and still
    // hands over (the window comes forward).
    void aColonInANameIsNoScheme() {
        const QString name = QStringLiteral("Live:2024.koviproject"); // the album, renamed
        QVERIFY(QDir(folder_.path()).mkpath(name));
        QVERIFY(QFile::copy(album_ + QStringLiteral("/Project.json"),
                            folder_.filePath(name) + QStringLiteral("/Project.json")));
        RuntimeFolder runtime;
        QProcess app;
        app.setProcessEnvironment(environmentIn(runtime.path()));
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.setWorkingDirectory(folder_.path());
        app.start(QStringLiteral(KM_APP_BINARY), {name});
        const auto trace =
            awaitTrace(traceIn(runtime.path()), showsInput(QStringLiteral("2,5")), kShowTimeoutMs);
        QVERIFY2(!trace.isEmpty(), "the package named with a colon never opened");
        QVERIFY(!showsAlert(trace));

        const QString remote = QStringLiteral("https://example.org/Album.koviproject");
        QProcess later;
        later.setProcessEnvironment(environmentIn(runtime.path()));
        later.start(QStringLiteral(KM_APP_BINARY), {remote});
        QVERIFY(later.waitForFinished(kShowTimeoutMs));
        QCOMPARE(later.exitCode(), 0);
        QVERIFY(QString::fromUtf8(later.readAllStandardError())
                    .contains(QStringLiteral("KOVIXMaster öffnet nur Projektpakete auf diesem "
                                             "Rechner: „%1“ wird nicht geöffnet.")
                                  .arg(remote)));
        QCOMPARE(app.state(), QProcess::Running);
        stop(app);
    }

    // Without $XDG_RUNTIME_DIR, and with the folder Qt would fall back to (runtime-<user> in the
    // temporary folder) taken, launches still meet: the first listens in the user's own cache
    // folder and a later one hands its package over to it.
    void withoutARuntimeFolderLaunchesStillMeet() {
        RuntimeFolder home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("tmp")));
        QFile taken(home.path() + QStringLiteral("/tmp/runtime-") +
                    QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        QProcessEnvironment environment = environmentIn(home.path());
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("TMPDIR"), home.path() + QStringLiteral("/tmp"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"),
                           home.path() + QStringLiteral("/cache"));

        const auto first = launchWith(environment);
        QVERIFY(answers(home.path() + QStringLiteral("/cache/kovixmaster/kovixmaster.socket")));
        const auto later = launchWith(environment, {album_});
        QVERIFY(later->waitForFinished(kShowTimeoutMs));
        QCOMPARE(later->exitCode(), 0);
        QVERIFY2(
            !awaitTrace(traceIn(home.path()), showsInput(QStringLiteral("2,5")), kShowTimeoutMs)
                 .isEmpty(),
            "the package never reached the first instance");
        QCOMPARE(first->state(), QProcess::Running);
        stop(*first);
    }

    // A killed instance leaves its socket; the next launch takes over instead of handing to it.
    void staleSocketAfterAKill() {
        RuntimeFolder runtime;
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
