// The tooltip table of titled buttons, row by row, with the texts as the window must show them.
#include "ActionButton.h"
#include "Tooltips.h"
#include "ViewTestSupport.h"

using kovix::view::ActionButton;
using kovix::view::buttonHelp;

namespace {

constexpr const char* kRow1 =
    "Misst die hörbaren Stems mit ihren aktuellen EQ-, Kompressor- und "
    "Mischpult-Einstellungen vor der Master-Bearbeitung. Danach kann der Vorschlag "
    "neu berechnet werden.";
constexpr const char* kRow2 =
    "Vergleicht die gesamte Stem- und Master-Klangbearbeitung an derselben Stelle. "
    "Fader, Panorama, Stumm und Solo bleiben unverändert.";
constexpr const char* kRow3 =
    "Beginnt die Messung des echten Eingangssignals aus der DAW. Danach in der DAW "
    "abspielen und am Ende hier Analyse beenden. Es muss keine Projektdatei geladen "
    "werden.";
constexpr const char* kRow4 =
    "Beendet die Eingangsmessung und übernimmt die Messwerte in Feld 01. Danach "
    "lässt sich der Klangvorschlag berechnen.";
constexpr const char* kRow5 =
    "Startet den gewählten Original-/Master-Modus oder setzt die Wiedergabe fort. "
    "Im Plugin steuert die DAW die Wiedergabe.";
constexpr const char* kRow6 = "Setzt die Stereobreite auf 100 Prozent zurück.";
constexpr const char* kRow7 =
    "Öffnet dein Lied und misst dessen Pegel, Lautheit und Klang. Die Originaldatei "
    "bleibt unverändert.";
constexpr const char* kRow8 =
    "Öffnet ein Vergleichslied, dessen Klang dir gefällt. Es dient als Orientierung "
    "für Bass und Höhen.";
constexpr const char* kRow9 =
    "Stellt Klang und Lautstärke passend zu deiner Referenz und dem ausgewählten "
    "RMS- oder LUFS-Ziel ein. Danach kannst du alles nach Gehör ändern.";
constexpr const char* kRow10 =
    "Hört das unveränderte Lied. Während der Wiedergabe bleibt die aktuelle Stelle "
    "erhalten.";
constexpr const char* kRow11 =
    "Hört das Lied mit deinen Einstellungen. Regleränderungen werden direkt hörbar.";
constexpr const char* kRow12 =
    "Unterbricht die Wiedergabe an der aktuellen Stelle. Fortsetzen spielt dort "
    "weiter.";
constexpr const char* kRow13 = "Spielt an der Stelle weiter, an der du pausiert hast.";
constexpr const char* kRow14 = "Beendet die Wiedergabe und springt zum Anfang des Liedes.";
constexpr const char* kRow15 =
    "Übernimmt die Einstellung, die du links in der Preset-Liste ausgewählt hast.";
constexpr const char* kRow16 =
    "Speichert deine aktuellen Einstellungen und Analyseprofile unter dem "
    "eingegebenen Namen. Audiodateien werden nicht mitgespeichert.";
constexpr const char* kRow17 =
    "Lädt eine Preset-Datei, die du früher exportiert hast, zum Beispiel von einem "
    "anderen Rechner.";
constexpr const char* kRow18 =
    "Speichert deine Einstellungen als Preset-Datei zum Weitergeben oder Sichern. "
    "Dies ist noch keine Musikdatei.";
constexpr const char* kLastRow =
    "Speichert das bearbeitete Lied als 24-Bit-WAV. Die Originaldatei bleibt "
    "erhalten. Der Hörvergleich beeinflusst diesen Export nicht.";

} // namespace

class ButtonHelpTests final : public QObject {
    Q_OBJECT

private slots:
    void eachTitleGetsItsRow_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("stemMode");
        QTest::addColumn<QString>("help");
        const struct {
            const char* title;
            const char* stereo; // outside stem mode
            const char* stems;  // in stem mode
        } rows[] = {
            {"Summe analysieren", kRow1, kRow1},
            {"Original", kRow10, kRow2},
            {"Master", kRow11, kRow2},
            {"Analyse starten", kRow3, kRow3},
            {"Analyse beenden", kRow4, kRow4},
            {"Start", kRow5, kRow5},
            {"Stereo normal", kRow6, kRow6},
            {"Song laden", kRow7, kRow7},
            {"Referenz laden", kRow8, kRow8},
            {"Vorschlag berechnen", kRow9, kRow9},
            {"Pause", kRow12, kRow12},
            {"Fortsetzen", kRow13, kRow13},
            {"Stopp", kRow14, kRow14},
            {"Laden", kRow15, kRow15},
            {"Speichern", kRow16, kRow16},
            {"Importieren", kRow17, kRow17},
            {"Exportieren", kRow18, kRow18},
            {"WAV exportieren", kLastRow, kLastRow},
            // Titles the table does not know, exact comparison included.
            {"Projekt öffnen", kLastRow, kLastRow},
            {"", kLastRow, kLastRow},
            {"original", kLastRow, kLastRow},
            {"Start ", kLastRow, kLastRow},
        };
        for (const auto& row : rows) {
            for (const bool stemMode : {false, true}) {
                const QByteArray name = QByteArray("\"") + row.title + "\"" +
                                        (stemMode ? " in stem mode" : " in stereo");
                QTest::newRow(name.constData())
                    << QString::fromUtf8(row.title) << stemMode
                    << QString::fromUtf8(stemMode ? row.stems : row.stereo);
            }
        }
    }
    void eachTitleGetsItsRow() {
        QFETCH(QString, title);
        QFETCH(bool, stemMode);
        QFETCH(QString, help);
        QCOMPARE(buttonHelp(title, stemMode), help);
    }

    // The button's tooltip follows its title and stem mode until its call site attaches a help
    // text of its own, which then stays whatever the title.
    void buttonShowsTitleHelpUnlessItsOwn() {
        ActionButton button(QStringLiteral("Master"), QStringLiteral("waveform.path"));
        QCOMPARE(button.toolTip(), QString::fromUtf8(kRow11));
        button.setStemMode(true);
        QCOMPARE(button.toolTip(), QString::fromUtf8(kRow2));
        button.setTitle(QStringLiteral("Stopp"));
        QCOMPARE(button.toolTip(), QString::fromUtf8(kRow14));
        const QString own = QStringLiteral("Eigener Hilfetext");
        button.setOwnHelp(own);
        button.setTitle(QStringLiteral("Original"));
        button.setStemMode(false);
        QCOMPARE(button.toolTip(), own);
    }
};

KM_REGISTER_VIEW_TEST(ButtonHelpTests)
#include "ButtonHelpTests.moc"
