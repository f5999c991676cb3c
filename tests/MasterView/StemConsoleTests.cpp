// The stem console over real workflow models: heading, rows and texts by the number of stems,
// selection and the master-sum button, row edits through the model's stem commands (clamped
// level entries, pan caption, mute and solo, removal), the re-analysis hint, a long name, and a
// level drag that keeps its slider and makes one history step.
#include "ActionButton.h"
#include "CardTestSupport.h"
#include "Cards/StemConsole.h"
#include "Cards/StemRow.h"
#include "LiveMeters.h"
#include "SmoothSlider.h"
#include "Tooltips.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

using namespace kovix::view;
namespace models = kovix::models;
namespace workflow = kovix::workflow;
using test::Commit;
using test::Situation;
using test::WindowFixture;
using namespace std::chrono_literals;

namespace {

using ConsoleWindow = test::CardWindow<StemConsole>;

// Stem mode with `count` stems, committed as the history's first step.
void useStems(WindowFixture& fixture, std::size_t count) {
    // The whole session is copied, changed and set back at once. Stems are replaced by "Stem N"
    // entries with files "StemN.wav", and a count of 0 leaves stem mode with an empty list.
    models::Session session = fixture.model->session();
    session.mode = models::Mode::stems;
    session.stems.clear();
    for (std::size_t i = 0; i < count; ++i)
        session.stems.emplace_back("Stem " + std::to_string(i + 1),
                                   "Stem" + std::to_string(i + 1) + ".wav");
    fixture.model->setSession(session);
    fixture.advance(1s);
}

// Rows come in findChildren order. The tests index them by position and expect that order to match
// the session's stems.
QList<StemRow*> rows(const ConsoleWindow& shown) {
    return shown.card->findChildren<StemRow*>();
}
// The lookup is by object name inside one row, because every row repeats the same names.
template <class Widget>
Widget* inRow(StemRow* row, const char* name) {
    return row->findChild<Widget*>(QString::fromLatin1(name));
}
// The model's session is read again on each call, so checks after a click or entry see what the
// model holds then.
const models::StemTrack& stem(WindowFixture& fixture, std::size_t index) {
    return fixture.model->session().stems[index];
}

// The re-analysis hint's exact text, expected whenever no stem sum has been analysed.
const QString kHint = QStringLiteral(
    "Nach Klang- oder Pegeländerungen die Summe neu analysieren, bevor du einen "
    "Mastering-Vorschlag berechnest.");

} // namespace

class StemConsoleTests final : public QObject {
    Q_OBJECT

private slots:
    // The German locale gives the decimal commas ("-3,3") and the German texts the assertions
    // expect.
    void initTestCase() { test::useGermanLocale(); }

    // With no stems, the empty-state text replaces the column header, but the sum meters stay
    // visible. Both the add button and the master-sum button are primary.
    void noStems() {
        WindowFixture fixture(Situation::ApplicationStereo);
        useStems(fixture, 0);
        ConsoleWindow shown(fixture);
        QCOMPARE(shown.find<QLabel>(QStringLiteral("cardHeading"))->text(),
                 QStringLiteral("STEM-MISCHPULT · 0/16"));
        QCOMPARE(shown.find<QLabel>(QStringLiteral("noStemsText"))->text(),
                 QStringLiteral("Gesang, Schlagzeug, Bass und weitere Gruppen gemeinsam laden. "
                                "Diese Funktion trennt einen fertigen Song nicht automatisch in "
                                "Stems."));
        QVERIFY(shows(shown, "noStemsText"));
        QVERIFY(!shows(shown, "stemHeader"));
        QVERIFY(shows(shown, "sumMeters"));
        auto* add = shown.find<ActionButton>(QStringLiteral("addStemsButton"));
        QVERIFY(add->isEnabled());
        QVERIFY(add->isPrimary());
        QCOMPARE(add->symbol(), QStringLiteral("plus"));
        QCOMPARE(add->toolTip(), QString::fromUtf8(tooltip::stems::kAddStems));
        auto* master = shown.find<ActionButton>(QStringLiteral("masterSumButton"));
        QVERIFY(master->isPrimary());
        QCOMPARE(master->symbol(), QStringLiteral("sum"));
        QCOMPARE(master->toolTip(), QString::fromUtf8(tooltip::stems::kMasterSum));
        QCOMPARE(shown.find<QLabel>(QStringLiteral("selectionCaption"))->text(),
                 QStringLiteral("Auswahl → Klangbearbeitung in 04 / 05"));
        QCOMPARE(shown.find<QLabel>(QStringLiteral("outputCaption"))->text(),
                 QStringLiteral("GEMEINSAMER MASTER-AUSGANG"));
        QCOMPARE(shown.find<QLabel>(QStringLiteral("outputNote"))->text(),
                 QStringLiteral("Original/Master vergleicht alle Stem-Klangbearbeitungen und den "
                                "Master zusammen. Lautstärke, Panorama, Stumm und Solo bleiben "
                                "beim Vergleich gleich."));
        QVERIFY(shows(shown, "reanalyseHint")); // no stem sum analysed yet
        QCOMPARE(shown.find<QLabel>(QStringLiteral("reanalyseHint"))->text(), kHint);
        // The hint is drawn in the warning orange.
        QCOMPARE(test::textColour(*shown.find<QLabel>(QStringLiteral("reanalyseHint"))),
                 warningOrange());
        // An empty list means every control on the card has a tooltip.
        QCOMPARE(test::controlsWithoutToolTip(shown.card), QStringList());
        QVERIFY(!test::screenshot(shown.window, QStringLiteral("console-0-stems")).isNull());
    }

    // Adding is offered up to 15 stems; with 16 the button is disabled.
    void addStemsUpToSixteen() {
        // Each count gets a fresh fixture, so the stems of the first pass do not carry over.
        for (const std::size_t count : {std::size_t{15}, std::size_t{16}}) {
            WindowFixture fixture(Situation::ApplicationStereo);
            useStems(fixture, count);
            ConsoleWindow shown(fixture);
            QCOMPARE(shown.find<QLabel>(QStringLiteral("cardHeading"))->text(),
                     QStringLiteral("STEM-MISCHPULT · %1/16").arg(count));
            QCOMPARE(rows(shown).size(), qsizetype(count));
            // Adding stays enabled only below 16; at exactly 16 it is disabled.
            QCOMPARE(shown.find<ActionButton>(QStringLiteral("addStemsButton"))->isEnabled(),
                     count < 16);
        }
    }

    // "Stems hinzufügen" opens the model's panel for several stem files.
    void addStemsAsksForFiles() {
        // The file fixture records panel requests, so the click can be checked by the request's
        // kind and its multiple-selection flag.
        test::FileWindowFixture fixture;
        fixture.model->setMode(models::Mode::stems);
        ConsoleWindow shown(fixture);
        QTest::mouseClick(shown.find<ActionButton>(QStringLiteral("addStemsButton")),
                          Qt::LeftButton);
        QCOMPARE(fixture.panels->requests.size(), std::size_t{1});
        QCOMPARE(fixture.panels->requests[0].kind, workflow::PanelKind::audioFiles);
        QVERIFY(fixture.panels->requests[0].multiple);
    }

    void threeStemsWithTheirTexts() {
        WindowFixture fixture(Situation::ApplicationStereo);
        useStems(fixture, 3);
        // Stem 1 is both muted and soloed, to show that both toggles can be active at once.
        models::Session session = fixture.model->session();
        session.stems[2].name = "Streicher und Bläser, Hauptteil mit Hall (finale Fassung 7)";
        session.stems[1].mute = true;
        session.stems[1].solo = true;
        session.stems[0].level = -3.25;
        session.stems[0].pan = -0.35;
        fixture.model->setSession(session);
        ConsoleWindow shown(fixture);
        QCOMPARE(shown.find<QLabel>(QStringLiteral("cardHeading"))->text(),
                 QStringLiteral("STEM-MISCHPULT · 3/16"));
        QVERIFY(!shows(shown, "noStemsText"));
        QVERIFY(shows(shown, "stemHeader"));
        // Header labels are gathered in findChildren order. The last column's label is empty.
        QStringList header;
        for (QLabel* label :
             shown.find<QWidget>(QStringLiteral("stemHeader"))->findChildren<QLabel*>())
            header << label->text();
        QCOMPARE(header, (QStringList{"Stem auswählen", "Lautstärke · dB",
                                      "Panorama · links / rechts", "Stumm / Solo", ""}));
        const QList<StemRow*> all = rows(shown);
        QCOMPARE(all.size(), 3);
        StemRow* first = all[0];
        // Level -3.25 is shown with one decimal and a comma as -3,3, and pan -0.35 is shown as L
        // 35.
        QCOMPARE(inRow<QLineEdit>(first, "levelField")->text(), QStringLiteral("-3,3"));
        QCOMPARE(inRow<QPushButton>(first, "panCaption")->text(), QStringLiteral("L 35"));
        // The select button's tooltip is built from two text parts around the stem's name.
        QCOMPARE(inRow<QPushButton>(first, "selectStem")->toolTip(),
                 QString::fromUtf8(tooltip::stems::kSelectStemBefore) + QStringLiteral("Stem 1") +
                     QString::fromUtf8(tooltip::stems::kSelectStemAfter));
        QCOMPARE(inRow<QLineEdit>(first, "levelField")->toolTip(),
                 QString::fromUtf8(tooltip::stems::kStemLevelField));
        QCOMPARE(inRow<SmoothSlider>(first, "levelSlider")->findChild<QSlider*>()->toolTip(),
                 QString::fromUtf8(tooltip::stems::kStemLevel));
        QCOMPARE(inRow<SmoothSlider>(first, "panSlider")->findChild<QSlider*>()->toolTip(),
                 QString::fromUtf8(tooltip::stems::kStemPan));
        QCOMPARE(inRow<QPushButton>(first, "panCaption")->toolTip(),
                 QString::fromUtf8(tooltip::stems::kStemPanCaption));
        QCOMPARE(inRow<QToolButton>(first, "muteToggle")->toolTip(),
                 QString::fromUtf8(tooltip::stems::kStemMute));
        QCOMPARE(inRow<QToolButton>(first, "soloToggle")->toolTip(),
                 QString::fromUtf8(tooltip::stems::kStemSolo));
        QCOMPARE(inRow<QPushButton>(first, "removeStem")->toolTip(),
                 QString::fromUtf8(tooltip::stems::kStemRemove));
        QCOMPARE(inRow<QToolButton>(first, "muteToggle")->text(), QStringLiteral("Stumm"));
        QCOMPARE(inRow<QToolButton>(first, "soloToggle")->text(), QStringLiteral("Solo"));
        // Toggle state is read from the dynamic "active" property, not from a checked state.
        QVERIFY(inRow<QToolButton>(all[1], "muteToggle")->property("active").toBool());
        QVERIFY(inRow<QToolButton>(all[1], "soloToggle")->property("active").toBool());
        QVERIFY(!inRow<QToolButton>(first, "muteToggle")->property("active").toBool());

        // A long name is shortened in the middle, on one line within 160 points.
        auto* longName = inRow<QPushButton>(all[2], "selectStem");
        // The name button keeps a fixed width of 160. The long name is elided in the middle,
        // keeping its start and end.
        QCOMPARE(longName->width(), 160);
        QVERIFY(longName->text().contains(QStringLiteral("…")));
        QVERIFY(longName->text().startsWith(QStringLiteral("Strei")));
        QVERIFY(longName->text().endsWith(QStringLiteral("g 7)")));
        // The elided text plus 14 and 6 extra points must still fit within the 160.
        QVERIFY(longName->fontMetrics().horizontalAdvance(longName->text()) + 14 + 6 <= 160);

        QCOMPARE(test::controlsWithoutToolTip(shown.card), QStringList());
        QVERIFY(!test::screenshot(shown.window, QStringLiteral("console-3-stems")).isNull());
    }

    // Choosing a row highlights it and the master-sum button turns ordinary; the button or the
    // removal of the selected stem returns to the master sum.
    void selectionAndMasterSum() {
        // This situation starts in stem mode with two stems (removing one below leaves 1/16) and
        // no selection.
        WindowFixture fixture(Situation::ApplicationStems);
        ConsoleWindow shown(fixture);
        auto* master = shown.find<ActionButton>(QStringLiteral("masterSumButton"));
        QVERIFY(master->isPrimary());
        for (StemRow* row : rows(shown))
            QVERIFY(!inRow<QPushButton>(row, "selectStem")->property("selected").toBool());

        // Processing events lets the console apply the model's update before the rows are checked
        // again.
        QTest::mouseClick(inRow<QPushButton>(rows(shown)[1], "selectStem"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(fixture.model->selectedStemID(), std::optional(stem(fixture, 1).id));
        QVERIFY(inRow<QPushButton>(rows(shown)[1], "selectStem")->property("selected").toBool());
        QVERIFY(!inRow<QPushButton>(rows(shown)[0], "selectStem")->property("selected").toBool());
        QVERIFY(!master->isPrimary());
        QVERIFY(!test::screenshot(shown.window, QStringLiteral("console-stem-selected")).isNull());

        // The master-sum button clears the selection and becomes primary again.
        QTest::mouseClick(master, Qt::LeftButton);
        QCOMPARE(fixture.model->selectedStemID(), std::nullopt);
        QVERIFY(master->isPrimary());

        // Selecting a stem and then removing it also clears the selection, and one row is left.
        QTest::mouseClick(inRow<QPushButton>(rows(shown)[0], "selectStem"), Qt::LeftButton);
        QTest::mouseClick(inRow<QPushButton>(rows(shown)[0], "removeStem"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(fixture.model->session().stems.size(), std::size_t{1});
        QCOMPARE(rows(shown).size(), 1);
        QCOMPARE(fixture.model->selectedStemID(), std::nullopt);
        QVERIFY(master->isPrimary());
        QVERIFY(!inRow<QPushButton>(rows(shown)[0], "selectStem")->property("selected").toBool());
        QCOMPARE(shown.find<QLabel>(QStringLiteral("cardHeading"))->text(),
                 QStringLiteral("STEM-MISCHPULT · 1/16"));
    }

    void panCaptionAndItsClick() {
        WindowFixture fixture(Situation::ApplicationStems);
        ConsoleWindow shown(fixture);
        StemRow* row = rows(shown)[0];
        auto* caption = inRow<QPushButton>(row, "panCaption");
        // Pans below 0.01 show "Mitte", and from 0.01 they show a side and a percentage. The full
        // sides show 100.
        for (const auto& [pan, text] : {std::pair{0.0099, "Mitte"}, std::pair{0.01, "R 1"},
                                        std::pair{-1.0, "L 100"}, std::pair{1.0, "R 100"}}) {
            models::Session session = fixture.model->session();
            session.stems[0].pan = pan;
            fixture.model->setSession(session);
            QCoreApplication::processEvents();
            QCOMPARE(caption->text(), QString::fromLatin1(text));
        }
        // Clicking the caption sets the pan back to exactly 0.
        QTest::mouseClick(caption, Qt::LeftButton);
        QCOMPARE(stem(fixture, 0).pan, 0.0);
        QCOMPARE(caption->text(), QStringLiteral("Mitte"));
    }

    // Entries are clamped before they reach the model, by Return and by leaving the field; each
    // edit clears the stem-sum analysis, and the hint is back.
    void levelEntriesClampAndClearTheAnalysis() {
        // Both ways of committing an entry are checked, each with a fresh fixture.
        for (const Commit commit : {Commit::Return, Commit::FocusLoss}) {
            WindowFixture fixture(Situation::ApplicationStems);
            models::Session analysed = fixture.model->session();
            // Setting a song profile marks the stem sum as analysed, so the hint starts hidden.
            analysed.song = models::Profile{};
            fixture.model->setSession(analysed);
            ConsoleWindow shown(fixture);
            QVERIFY(!shows(shown, "reanalyseHint"));
            auto* field = inRow<QLineEdit>(rows(shown)[0], "levelField");
            // 20 is clamped to the upper limit 12, both in the model and in the field. The edit
            // also drops the song analysis, so the hint returns.
            test::typeInto(field, QStringLiteral("20"), commit, shown.elsewhere);
            QCOMPARE(stem(fixture, 0).level, 12.0);
            QCOMPARE(field->text(), QStringLiteral("12,0"));
            QVERIFY(!fixture.model->session().song);
            QVERIFY(shows(shown, "reanalyseHint"));
            // A typographic minus sign is accepted as negative, and -100 is clamped to the lower
            // limit -60.
            test::typeInto(field, QStringLiteral("−100"), commit, shown.elsewhere);
            QCOMPARE(stem(fixture, 0).level, -60.0);
            QCOMPARE(field->text(), QStringLiteral("-60,0"));
        }
    }

    // Mute and solo toggle on their own: turning mute off leaves solo on, and the second stem is
    // never touched.
    void muteTwiceAndSoloIndependently() {
        WindowFixture fixture(Situation::ApplicationStems);
        ConsoleWindow shown(fixture);
        auto* mute = inRow<QToolButton>(rows(shown)[0], "muteToggle");
        auto* solo = inRow<QToolButton>(rows(shown)[0], "soloToggle");
        QTest::mouseClick(mute, Qt::LeftButton);
        QVERIFY(stem(fixture, 0).mute);
        QVERIFY(mute->property("active").toBool());
        QTest::mouseClick(solo, Qt::LeftButton);
        QVERIFY(stem(fixture, 0).solo);
        QVERIFY(stem(fixture, 0).mute);
        QTest::mouseClick(mute, Qt::LeftButton);
        QVERIFY(!stem(fixture, 0).mute);
        QVERIFY(!mute->property("active").toBool());
        QVERIFY(solo->property("active").toBool());
        QVERIFY(!stem(fixture, 1).mute && !stem(fixture, 1).solo);
    }

    // The model republishes at every step of a drag: the row and its slider stay the same
    // objects, and the drag is one step of the history.
    void levelDragKeepsItsSliderAndIsOneStep() {
        WindowFixture fixture(Situation::ApplicationStems);
        ConsoleWindow shown(fixture);
        StemRow* row = rows(shown)[1];
        auto* slider = inRow<SmoothSlider>(row, "levelSlider")->findChild<QSlider*>();
        // Setting native ticks stands in for a drag. After each step the same row and slider
        // objects must remain, so the console updates rows in place rather than rebuilding them.
        for (const int tick : {6000, 6500, 7000, 7500}) {
            slider->setValue(tick);
            QCoreApplication::processEvents();
            QCOMPARE(rows(shown)[1], row);
            QCOMPARE(inRow<SmoothSlider>(row, "levelSlider")->findChild<QSlider*>(), slider);
        }
        const double dragged = stem(fixture, 1).level;
        // The expected -6 dB is -60 plus three quarters of the 72 dB span, so tick 7500 should sit
        // at three quarters of the native range. The tolerance allows for one-decimal rounding.
        QVERIFY(std::abs(dragged - (-60 + 72 * 0.75)) < 0.051);
        // The clock is advanced before the undo. One undo then restores 0.0, which shows the four
        // slider steps formed a single history step; the field follows with "0,0".
        fixture.advance(1s);
        fixture.model->undo();
        QCoreApplication::processEvents();
        QCOMPARE(stem(fixture, 1).level, 0.0);
        QCOMPARE(rows(shown)[1], row);
        QCOMPARE(inRow<QLineEdit>(row, "levelField")->text(), QStringLiteral("0,0"));
    }
};

KM_REGISTER_VIEW_TEST(StemConsoleTests)
#include "StemConsoleTests.moc"
