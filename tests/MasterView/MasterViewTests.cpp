// The main window's view over real workflow models in the four situations: header, channel
// banner, status bar, error alert, the column's busy state and the tooltips of every control,
// with screenshots of each situation.
#include "ActionButton.h"
#include "CardFrame.h"
#include "EqualizerPanel.h"
#include "FileServices.h"
#include "MasterView.h"
#include "MiddleElidedLabel.h"
#include "Tooltips.h"
#include "ViewTestSupport.h"
#include "Window/AlertBox.h"
#include "Window/CardColumn.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>

#include <mutex>

using namespace kovix::view;
using test::Situation;
using test::WindowFixture;
using namespace std::chrono_literals;

namespace {

const QString kBannerHelp = QString::fromUtf8(tooltip::banner::kChannelBanner);
const QString kMasterSumHelp = QString::fromUtf8(tooltip::banner::kMasterSum);

// Every control of the window by the object name of the widget that carries its tooltip, with
// that tooltip as the window shows it.
const QHash<QString, QString>& expectedTooltips() {
    static const QHash<QString, QString> table{
        {QStringLiteral("undoButton"), QString::fromUtf8(tooltip::transport::kUndo)},
        {QStringLiteral("redoButton"), QString::fromUtf8(tooltip::transport::kRedo)},
        {QStringLiteral("monoCheckbox"), QString::fromUtf8(tooltip::transport::kMonoListening)},
        {QStringLiteral("rolePicker"), QString::fromUtf8(tooltip::transport::kPluginRole)},
        {QStringLiteral("bannerMasterSum"), kMasterSumHelp},
    };
    return table;
}

// The window's view over a fixture's model at the application's window size, shown.
struct ViewWindow {
    MasterView view;

    explicit ViewWindow(WindowFixture& fixture) : view(*fixture.model) {
        view.resize(1040, 880);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
    }

    template <class Widget>
    Widget* find(const char* name) const {
        return view.findChild<Widget*>(QString::fromLatin1(name));
    }
    QString bannerText() const { return find<MiddleElidedLabel>("bannerText")->fullText(); }
    QString bannerSymbol() const {
        return find<QLabel>("bannerSymbol")->property("symbol").toString();
    }
    ActionButton* masterSum() const { return find<ActionButton>("bannerMasterSum"); }
    AlertBox* alert() const { return find<AlertBox>("errorAlert"); }

    // The shown cards' headings and the banner, top to bottom and left to right.
    QStringList columnItems() const {
        auto* column = find<QScrollArea>("cardScroll")->widget();
        std::vector<std::pair<QPoint, QString>> items;
        for (const CardFrame* card : column->findChildren<CardFrame*>())
            if (card->isVisibleTo(column))
                items.emplace_back(card->mapTo(column, QPoint()), card->heading());
        items.emplace_back(find<QWidget>("channelBanner")->mapTo(column, QPoint()), "banner");
        const QLabel* equalizer = find<QLabel>("eqCount");
        items.emplace_back(equalizer->mapTo(column, QPoint()), equalizer->text());
        std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
            return std::pair(a.first.y(), a.first.x()) < std::pair(b.first.y(), b.first.x());
        });
        QStringList texts;
        for (const auto& item : items) texts << item.second;
        return texts;
    }
};

// Holds the work a background job hands to the main thread until the test lets it through.
struct HeldDeliveries {
    std::mutex mutex;
    std::vector<std::function<void()>> held;

    kovix::platform::Executor executor() {
        return [this](std::function<void()> work) {
            const std::lock_guard lock(mutex);
            held.push_back(std::move(work));
        };
    }
    std::size_t count() {
        const std::lock_guard lock(mutex);
        return held.size();
    }
    void release() {
        std::vector<std::function<void()>> work;
        {
            const std::lock_guard lock(mutex);
            work.swap(held);
        }
        for (auto& item : work) item();
    }
};

// The effective tooltip of a widget: its own, else that of the nearest ancestor that has one,
// as Qt shows it; with the object name of the widget that carries it.
std::pair<QString, QString> effectiveTooltip(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget())
        if (!widget->toolTip().isEmpty()) return {widget->objectName(), widget->toolTip()};
    return {};
}

bool isInteractive(const QWidget* widget) {
    if (qobject_cast<const QScrollBar*>(widget)) return false; // the scroll area's own
    return qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

} // namespace

class MasterViewTests final : public QObject {
    Q_OBJECT

private slots:
    void situations_data() {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("masterSumShown");
        QTest::addColumn<QString>("screenshot");
        QTest::addColumn<QStringList>("headings"); // "banner" marks the channel banner
        const QString processing = QStringLiteral("05  KLANG & DYNAMIK · ");
        const QString eq = QStringLiteral("04  FREQUENZEN · 6/16 PUNKTE");
        QTest::newRow("application stereo")
            << Situation::ApplicationStereo << "LINUX · MASTERING"
            << "Jetzt bearbeiten: Master-Summe"
            << "sum" << false << "window-application-stereo"
            << QStringList{"01  DEIN SONG",
                           "02  REFERENZ · OPTIONAL",
                           "03  MASTERING-VORSCHLAG",
                           "banner",
                           eq,
                           processing + "Master-Summe",
                           "06  MASTER-SUMME · STEREO · TRUE PEAK · EXPORT",
                           "07  PRESETS & EXPORT"};
        QTest::newRow("application stems")
            << Situation::ApplicationStems << "LINUX · MASTERING"
            << "Jetzt bearbeiten: Master-Summe"
            << "sum" << true << "window-application-stems"
            << QStringList{"STEM-MISCHPULT · 2/16",
                           "01  STEM-SUMME",
                           "02  REFERENZ · OPTIONAL",
                           "03  MASTERING-VORSCHLAG",
                           "banner",
                           eq,
                           processing + "Master-Summe",
                           "06  MASTER-SUMME · STEREO · TRUE PEAK · EXPORT",
                           "07  PRESETS & EXPORT"};
        QTest::newRow("plug-in Master")
            << Situation::PluginMaster << "LV2 · PLUG-IN"
            << "Jetzt bearbeiten: Master-Summe"
            << "sum" << false << "window-plugin-master"
            << QStringList{"01  SIGNAL AUS DER DAW",
                           "02  REFERENZ · OPTIONAL",
                           "03  MASTERING-VORSCHLAG",
                           "banner",
                           eq,
                           processing + "Master-Summe",
                           "06  MASTER-SUMME · STEREO · TRUE PEAK",
                           "07  PRESETS · DIE DAW SPEICHERT DEN ARBEITSSTAND"};
        QTest::newRow("plug-in Stem")
            << Situation::PluginStem << "LV2 · PLUG-IN"
            << "Jetzt bearbeiten: Stem / Einzelspur"
            << "waveform" << false << "window-plugin-stem"
            << QStringList{"01  SIGNAL AUS DER DAW",
                           "02  REFERENZ · OPTIONAL",
                           "03  KLANG-VORSCHLAG FÜR DIESE SPUR",
                           "banner",
                           eq,
                           processing + "Stem / Einzelspur",
                           "07  PRESETS · DIE DAW SPEICHERT DEN ARBEITSSTAND"};
    }
    // Header, banner and the tooltip of every enabled control, per situation.
    void situations() {
        QFETCH(Situation, situation);
        QFETCH(QString, badge);
        QFETCH(QString, banner);
        QFETCH(QString, symbol);
        QFETCH(bool, masterSumShown);
        QFETCH(QString, screenshot);
        QFETCH(QStringList, headings);
        WindowFixture fixture(situation);
        ViewWindow window(fixture);
        QCOMPARE(window.columnItems(), headings);

        QCOMPARE(window.find<QLabel>("windowTitle")->text(),
                 QStringLiteral("K.O.V.I.X. MASTERING"));
        QCOMPARE(window.find<QLabel>("windowSubtitle")->text(),
                 QStringLiteral("REFERENZ · KLANG · DYNAMIK"));
        QCOMPARE(window.find<QLabel>("badge")->text(), badge);
        QCOMPARE(window.bannerText(), banner);
        QCOMPARE(window.bannerSymbol(), symbol);
        QCOMPARE(window.find<QLabel>("bannerText")->toolTip(), kBannerHelp);
        QCOMPARE(window.masterSum()->isVisible(), masterSumShown);
        if (masterSumShown) QVERIFY(window.masterSum()->isPrimary());
        QCOMPARE(window.find<QLabel>("versionLabel")->text(), QStringLiteral("v3.3"));
        QVERIFY(!window.find<QProgressBar>("jobProgress")->isVisible());

        // The tooltip walk: every enabled control the window shows has a tooltip; the shell's
        // and the bar's controls have exactly their own text.
        int checked = 0;
        for (const QWidget* widget : window.view.findChildren<QWidget*>()) {
            if (!isInteractive(widget) || !widget->isVisible() || !widget->isEnabled()) continue;
            const auto [carrier, tip] = effectiveTooltip(widget);
            QVERIFY2(!tip.isEmpty(),
                     qPrintable(QStringLiteral("no tooltip on ") + widget->objectName() + " (" +
                                widget->metaObject()->className() + ")"));
            if (!expectedTooltips().contains(carrier)) continue;
            QCOMPARE(tip, expectedTooltips().value(carrier));
            ++checked;
        }
        QVERIFY(checked >= (masterSumShown ? 2 : 1));

        test::screenshot(window.view, screenshot);
        auto* scroll = window.find<QScrollArea>("cardScroll");
        test::screenshot(*scroll->widget(), QStringLiteral("column-") + screenshot.mid(7));
    }

    // In stem mode the banner follows the selection; its button selects the sum again, and the
    // button leaves with stem mode.
    void bannerFollowsTheStemSelection() {
        WindowFixture fixture(Situation::ApplicationStems);
        ViewWindow window(fixture);
        const auto drums = fixture.model->session().stems.at(0).id;
        const auto panel = [&] { return window.find<EqualizerPanel>("equalizerPanel"); };
        QPointer<EqualizerPanel> sumPanel = panel();
        sumPanel->select(3);
        QCOMPARE(sumPanel->selected(), 3);

        fixture.model->setSelectedStemID(drums);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!sumPanel); // the sum's panel is gone with its view state
        QVERIFY(panel());
        QCOMPARE(panel()->selected(), 0);
        QVERIFY(panel()->isVisible());
        QCOMPARE(window.bannerText(), QStringLiteral("Jetzt bearbeiten: Drums"));
        QCOMPARE(window.bannerSymbol(), QStringLiteral("waveform"));
        QVERIFY(!window.masterSum()->isPrimary());
        test::screenshot(window.view, QStringLiteral("window-stem-selected"));

        QTest::mouseClick(window.masterSum(), Qt::LeftButton);
        QVERIFY(!fixture.model->selectedStemID());
        QCOMPARE(window.bannerText(), QStringLiteral("Jetzt bearbeiten: Master-Summe"));
        QCOMPARE(window.bannerSymbol(), QStringLiteral("sum"));
        QVERIFY(window.masterSum()->isPrimary());

        kovix::models::Session stereo = fixture.model->session();
        stereo.mode = kovix::models::Mode::stereo;
        fixture.model->setSession(stereo);
        QCoreApplication::processEvents();
        QVERIFY(!window.masterSum()->isVisible());
    }

    // A long stem name is shortened in the middle: both ends stay readable.
    void longStemNameIsElidedInTheMiddle() {
        WindowFixture fixture(Situation::ApplicationStems);
        kovix::models::Session session = fixture.model->session();
        session.stems[0].name = "Anfang" + std::string(180, 'x') + "Ende";
        fixture.model->setSession(session);
        ViewWindow window(fixture);
        fixture.model->setSelectedStemID(session.stems[0].id);
        QCoreApplication::processEvents();
        const QString shown = window.find<QLabel>("bannerText")->text();
        QVERIFY2(shown.startsWith(QStringLiteral("Jetzt bearbeiten: Anfang")), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("xEnde")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("…")));
    }

    // The dot is orange while the host's signal is analysed, `accent` otherwise.
    void statusDotShowsTheLiveAnalysis() {
        WindowFixture fixture(Situation::PluginMaster);
        ViewWindow window(fixture);
        auto* dot = window.find<QWidget>("statusDot");
        const auto centre = [&] { return dot->grab().toImage().pixelColor(3, 3); };
        QVERIFY(test::sameColour(centre(), QColor::fromRgbF(0.30f, 0.81f, 0.73f)));

        fixture.model->liveAnalysis();
        QVERIFY(fixture.model->analyzing());
        QCoreApplication::processEvents();
        QVERIFY(test::sameColour(centre(), QColor(255, 159, 10)));
        test::screenshot(*window.find<QWidget>("statusBar"), QStringLiteral("status-analysing"));

        fixture.model->liveAnalysis();
        QCoreApplication::processEvents();
        QVERIFY(test::sameColour(centre(), QColor::fromRgbF(0.30f, 0.81f, 0.73f)));
    }

    // A status longer than two lines shows two, the second ending in "…"; a short one shows one.
    void longStatusIsCutAfterTwoLines() {
        WindowFixture fixture(Situation::ApplicationStems);
        kovix::models::Session session = fixture.model->session();
        QString name;
        for (int word = 0; word < 20; ++word) name += QStringLiteral("WUMMWUMMWU ");
        session.stems[0].name = name.trimmed().left(200).toStdString();
        fixture.model->setSession(session);
        ViewWindow window(fixture);
        auto* text = window.find<QWidget>("statusText");
        const int line = text->fontMetrics().lineSpacing();
        QCOMPARE(text->height(), line); // the opening status fits one line

        fixture.model->setSelectedStemID(session.stems[0].id);
        fixture.model->reset();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // At this width the whole status would need more than two lines.
        const QRect whole = text->fontMetrics().boundingRect(
            QRect(0, 0, text->width(), 100 * line), Qt::TextWordWrap, fixture.model->status());
        QVERIFY(whole.height() > 2 * line);
        QCOMPARE(text->height(), 2 * line);
        // Nothing is drawn below the second line, and both lines carry text.
        const QImage image = text->grab().toImage();
        const auto inkInRows = [&](int top, int bottom) {
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).lightness() > 90) return true;
            return false;
        };
        QVERIFY(inkInRows(0, line));
        QVERIFY(inkInRows(line, 2 * line));
        test::screenshot(*window.find<QWidget>("statusBar"), QStringLiteral("status-long"));
    }

    // One "Hinweis" with one OK; a second error replaces the text in place; OK, Escape and the
    // model clearing the error each close it, leaving no error.
    void alert_data() {
        QTest::addColumn<QString>("closing");
        QTest::newRow("OK") << "OK";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("window manager") << "close";
        QTest::newRow("model") << "model";
    }
    void alert() {
        QFETCH(QString, closing);
        WindowFixture fixture(Situation::ApplicationStereo);
        ViewWindow window(fixture);
        AlertBox* box = window.alert();
        QVERIFY(!box->isVisible());

        fixture.model->suggest(); // no song yet
        QCoreApplication::processEvents();
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("Hinweis"));
        QCOMPARE(box->message(), QStringLiteral("Bitte zuerst deinen Song analysieren."));
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        // The heading once, the text, one "OK" without a symbol.
        QStringList texts;
        for (const QLabel* label : box->findChildren<QLabel*>()) texts << label->text();
        QCOMPARE(texts.count(QStringLiteral("Hinweis")), 1);
        const QList<QAbstractButton*> buttons = box->findChildren<QAbstractButton*>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.at(0)->text(), QStringLiteral("OK"));
        QVERIFY(buttons.at(0)->icon().isNull());

        // A song without a loudness measurement under the LUFS target: another error, long
        // enough to wrap; the box stays at a readable width.
        kovix::models::Session session = fixture.model->session();
        session.song = kovix::models::Profile{"Song", -14, -1, -3, -6, 13, 60};
        session.loudnessMode = kovix::models::LoudnessMode::lufs;
        fixture.model->setSession(session);
        fixture.model->suggest();
        QCoreApplication::processEvents();
        QVERIFY(box->isVisible());
        QCOMPARE(box->message(),
                 QStringLiteral("Bitte den Song einmal neu laden oder in der DAW neu analysieren, "
                                "damit auch LUFS gemessen wird."));
        QCOMPARE(window.view.findChildren<AlertBox*>().size(), 1);
        QVERIFY(box->width() >= AlertBox::kMessageWidth);
        const QLabel* message = box->findChild<QLabel*>(QStringLiteral("alertMessage"));
        QVERIFY(message->height() <= 3 * message->fontMetrics().lineSpacing());
        test::screenshot(*box, QStringLiteral("alert-") + closing.toLower().replace(u' ', u'-'));

        if (closing == "OK")
            QTest::mouseClick(box->okButton(), Qt::LeftButton);
        else if (closing == "Escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (closing == "close")
            box->close();
        else
            fixture.model->clearError();
        QCoreApplication::processEvents();
        QVERIFY(!box->isVisible());
        QVERIFY(!fixture.model->error());
    }

    // While a job runs every control of the column is disabled, and so are both history buttons
    // (Ctrl+Z does nothing); the status bar shows the job's progress. All returns when the job
    // ends.
    void busyDisablesTheColumn() {
        auto loop = std::make_shared<kovix::workflow::ManualMainLoop>();
        HeldDeliveries deliveries;
        kovix::workflow::FileServices files;
        files.deliver = deliveries.executor();
        kovix::workflow::MasterModel model(loop, nullptr, files);
        MasterView view(model);
        view.resize(1040, 880);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto* undo = view.findChild<ActionButton*>(QStringLiteral("undoButton"));
        auto* redo = view.findChild<ActionButton*>(QStringLiteral("redoButton"));
        auto* progress = view.findChild<QProgressBar*>(QStringLiteral("jobProgress"));
        const auto columnControls = [&] {
            QList<QWidget*> controls;
            for (QWidget* widget : view.column().findChildren<QWidget*>())
                if (isInteractive(widget) && widget->isVisibleTo(&view.column()))
                    controls << widget;
            return controls;
        };
        QVERIFY(columnControls().size() > 20);

        kovix::models::Settings settings = model.editSettings();
        settings.input = 3;
        model.setEditSettings(settings);
        model.changed();
        loop->advance(1s);
        QCoreApplication::processEvents();
        QVERIFY(undo->isEnabled());

        QTemporaryDir folder;
        model.openProjectURL(folder.filePath(QStringLiteral("Fehlt.koviproject")).toStdString());
        QVERIFY(model.busy());
        QCoreApplication::processEvents();
        for (QWidget* control : columnControls())
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->value(), qRound(model.progress() * 1000));
        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(model.editSettings().input, 3.0f);
        test::screenshot(view, QStringLiteral("window-busy"));

        QTRY_VERIFY(deliveries.count() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                deliveries.release();
                return !model.busy();
            }(),
            10000);
        QCoreApplication::processEvents();
        QVERIFY(!progress->isVisible());
        QVERIFY(undo->isEnabled());
        QVERIFY(view.column().isEnabled());
        // The missing package fails the job: its message comes up in the alert.
        QVERIFY(model.error().has_value());
        QCOMPARE(model.status(), QStringLiteral("Vorgang konnte nicht abgeschlossen werden."));
    }

    // The view asks for 940 × 720 and keeps its content at the top left in a larger window.
    void minimumSizeAndStretch() {
        WindowFixture fixture(Situation::ApplicationStereo);
        ViewWindow window(fixture);
        QCOMPARE(window.view.minimumSize(), QSize(940, 720));
        window.view.resize(1600, 1200);
        QCoreApplication::processEvents();
        auto* banner = window.find<QWidget>("channelBanner");
        QCOMPARE(banner->mapTo(&window.view, QPoint(0, 0)).x(), 24 + 4 - 4); // column margin
        QCOMPARE(banner->width(), window.find<QScrollArea>("cardScroll")->viewport()->width() - 48);
        QVERIFY(window.find<QWidget>("windowHeader")->y() == 0);
    }
};

KM_REGISTER_VIEW_TEST(MasterViewTests)
#include "MasterViewTests.moc"
