/*
 * Builds card 01 or 02 and fills it from the model's session. The constructor lays out the rows
 * once. Which rows exist depends on two facts fixed at construction: whether the model runs as a
 * plug-in, and whether this is the reference card. Every later change goes through refresh(),
 * which picks the song or reference profile and writes heading, title, statistics, button titles
 * and the analysis message. The load and analysis buttons call into the model and then refresh at
 * once. refresh() tests each optional widget pointer for null, because rows that were never built
 * stay null.
 */
#include "ProfileCard.h"

#include "ActionButton.h"
#include "CardFrame.h"
#include "CardParts.h"
#include "MasterModel.h"
#include "MiddleElidedLabel.h"
#include "PluginSignalIndicator.h"
#include "ReadoutText.h"
#include "RefreshBridge.h"
#include "Tooltips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kovix::view {
namespace {

// Maps a statistic's heading to its tooltip. Any title other than the first three falls through to
// the crest text, which is how the "Dynamik¹" column gets its help.
QString statHelp(const QString& title) {
    if (title == QStringLiteral("RMS")) return QString::fromUtf8(tooltip::profile::kStatRms);
    if (title == QStringLiteral("LUFS-I")) return QString::fromUtf8(tooltip::profile::kStatLufs);
    if (title == QStringLiteral("Peak")) return QString::fromUtf8(tooltip::profile::kStatPeak);
    return QString::fromUtf8(tooltip::profile::kStatCrest);
}

// Shown in every statistic that has no measured value, both at construction and whenever the
// profile or its LUFS value is absent.
const QString kDash = QStringLiteral("—");

} // namespace

ProfileCard::ProfileCard(workflow::MasterModel& model, bool reference, QWidget* parent)
    : QWidget(parent), model_(model), reference_(reference), frame_(new CardFrame(QString())) {
    const bool plugin = model_.isPlugin();
    // The live-signal indicator and the analysis message exist only on card 01 inside the plug-in.
    // Card 02 in the plug-in and both cards in the standalone application skip them, so message_
    // stays null there.
    const bool signalCard = plugin && !reference_;
    rowLayout(this, 0)->addWidget(frame_);
    auto* content = new QWidget;
    QVBoxLayout* column = columnLayout(content, 12);

    title_ = new MiddleElidedLabel;
    title_->setObjectName(QStringLiteral("profileTitle"));
    QFont titleFont = fontOfSize(QStringLiteral("DejaVu Sans"), 13);
    titleFont.setWeight(QFont::Medium);
    title_->setFont(titleFont);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(title_);

    if (signalCard) {
        auto* indicator = new PluginSignalIndicator(model_.signalReadout());
        indicator->setObjectName(QStringLiteral("signalIndicator"));
        column->addWidget(indicator);
    }
    if (plugin) {
        // Card 01 gets an empty hint here. refresh() fills it with the track or sum wording from
        // pluginStem(). Card 02's wording is fixed now and never rewritten.
        hint_ = captionText(
            reference_ ? QStringLiteral("Freiwilliger Vergleichssong für den Klangvorschlag. Du "
                                        "kannst dieses Feld leer lassen.")
                       : QString(),
            QStringLiteral("pluginHint"));
        hint_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The fixed minimum heights on the hint and the steps line keep the statistics row at the
        // same height whether the text wraps or not.
        hint_->setMinimumHeight(42);
        hint_->setToolTip(QString::fromUtf8(reference_ ? tooltip::profile::kReferencePluginHint
                                                       : tooltip::profile::kSongPluginHint));
        column->addWidget(hint_);
    }

    auto* stats = new QWidget;
    stats->setObjectName(QStringLiteral("statistics"));
    QHBoxLayout* statsRow = rowLayout(stats, 0);
    statsRow->addWidget(statistic(QStringLiteral("RMS"), rms_), 1);
    statsRow->addWidget(statistic(QStringLiteral("LUFS-I"), lufs_), 1);
    statsRow->addWidget(statistic(QStringLiteral("Peak"), peak_), 1);
    statsRow->addWidget(statistic(QStringLiteral("Dynamik¹"), crest_), 1);
    column->addSpacing(14);
    column->addWidget(stats);
    column->addSpacing(14);

    if (plugin) {
        QLabel* steps = smallCaptionText(
            reference_ ? QStringLiteral("Optional: Referenz laden → Klangprofil vergleichen")
                       : QStringLiteral("1 Analyse starten → 2 In der DAW abspielen → 3 Analyse "
                                        "beenden"),
            QStringLiteral("stepsLine"), accent());
        steps->setMinimumHeight(28);
        steps->setToolTip(QString::fromUtf8(reference_ ? tooltip::profile::kReferenceSteps
                                                       : tooltip::profile::kSongSteps));
        column->addWidget(steps);
    }
    column->addWidget(buttonRow());
    if (signalCard) {
        message_ = smallCaptionText(QString(), QStringLiteral("analysisMessage"));
        column->addWidget(message_);
    }
    column->addSpacing(7);
    column->addWidget(smallCaptionText(
        reference_ ? QStringLiteral("MP3, WAV, AIFF oder M4A · Profil bleibt gespeichert")
                   : QStringLiteral("¹ Crest-Faktor: Abstand zwischen RMS und Sample-Peak"),
        QStringLiteral("footnote")));
    frame_->setContent(content);

    // The bridge re-runs refresh() on model signals. The direct call below replaces the empty
    // heading and the placeholder title before the card is first shown.
    auto* bridge = new RefreshBridge(this, [this] { refresh(); });
    bridge->watchAllSignals(model_);
    refresh();
}

// value is an out-parameter: the label created here is stored straight into the caller's member
// (rms_, lufs_, peak_ or crest_), so refresh() can later rewrite just that label. The heading text
// also names the column object and selects its tooltip.
QWidget* ProfileCard::statistic(const QString& title, QLabel*& value) {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("stat ") + title);
    column->setToolTip(statHelp(title));
    QVBoxLayout* layout = columnLayout(column, 5);
    auto* heading = new QLabel(title);
    setCaptionStyle(*heading);
    setTextColour(*heading, secondaryText());
    value = new QLabel(kDash);
    value->setObjectName(QStringLiteral("statValue"));
    QFont font = fontOfSize(QStringLiteral("DejaVu Sans Mono"), 14);
    font.setWeight(QFont::Medium);
    value->setFont(font);
    layout->addWidget(heading);
    layout->addWidget(value);
    return column;
}

QWidget* ProfileCard::buttonRow() {
    auto* row = new QWidget;
    QHBoxLayout* layout = rowLayout(row, 12);
    // The two conditions are complementary for card 01. Outside the plug-in it gets only the load
    // button, inside only the analysis button. Card 02 always gets the load button, so at most one
    // of load_ and analysis_ is null.
    if (reference_ || !model_.isPlugin()) {
        load_ = new ActionButton(QStringLiteral("Song laden"), QStringLiteral("folder"));
        load_->setObjectName(QStringLiteral("loadButton"));
        // In stem mode the model answers a song request with the stem-sum analysis.
        connect(load_, &QPushButton::clicked, this, [this] {
            // reference_ tells the model which slot to fill. refresh() right after updates this
            // card's title and statistics without waiting on the model's signals.
            model_.importAudio(reference_);
            refresh();
        });
        layout->addWidget(load_);
    }
    if (!reference_ && model_.isPlugin()) {
        analysis_ = new ActionButton(QStringLiteral("Analyse starten"), QStringLiteral("waveform"));
        analysis_->setObjectName(QStringLiteral("analysisButton"));
        connect(analysis_, &QPushButton::clicked, this, [this] {
            model_.liveAnalysis();
            refresh();
        });
        layout->addWidget(analysis_);
    }
    layout->addStretch(1);
    return row;
}

void ProfileCard::refresh() {
    const models::Session& session = model_.session();
    // A reference to the optional inside the session, so an empty slot shows placeholders rather
    // than stale values.
    const std::optional<models::Profile>& profile = reference_ ? session.reference : session.song;
    const bool plugin = model_.isPlugin();
    const bool stemMode = model_.stemMode();

    // Precedence is reference, then plug-in, then stem mode. A reference card in stem mode
    // therefore still reads "02  REFERENZ · OPTIONAL".
    frame_->setHeading(reference_ ? QStringLiteral("02  REFERENZ · OPTIONAL")
                       : plugin   ? QStringLiteral("01  SIGNAL AUS DER DAW")
                       : stemMode ? QStringLiteral("01  STEM-SUMME")
                                  : QStringLiteral("01  DEIN SONG"));
    if (profile) {
        const QString name = QString::fromStdString(profile->name);
        title_->setFullText(name);
        setToolTipIfDifferent(title_, name);
    } else {
        title_->setFullText(reference_ ? QStringLiteral("Ein Song als klangliche Orientierung")
                            : plugin   ? QStringLiteral("In der DAW abspielen und hier analysieren")
                            : stemMode ? QStringLiteral("Stem-Summe · bitte analysieren")
                                       : QStringLiteral("Dein fertiger, ungemasterter Mix"));
        setToolTipIfDifferent(title_, QString());
    }
    // Only card 01's hint depends on live model state. The reference hint was set once in the
    // constructor.
    if (hint_ && !reference_)
        setTextIfDifferent(hint_, model_.pluginStem()
                                      ? QStringLiteral("Das Signal dieser DAW-Spur kommt "
                                                       "automatisch hier an. Du musst kein Projekt "
                                                       "und keine Audiodatei laden.")
                                      : QStringLiteral("Der Mix am Eingang dieser Plugin-Instanz "
                                                       "kommt automatisch aus der DAW. Auf dem "
                                                       "Stereo-Ausgang ist das deine "
                                                       "Gesamtsumme."));

    setTextIfDifferent(rms_,
                       profile ? fixedDecimals(profile->rms, 1) + QStringLiteral(" dBFS") : kDash);
    // LUFS is optional inside a profile. A profile without it shows a dash in this column alone,
    // while RMS, peak and crest still show numbers. It also carries no unit suffix, unlike the
    // others.
    setTextIfDifferent(lufs_, profile && profile->lufs ? fixedDecimals(*profile->lufs, 1) : kDash);
    setTextIfDifferent(peak_,
                       profile ? fixedDecimals(profile->peak, 1) + QStringLiteral(" dBFS") : kDash);
    setTextIfDifferent(crest_,
                       profile ? fixedDecimals(profile->crest, 1) + QStringLiteral(" dB") : kDash);

    if (load_) {
        // The load button changes its title with stem mode because the model then answers the same
        // importAudio call with an analysis of the stem sum.
        load_->setTitle(reference_ ? QStringLiteral("Referenz laden")
                        : stemMode ? QStringLiteral("Summe analysieren")
                                   : QStringLiteral("Song laden"));
    }
    if (analysis_) {
        // The analysis button toggles. While the model reports analyzing it becomes the primary
        // "stop" button, otherwise it offers to start.
        const bool analyzing = model_.analyzing();
        analysis_->setTitle(analyzing ? QStringLiteral("Analyse beenden")
                                      : QStringLiteral("Analyse starten"));
        analysis_->setSymbol(analyzing ? QStringLiteral("stop.circle")
                                       : QStringLiteral("waveform"));
        analysis_->setPrimary(analyzing);
    }
    if (message_) {
        const QString& message = model_.analysisMessage();
        setTextIfDifferent(message_, message);
        // The label is hidden while the message is empty, so no blank row takes space.
        setVisibleIfDifferent(message_, !message.isEmpty());
        setColourIfDifferent(
            message_, !model_.analyzing() && !session.song ? warningOrange() : secondaryText());
    }
}

} // namespace kovix::view
