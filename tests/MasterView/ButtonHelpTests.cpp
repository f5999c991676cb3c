// The tooltip table of titled buttons: which of the table's texts each title gets, in stereo and
// in stem mode. The texts themselves are the table's; only where they go is checked here.
#include "ActionButton.h"
#include "Tooltips.h"
#include "ViewTestSupport.h"

#include <set>
#include <string_view>

using kovix::view::ActionButton;
using kovix::view::buttonHelp;
namespace buttons = kovix::view::tooltip::buttons;

namespace {

// The text of the row titled exactly `title` (the stem-mode row when `stemRow`), or null.
const char* rowHelp(std::string_view title, bool stemRow = false) {
    for (const buttons::Row& row : buttons::kRows)
        if (row.title == title && row.onlyInStemMode == stemRow) return row.help;
    return nullptr;
}

} // namespace

class ButtonHelpTests final : public QObject {
    Q_OBJECT

private slots:
    // Distinct texts, so that each title getting its own row is a real distinction.
    void rowsHaveDistinctTexts() {
        std::set<std::string_view> seen;
        for (const buttons::Row& row : buttons::kRows) {
            QVERIFY(row.help && *row.help);
            QVERIFY2(seen.insert(row.help).second, row.title);
        }
    }

    void eachTitleGetsItsRow_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("stemMode");
        QTest::addColumn<QString>("help");
        const char* const stemComparison = rowHelp("Original", true);
        const struct {
            const char* title;
            const char* stereo; // outside stem mode
            const char* stems;  // in stem mode
        } rows[] = {
            {"Summe analysieren", rowHelp("Summe analysieren"), rowHelp("Summe analysieren")},
            {"Original", rowHelp("Original"), stemComparison},
            {"Master", rowHelp("Master"), stemComparison},
            {"Analyse starten", rowHelp("Analyse starten"), rowHelp("Analyse starten")},
            {"Analyse beenden", rowHelp("Analyse beenden"), rowHelp("Analyse beenden")},
            {"Start", rowHelp("Start"), rowHelp("Start")},
            {"Stereo normal", rowHelp("Stereo normal"), rowHelp("Stereo normal")},
            {"Song laden", rowHelp("Song laden"), rowHelp("Song laden")},
            {"Referenz laden", rowHelp("Referenz laden"), rowHelp("Referenz laden")},
            {"Vorschlag berechnen", rowHelp("Vorschlag berechnen"), rowHelp("Vorschlag berechnen")},
            {"Pause", rowHelp("Pause"), rowHelp("Pause")},
            {"Fortsetzen", rowHelp("Fortsetzen"), rowHelp("Fortsetzen")},
            {"Stopp", rowHelp("Stopp"), rowHelp("Stopp")},
            {"Laden", rowHelp("Laden"), rowHelp("Laden")},
            {"Speichern", rowHelp("Speichern"), rowHelp("Speichern")},
            {"Importieren", rowHelp("Importieren"), rowHelp("Importieren")},
            {"Exportieren", rowHelp("Exportieren"), rowHelp("Exportieren")},
            {"WAV exportieren", buttons::kWavExport, buttons::kWavExport},
            // Titles the table does not know, exact comparison included.
            {"Projekt öffnen", buttons::kWavExport, buttons::kWavExport},
            {"", buttons::kWavExport, buttons::kWavExport},
            {"original", buttons::kWavExport, buttons::kWavExport},
            {"Start ", buttons::kWavExport, buttons::kWavExport},
        };
        for (const auto& row : rows) {
            for (const bool stemMode : {false, true}) {
                const char* help = stemMode ? row.stems : row.stereo;
                QVERIFY2(help, row.title); // the table has the row
                const QByteArray name = QByteArray("\"") + row.title + "\"" +
                                        (stemMode ? " in stem mode" : " in stereo");
                QTest::newRow(name.constData())
                    << QString::fromUtf8(row.title) << stemMode << QString::fromUtf8(help);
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
        QCOMPARE(button.toolTip(), QString::fromUtf8(rowHelp("Master")));
        button.setStemMode(true);
        QCOMPARE(button.toolTip(), QString::fromUtf8(rowHelp("Original", true)));
        button.setTitle(QStringLiteral("Stopp"));
        QCOMPARE(button.toolTip(), QString::fromUtf8(rowHelp("Stopp")));
        const QString own = QStringLiteral("Eigener Hilfetext");
        button.setOwnHelp(own);
        button.setTitle(QStringLiteral("Original"));
        button.setStemMode(false);
        QCOMPARE(button.toolTip(), own);
    }
};

KM_REGISTER_VIEW_TEST(ButtonHelpTests)
#include "ButtonHelpTests.moc"
