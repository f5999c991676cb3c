// The application's file panels as the user meets them: Qt's own dialog in German, file types
// under a readable name, the music or home folder to start in, and the kind's extension on a
// saved name that lacks it.
#include "DialogFilePanels.h"
#include "ViewTestSupport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using kovix::view::DialogFilePanels;
using kovix::workflow::PanelKind;
using kovix::workflow::PanelRequest;

namespace {

// What the shown dialog offered, and the answer the test typed.
struct Seen {
    QStringList buttons;
    QString filter;
    QString folder;
};

// Types `name` into the dialog once it shows and accepts it; records what it showed.
void answerWith(DialogFilePanels& panels, const QString& name, Seen& seen, const QString& shot) {
    panels.setDialogHook([&seen, name, shot](QFileDialog& dialog) {
        auto* poll = new QTimer(&dialog);
        QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog, &seen, name, shot, poll] {
            if (!dialog.isVisible()) return; // exec() has not shown it yet
            poll->stop();
            for (const QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->isVisible()) seen.buttons << button->text().remove(QLatin1Char('&'));
            if (const auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                seen.filter = types->currentText();
            seen.folder = dialog.directory().absolutePath();
            kovix::view::test::screenshot(dialog, shot);
            dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
            QMetaObject::invokeMethod(&dialog, "accept");
        });
        poll->start(10);
    });
}

} // namespace

class DialogPanelsTests final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A home with a music folder, so the start folder is the user's, not the working one.
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        // Without a user-dirs.dirs, the music folder is ~/Music.
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral(".config")).toUtf8());
        QVERIFY(QDir(home_.path()).mkpath(QStringLiteral("Music")));
    }

    // "Album" is saved as "Album.koviproject", "Album.2024" too gets the extension; the panel
    // speaks German and names its file type.
    void saveAppendsTheExtension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << "Album"
                                      << "Album.koviproject";
        QTest::newRow("a dot of its own") << "Album.2024"
                                          << "Album.2024.koviproject";
        QTest::newRow("extension in capitals") << "Album.KOVIPROJECT"
                                               << "Album.KOVIPROJECT";
    }
    void saveAppendsTheExtension() {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        DialogFilePanels panels;
        Seen seen;
        answerWith(panels, typed, seen, QStringLiteral("file-panel-save"));
        const auto chosen =
            panels.save({.kind = PanelKind::projectSave,
                         .filters = {QStringLiteral("*.[Kk][Oo][Vv][Ii][Pp][Rr]"
                                                    "[Oo][Jj][Ee][Cc][Tt]")},
                         .proposedName = QStringLiteral("Mein Master.koviproject")});
        QVERIFY(chosen.has_value());
        QCOMPARE(QString::fromStdString(chosen->filename().string()), saved);
        QVERIFY(seen.buttons.contains(QStringLiteral("Abbrechen")));
        QVERIFY(seen.buttons.contains(QStringLiteral("Speichern")));
        QCOMPARE(seen.filter, QStringLiteral("KOVIXMaster-Projekte"));
    }

    // An audio panel starts in the music folder, under "Audiodateien", in German.
    void openSpeaksGerman() {
        DialogFilePanels panels;
        Seen seen;
        const QString song = home_.filePath(QStringLiteral("Music/Song.WAV"));
        QFile file(song);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        answerWith(panels, QStringLiteral("Song.WAV"), seen, QStringLiteral("file-panel-open"));
        const auto chosen = panels.open(
            {.kind = PanelKind::audio,
             .filters = {QStringLiteral("*.[Ww][Aa][Vv]"), QStringLiteral("*.[Mm][Pp]3")}});
        QCOMPARE(chosen.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(chosen.front().string()), song);
        QCOMPARE(seen.folder, home_.filePath(QStringLiteral("Music")));
        QCOMPARE(seen.filter, QStringLiteral("Audiodateien"));
        QVERIFY(seen.buttons.contains(QStringLiteral("Abbrechen")));
        QVERIFY(seen.buttons.contains(QStringLiteral("Öffnen")));
    }

private:
    QTemporaryDir home_;
};

KM_REGISTER_VIEW_TEST(DialogPanelsTests)
#include "DialogPanelsTests.moc"
