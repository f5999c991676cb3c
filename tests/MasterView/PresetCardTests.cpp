// Card 07 over real workflow models: heading, note and WAV button per situation, the picker's
// entries, and the name field, which writes the model on every edit.
#include "ActionButton.h"
#include "CardTestSupport.h"
#include "Cards/PresetCard.h"
#include "Tooltips.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace kovix::view;
namespace models = kovix::models;
using test::Situation;
using test::WindowFixture;

namespace {

using PresetWindow = test::CardWindow<PresetCard>;

} // namespace

class PresetCardTests final : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test function. Every German text and every decimal comma or group
    // separator expected below depends on this locale.
    void initTestCase() { test::useGermanLocale(); }

    // There is one row per situation. An empty screenshot name means that row takes no image,
    // which the final step of the test checks.
    void rowsFollowTheSituation_data() {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("application stereo") << Situation::ApplicationStereo << "card07-application";
        QTest::newRow("application stems") << Situation::ApplicationStems << QString();
        QTest::newRow("plug-in Master") << Situation::PluginMaster << "card07-plugin";
        QTest::newRow("plug-in Stem") << Situation::PluginStem << QString();
    }
    void rowsFollowTheSituation() {
        QFETCH(Situation, situation);
        QFETCH(QString, screenshot);
        WindowFixture fixture(situation);
        PresetWindow shown(fixture);
        // The heading, the note and the presence of the WAV button all switch on this one flag,
        // which joins both plug-in situations.
        const bool plugin =
            situation == Situation::PluginMaster || situation == Situation::PluginStem;

        QCOMPARE(shown.find<QLabel>(QStringLiteral("cardHeading"))->text(),
                 plugin ? QStringLiteral("07  PRESETS · DIE DAW SPEICHERT DEN ARBEITSSTAND")
                        : QStringLiteral("07  PRESETS & EXPORT"));
        QCOMPARE(shown.find<QLabel>(QStringLiteral("presetNote"))->text(),
                 plugin ? QStringLiteral("Presets: wiederverwendbare Klang-Einstellungen. Die DAW "
                                         "speichert die ganze Plugin-Instanz einschließlich "
                                         "Betriebsart mit dem Projekt. Keine Audiodateien im "
                                         "Preset.")
                        : QStringLiteral("Presets enthalten Einstellungen sowie Song- und "
                                         "Referenzprofil; keine Audiodateien."));
        // find yields null when the card has no child of that name. So the WAV export button must
        // be missing on plug-in cards and present on application cards, and its look is checked
        // only where it exists.
        auto* wav = shown.find<ActionButton>(QStringLiteral("exportWavButton"));
        QCOMPARE(wav != nullptr, !plugin);
        if (wav) {
            QVERIFY(wav->isPrimary());
            QCOMPARE(wav->symbol(), QStringLiteral("waveform"));
            QCOMPARE(wav->toolTip(), QString::fromUtf8(tooltip::buttons::kWavExport));
        }
        // These are the four preset buttons every situation must show, in one table. Of the four,
        // only the save button is primary.
        const struct {
            const char* name;
            const char* title;
            const char* symbol;
            bool primary;
        } buttons[] = {
            {"loadPresetButton", "Laden", "folder", false},
            {"importPresetButton", "Importieren", "square.and.arrow.down", false},
            {"savePresetButton", "Speichern", "square.and.arrow.down.fill", true},
            {"exportPresetButton", "Exportieren", "square.and.arrow.up", false},
        };
        for (const auto& expected : buttons) {
            auto* button = shown.find<ActionButton>(QString::fromLatin1(expected.name));
            // QVERIFY2 ends the row with the object name as its message before a null button could
            // be dereferenced in the checks that follow.
            QVERIFY2(button, expected.name);
            QCOMPARE(button->title(), QString::fromUtf8(expected.title));
            QCOMPARE(button->symbol(), QString::fromLatin1(expected.symbol));
            QCOMPARE(button->isPrimary(), expected.primary);
            // Each tooltip must equal buttonHelp built from the button's own title with the second
            // argument false, so a title change moves its tooltip with it.
            QCOMPARE(button->toolTip(), buttonHelp(QString::fromUtf8(expected.title), false));
        }
        // An empty library: only the prompt, and nothing to load.
        auto* picker = shown.find<QComboBox>(QStringLiteral("presetPicker"));
        // A count of one means the picker holds only its prompt. With the prompt current there is
        // nothing to load, so the load button is expected disabled.
        QCOMPARE(picker->count(), 1);
        QCOMPARE(picker->currentText(), QStringLiteral("Preset auswählen …"));
        QCOMPARE(picker->toolTip(), QString::fromUtf8(tooltip::presets::kPresetPicker));
        QVERIFY(!shown.find<ActionButton>(QStringLiteral("loadPresetButton"))->isEnabled());
        auto* name = shown.find<QLineEdit>(QStringLiteral("presetName"));
        // A fresh fixture's field shows this name and this placeholder.
        QCOMPARE(name->text(), QStringLiteral("Mein Master"));
        QCOMPARE(name->placeholderText(), QStringLiteral("Preset-Name"));
        QCOMPARE(name->toolTip(), QString::fromUtf8(tooltip::presets::kPresetName));
        // The helper lists controls on the card that lack a tooltip. An empty list means every
        // control has one.
        QCOMPARE(test::controlsWithoutToolTip(shown.card), QStringList());
        // Only rows that name a screenshot take one, and the image they get back must not be null.
        if (!screenshot.isEmpty()) QVERIFY(!test::screenshot(shown.window, screenshot).isNull());
    }

    // Each keystroke reaches the model while the field keeps its focus; a name the model sets
    // is shown once the field is left.
    void nameFieldWritesOnEveryEdit() {
        // The application stereo situation is enough here. Only the name field and the model's
        // presetName are involved.
        WindowFixture fixture(Situation::ApplicationStereo);
        PresetWindow shown(fixture);
        auto* name = shown.find<QLineEdit>(QStringLiteral("presetName"));
        // The click gives the field focus. selectAll then makes the typed text replace the
        // starting name instead of being appended to it.
        QTest::mouseClick(name, Qt::LeftButton);
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Warm"));
        // The field keeps its focus at this point, so the model's "Warm" proves it is written on
        // each edit, not only when editing ends.
        QVERIFY(name->hasFocus());
        QCOMPARE(fixture.model->presetName(), QStringLiteral("Warm"));
        // Backspace counts as an edit too: the model follows to "War" at once, still without
        // leaving the field.
        QTest::keyClick(name, Qt::Key_Backspace);
        QCOMPARE(fixture.model->presetName(), QStringLiteral("War"));

        // Focus moves away first. With the field left, a name the model sets must show in it once
        // processEvents has delivered the pending updates.
        shown.elsewhere->setFocus();
        fixture.model->setPresetName(QStringLiteral("Hell"));
        QCoreApplication::processEvents();
        QCOMPARE(name->text(), QStringLiteral("Hell"));
    }

    // A name typed and saved without leaving the field becomes the chosen entry, listed without
    // its extension; choosing loads nothing; "Laden" loads and fills the name.
    void saveChooseAndLoad() {
        // FileWindowFixture replaces the situation fixture here. Saving, listing and loading
        // presets, and its model's session, all go through it.
        test::FileWindowFixture fixture;
        PresetWindow shown(fixture);
        auto* picker = shown.find<QComboBox>(QStringLiteral("presetPicker"));
        auto* load = shown.find<ActionButton>(QStringLiteral("loadPresetButton"));
        auto* name = shown.find<QLineEdit>(QStringLiteral("presetName"));

        QTest::mouseClick(name, Qt::LeftButton);
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Warm"));
        // Save is clicked while the name field still holds focus. The preset must still be stored
        // under the typed "Warm", since every keystroke has already reached the model.
        QTest::mouseClick(shown.find<ActionButton>(QStringLiteral("savePresetButton")),
                          Qt::LeftButton);
        QCoreApplication::processEvents();
        // The picker now holds the prompt plus one entry. The entry's text drops the extension,
        // while its item data keeps a path ending in "Warm.kovimaster".
        QCOMPARE(picker->count(), 2);
        QCOMPARE(picker->itemText(0), QStringLiteral("Preset auswählen …"));
        QCOMPARE(picker->itemText(1), QStringLiteral("Warm"));
        QCOMPARE(picker->currentText(), QStringLiteral("Warm"));
        QVERIFY(picker->itemData(1).toString().endsWith(QStringLiteral("Warm.kovimaster")));
        // With a real entry current, loading becomes possible.
        QVERIFY(load->isEnabled());

        // Back to the prompt: nothing chosen, nothing to load.
        picker->setFocus();
        // Key_Up moves from the entry at index 1 back to the prompt at index 0. The model's
        // selection becomes an empty string and load is disabled again.
        QTest::keyClick(picker, Qt::Key_Up);
        QCOMPARE(fixture.model->selectedPreset(), QString());
        QVERIFY(!load->isEnabled());

        // Choosing the preset only chooses it.
        models::Session louder = fixture.model->session();
        // Input is moved to 4 after the save, so a later load shows up as the value going back to
        // the stored 0.
        louder.settings.input = 4;
        fixture.model->setSession(louder);
        // Focus leaves the field before the model renames the preset to "Anders". The field can
        // then show it, and the load below must replace it.
        shown.elsewhere->setFocus();
        fixture.model->setPresetName(QStringLiteral("Anders"));
        QCoreApplication::processEvents();
        picker->setFocus();
        // Key_Down selects the entry again. The model records its path as the selection, but input
        // stays 4, so choosing alone loads nothing.
        QTest::keyClick(picker, Qt::Key_Down);
        QCOMPARE(fixture.model->selectedPreset(), picker->itemData(1).toString());
        QCOMPARE(fixture.model->session().settings.input, 4.0f);
        QVERIFY(load->isEnabled());

        // Loading applies the saved preset: input returns to 0.0 and the name field shows "Warm"
        // instead of "Anders".
        QTest::mouseClick(load, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(fixture.model->session().settings.input, 0.0f);
        QCOMPARE(name->text(), QStringLiteral("Warm"));
        QVERIFY(!test::screenshot(shown.window, QStringLiteral("card07-preset-chosen")).isNull());
    }
};

KM_REGISTER_VIEW_TEST(PresetCardTests)
#include "PresetCardTests.moc"
