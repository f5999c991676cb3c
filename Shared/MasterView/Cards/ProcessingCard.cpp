/*
 * Builds card 05: eight value rows for the edited settings, two time rows for attack and release,
 * the live meters with reset buttons, the listening row and the notes under it. Every slider and
 * number field reads the model through a small getter and writes through one shared write lambda
 * per row. That lambda clamps, stores the edited settings or dynamics, runs changed() and
 * refreshes. refresh() redraws all registered sliders and fields and switches what applies only to
 * the master sum (peak ceiling, limiter note, footnote) against what applies to a stem. In the
 * plugin the loudness check box and playback clock are never built, so those pointers stay null.
 */
#include "ProcessingCard.h"

#include "ActionButton.h"
#include "CardFrame.h"
#include "CardParts.h"
#include "LiveMeters.h"
#include "MasterModel.h"
#include "NumberField.h"
#include "PlaybackClock.h"
#include "RefreshBridge.h"
#include "SmoothSlider.h"
#include "Tooltips.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace kovix::view {
namespace {

// This is the width of every row's title label, so sliders in both columns start on one line.
constexpr int kTitleWidth = 108;

// Tooltips are picked by the exact row title used in valueBlock(). A title that matches none, such
// as "Bearbeitung", gets the mix help, so renaming a row also means changing it here.
QString controlHelp(const QString& title) {
    if (title == QStringLiteral("Eingang")) return QString::fromUtf8(tooltip::sound::kInput);
    if (title == QStringLiteral("Bass · 200 Hz")) return QString::fromUtf8(tooltip::sound::kLow);
    if (title == QStringLiteral("Höhen · 4 kHz")) return QString::fromUtf8(tooltip::sound::kHigh);
    if (title == QStringLiteral("Ausgang")) return QString::fromUtf8(tooltip::sound::kMakeup);
    if (title == QStringLiteral("Schwelle")) return QString::fromUtf8(tooltip::sound::kThreshold);
    if (title == QStringLiteral("Verhältnis")) return QString::fromUtf8(tooltip::sound::kRatio);
    if (title == QStringLiteral("Peak-Grenze²")) return QString::fromUtf8(tooltip::sound::kCeiling);
    return QString::fromUtf8(tooltip::sound::kMix);
}

// The larger of the value and the lower bound, then the smaller of that and the upper bound:
// not-a-number gives the lower bound.
double clampedInto(double value, double lower, double upper) {
    const double raised = value >= lower ? value : lower;
    return raised < upper ? raised : upper;
}

// A number field of the card: one fraction digit, 58 wide.
void shapeField(NumberField& field, const QString& help) {
    field.setFixedWidth(58);
    field.setToolTip(help);
}

QLabel* unitLabel(const QString& unit) {
    // The empty object name leaves the unit label unnamed. Its width of 30 keeps the fields of
    // stacked rows aligned.
    QLabel* label = captionText(unit, QString());
    label->setWordWrap(false);
    label->setFixedWidth(30);
    return label;
}

} // namespace

// The frame's heading is set by refresh(), because it names what is being edited and that changes
// with the model.
ProcessingCard::ProcessingCard(workflow::MasterModel& model, QWidget* parent)
    : QWidget(parent), model_(model), frame_(new CardFrame(QString())) {
    rowLayout(this, 0)->addWidget(frame_);
    auto* content = new QWidget;
    QVBoxLayout* column = columnLayout(content, 12);
    column->addWidget(valueBlock());
    column->addSpacing(8);
    column->addWidget(divider());
    column->addSpacing(8);
    column->addWidget(timeBlock());
    column->addSpacing(8);
    column->addWidget(divider());
    column->addSpacing(8);
    column->addWidget(meterRow());
    column->addSpacing(5);
    column->addWidget(listeningRow());
    listeningNote_ = captionText(QString(), QStringLiteral("listeningNote"), accent());
    column->addWidget(listeningNote_);
    stemNote_ = captionText(QString(), QStringLiteral("stemNote"), accent());
    column->addWidget(stemNote_);
    footnote_ = captionText(QStringLiteral("² Maximale Spitze: dBTP bei aktiviertem True Peak, "
                                           "sonst dBFS. Zahlenfeld z. B. auf −0,1 stellen; kein "
                                           "LUFS-Ziel."),
                            QStringLiteral("ceilingFootnote"));
    column->addWidget(footnote_);
    limiterNote_ = captionText(QString(), QStringLiteral("limiterNote"));
    limiterNote_->setContentsMargins(0, 8, 0, 0);
    column->addWidget(limiterNote_);
    frame_->setContent(content);

    // The bridge and first refresh() follow the whole build, because refresh() uses meters_,
    // ceilingRow_, ceilingNote_ and the note labels without null checks.
    auto* bridge = new RefreshBridge(this, [this] { refresh(); });
    bridge->watchAllSignals(model_);
    refresh();
}

// key points at one float of models::Settings, so one builder serves all eight value rows. lower
// and upper bound both the slider and every write.
QWidget* ProcessingCard::valueRow(const QString& title, float models::Settings::*key, float lower,
                                  float upper, const QString& unit) {
    const QString help = controlHelp(title);
    // The slider and the number field share this write, so both clamp alike. Typing 30 into
    // "Eingang" stores 24, and a not-a-number entry stores the lower bound, -24.
    const auto write = [this, key, lower, upper](double value) {
        models::Settings settings = model_.editSettings();
        // The clamp runs in double and only the result is narrowed to float.
        settings.*key = static_cast<float>(clampedInto(value, lower, upper));
        model_.setEditSettings(settings);
        model_.changed();
        refresh();
    };
    auto* rowWidget = new QWidget;
    rowWidget->setObjectName(title);
    QHBoxLayout* row = rowLayout(rowWidget, 10);
    row->addWidget(fixedLabel(title, kTitleWidth));
    // The float binding reads the stored float and passes each slider value on to the shared write
    // as a double.
    auto* slider = new SmoothSlider(
        SmoothSlider::FloatBinding{[this, key] { return model_.editSettings().*key; },
                                   [write](float value) { write(value); }},
        lower, upper, help);
    slider->setObjectName(title + QStringLiteral(" slider"));
    slider->setTitle(title);
    row->addWidget(slider, 1);
    // The field shows one fraction digit and reads the same member widened to double.
    auto* field = new NumberField(
        title, 1, {[this, key] { return double(model_.editSettings().*key); }, write});
    field->setObjectName(title + QStringLiteral(" field"));
    shapeField(*field, help);
    row->addWidget(field);
    row->addWidget(unitLabel(unit));
    // Every row registers its slider and field here: eight value rows and two time rows give ten
    // of each for refresh() to redraw.
    sliders_.push_back(slider);
    fields_.push_back(field);
    return rowWidget;
}

QWidget* ProcessingCard::timeRow(const QString& title, double models::DynamicsSettings::*key,
                                 double lower, double upper, const QString& help) {
    // Non-finite values are dropped before clamping, so an infinite entry leaves the time
    // unchanged instead of writing a bound.
    const auto write = [this, key, lower, upper](double value) {
        if (!std::isfinite(value)) return;
        models::DynamicsSettings dynamics = model_.editDynamics();
        dynamics.*key = clampedInto(value, lower, upper);
        model_.setEditDynamics(dynamics);
        model_.changed();
        refresh();
    };
    auto* rowWidget = new QWidget;
    rowWidget->setObjectName(title);
    rowWidget->setToolTip(help);
    QHBoxLayout* row = rowLayout(rowWidget, 10);
    row->addWidget(fixedLabel(title, kTitleWidth));
    // The slider moves on the logarithm of the time, so short times get room.
    auto* slider = new SmoothSlider({[this, key] { return std::log10(model_.editDynamics().*key); },
                                     [write](double exponent) { write(std::pow(10.0, exponent)); }},
                                    std::log10(lower), std::log10(upper), 0, help);
    slider->setObjectName(title + QStringLiteral(" slider"));
    slider->setTitle(title);
    row->addWidget(slider, 1);
    // The field works in plain milliseconds. Only the slider uses the logarithm.
    auto* field =
        new NumberField(title, 1, {[this, key] { return model_.editDynamics().*key; }, write});
    field->setObjectName(title + QStringLiteral(" field"));
    shapeField(*field, help);
    row->addWidget(field);
    QLabel* unit = unitLabel(QStringLiteral("ms"));
    unit->setToolTip(QString::fromUtf8(tooltip::sound::kMilliseconds));
    row->addWidget(unit);
    sliders_.push_back(slider);
    fields_.push_back(field);
    return rowWidget;
}

QWidget* ProcessingCard::valueBlock() {
    auto* block = new QWidget;
    QHBoxLayout* columns = rowLayout(block, 28);
    auto* left = new QWidget;
    QVBoxLayout* leftRows = columnLayout(left, 14);
    leftRows->addWidget(valueRow(QStringLiteral("Eingang"), &models::Settings::input, -24, 24,
                                 QStringLiteral("dB")));
    leftRows->addWidget(valueRow(QStringLiteral("Bass · 200 Hz"), &models::Settings::low, -9, 9,
                                 QStringLiteral("dB")));
    leftRows->addWidget(valueRow(QStringLiteral("Höhen · 4 kHz"), &models::Settings::high, -9, 9,
                                 QStringLiteral("dB")));
    leftRows->addWidget(valueRow(QStringLiteral("Ausgang"), &models::Settings::makeup, -24, 24,
                                 QStringLiteral("dB")));
    leftRows->addStretch(1);
    auto* right = new QWidget;
    QVBoxLayout* rightRows = columnLayout(right, 14);
    rightRows->addWidget(valueRow(QStringLiteral("Schwelle"), &models::Settings::threshold, -48, 0,
                                  QStringLiteral("dB")));
    rightRows->addWidget(valueRow(QStringLiteral("Verhältnis"), &models::Settings::ratio, 1, 6,
                                  QStringLiteral(":1")));
    // The ceiling row is kept in a member so refresh() can hide it while a stem is edited.
    // ceilingNote_ takes its place then, and its minimum height keeps the column from jumping.
    ceilingRow_ = valueRow(QStringLiteral("Peak-Grenze²"), &models::Settings::ceiling, -12, 0,
                           QStringLiteral("dBFS"));
    rightRows->addWidget(ceilingRow_);
    ceilingNote_ = captionText(QStringLiteral("Spitzenbegrenzung: auf der Master-Summe"),
                               QStringLiteral("ceilingNote"));
    ceilingNote_->setMinimumHeight(24);
    ceilingNote_->setToolTip(QString::fromUtf8(tooltip::sound::kStemCeiling));
    rightRows->addWidget(ceilingNote_);
    // Mix is stored in percent, 0 to 100, like the other settings without conversion.
    rightRows->addWidget(valueRow(QStringLiteral("Bearbeitung"), &models::Settings::mix, 0, 100,
                                  QStringLiteral("%")));
    rightRows->addStretch(1);
    columns->addWidget(left, 1, Qt::AlignTop);
    columns->addWidget(right, 1, Qt::AlignTop);
    return block;
}

// Attack runs from 0.1 to 200 ms and release from 10 to 2000 ms. Each row sits above a small
// caption naming the English term.
QWidget* ProcessingCard::timeBlock() {
    auto* block = new QWidget;
    QHBoxLayout* columns = rowLayout(block, 28);
    const auto timeColumn = [this](QWidget* row, const QString& caption, const QString& name) {
        auto* column = new QWidget;
        QVBoxLayout* layout = columnLayout(column, 5);
        layout->addWidget(row);
        layout->addWidget(smallCaptionText(caption, name));
        return column;
    };
    columns->addWidget(
        timeColumn(timeRow(QStringLiteral("Reaktionszeit"), &models::DynamicsSettings::attack, 0.1,
                           200, QString::fromUtf8(tooltip::sound::kAttack)),
                   QStringLiteral("Attack · wie schnell die Bremse greift"),
                   QStringLiteral("attackCaption")),
        1, Qt::AlignTop);
    columns->addWidget(
        timeColumn(timeRow(QStringLiteral("Erholungszeit"), &models::DynamicsSettings::release, 10,
                           2000, QString::fromUtf8(tooltip::sound::kRelease)),
                   QStringLiteral("Release · wie schnell die Bremse loslässt"),
                   QStringLiteral("releaseCaption")),
        1, Qt::AlignTop);
    return block;
}

QWidget* ProcessingCard::meterRow() {
    auto* rowWidget = new QWidget;
    QHBoxLayout* row = rowLayout(rowWidget, 6);
    // The meters start with the current edited name and a limiter only when the master is edited.
    // refresh() updates both later.
    meters_ = new LiveMeters(model_.readout(), model_.editingName(), !model_.editingStem());
    meters_->setObjectName(QStringLiteral("meters"));
    row->addWidget(meters_, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addStretch(1);
    auto* buttons = new QWidget;
    QVBoxLayout* column = columnLayout(buttons, 8);
    auto* resetMeters = new ActionButton(QStringLiteral("Messwerte zurücksetzen"),
                                         QStringLiteral("arrow.counterclockwise.circle"));
    resetMeters->setObjectName(QStringLiteral("resetMetersButton"));
    resetMeters->setOwnHelp(QString::fromUtf8(tooltip::sound::kResetMeters));
    // Resetting the meters leaves the settings alone, so no refresh follows. Resetting the sound
    // changes every setting, so the card refreshes at once.
    connect(resetMeters, &QPushButton::clicked, this, [this] { model_.resetMeters(); });
    auto* resetSound = new ActionButton(QStringLiteral("Klang zurücksetzen"),
                                        QStringLiteral("arrow.counterclockwise"));
    resetSound->setObjectName(QStringLiteral("resetSoundButton"));
    resetSound->setOwnHelp(QString::fromUtf8(tooltip::sound::kResetSound));
    connect(resetSound, &QPushButton::clicked, this, [this] {
        model_.reset();
        refresh();
    });
    column->addWidget(resetMeters);
    column->addWidget(resetSound);
    row->addWidget(buttons, 0, Qt::AlignVCenter);
    return rowWidget;
}

QWidget* ProcessingCard::listeningRow() {
    auto* rowWidget = new QWidget;
    QHBoxLayout* row = rowLayout(rowWidget, 6);
    // In the plugin, playback belongs to the host, so the row is only a caption and matchLoudness_
    // and clock_ stay null.
    if (model_.isPlugin()) {
        row->addWidget(
            captionText(QStringLiteral("Wiedergabe über die DAW steuern · Klangregler und "
                                       "Original/Master wirken live."),
                        QStringLiteral("hostPlaybackNote")));
        return rowWidget;
    }
    matchLoudness_ = new QCheckBox(QStringLiteral("Lautstärke beim Hörvergleich angleichen"));
    matchLoudness_->setObjectName(QStringLiteral("matchLoudness"));
    matchLoudness_->setToolTip(QString::fromUtf8(tooltip::sound::kMatchLoudness));
    // The model is written directly, and refresh() then mirrors the box with its signals blocked.
    connect(matchLoudness_, &QCheckBox::clicked, this, [this](bool on) {
        model_.setMatchLoudness(on);
        refresh();
    });
    row->addWidget(matchLoudness_);
    row->addStretch(1);
    // The clock starts with the model's starting-playback state, and refresh() passes on later
    // changes.
    clock_ = new PlaybackClock(model_.readout(), model_.startingPlayback());
    clock_->setObjectName(QStringLiteral("playbackClock"));
    row->addWidget(clock_);
    return rowWidget;
}

// Reads the model and redraws. Setters compare first, and the check box is set with its signals
// blocked, so no write reaches the model from here.
void ProcessingCard::refresh() {
    const bool editingStem = model_.editingStem();
    const bool plugin = model_.isPlugin();
    frame_->setHeading(QStringLiteral("05  KLANG & DYNAMIK · ") + model_.editingName());
    for (SmoothSlider* slider : sliders_) slider->refresh();
    for (NumberField* field : fields_) field->refresh();
    // While a stem is edited, the peak ceiling belongs to the master sum: its row hides and the
    // note pointing to the sum shows, and the meters drop their limiter.
    setVisibleIfDifferent(ceilingRow_, !editingStem);
    setVisibleIfDifferent(ceilingNote_, editingStem);
    meters_->setLabel(model_.editingName());
    meters_->setHasLimiter(!editingStem);
    if (matchLoudness_) {
        // The loudness match is disabled in stem mode but keeps showing the model's value.
        setEnabledIfDifferent(matchLoudness_, !model_.stemMode());
        if (matchLoudness_->isChecked() != model_.matchLoudness()) {
            const QSignalBlocker blocker(matchLoudness_);
            matchLoudness_->setChecked(model_.matchLoudness());
        }
    }
    if (clock_) clock_->setStarting(model_.startingPlayback());
    // The note follows which version is heard: the edited master, or the original with a hint to
    // switch.
    setTextIfDifferent(listeningNote_,
                       model_.hearingMaster()
                           ? QStringLiteral("Bearbeitung aktiv · Änderungen sind während der "
                                            "Wiedergabe sofort hörbar.")
                           : QStringLiteral("Original aktiv · Oben zur bearbeiteten Version "
                                            "wechseln, um deine Änderungen zu hören."));
    setVisibleIfDifferent(stemNote_, editingStem);
    // The text differs between a plugin stem, whose level and pan belong to the host, and an
    // application stem, whose level and pan sit in the stem list.
    setTextIfDifferent(stemNote_,
                       model_.pluginStem()
                           ? QStringLiteral("Diese Spur: EQ und Kompressor. Lautstärke, Panorama, "
                                            "Stumm und Solo steuerst du in der DAW. Die endgültige "
                                            "Lautheit stellst du auf der Master-Summe ein.")
                           : QStringLiteral("Dieser Stem: EQ und Kompressor. Lautstärke und "
                                            "Panorama stehen in der Stem-Liste. Der Limiter und "
                                            "die Export-Lautheit werden auf der Master-Summe "
                                            "eingestellt."));
    // The footnote and limiter note concern only the master sum, so they hide while a stem is
    // edited.
    setVisibleIfDifferent(footnote_, !editingStem);
    setVisibleIfDifferent(limiterNote_, !editingStem);
    // With true peak off, the sample-peak text shows in both builds. With it on, the text names
    // where the final peak check happens: the host in the plugin, the WAV export in the
    // application.
    setTextIfDifferent(
        limiterNote_, !model_.session().sound.truePeak
                          ? QStringLiteral("Sample-Peak-Begrenzung · 5 ms Vorschau · True Peak ist "
                                           "ausgeschaltet.")
                      : plugin ? QStringLiteral("True-Peak-Begrenzung · 4× Interpolation · 5 ms "
                                                "Vorschau · endgültige Export-Einstellungen in "
                                                "der DAW.")
                               : QStringLiteral("True-Peak-Begrenzung · 4× Interpolation · 5 ms "
                                                "Vorschau · abschließende Spitzenprüfung beim "
                                                "WAV-Export."));
}

} // namespace kovix::view
