/*
 * Builds card 06 from a left column (width slider, correlation readouts, a reset to normal width),
 * a right column (the true-peak switch and, outside the plugin, the WAV export options) and a
 * summary block, then keeps them in step with the model. User edits go into the model through
 * writeWidth(), writeExport() or the true-peak handler, and each path ends in refresh(). The
 * refresh bridge is given refresh() as its callback and watches the model. In the plugin build the
 * export controls and the sum readout are never built, so those pointers stay null and refresh()
 * tests them before use.
 */
#include "FinishingCard.h"

#include "ActionButton.h"
#include "CardFrame.h"
#include "CardParts.h"
#include "MasterModel.h"
#include "RefreshBridge.h"
#include "SegmentedControl.h"
#include "SmoothSlider.h"
#include "StereoReadout.h"
#include "Tooltips.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kovix::view {
namespace {

// Shows the model's value without the box emitting its change signals. clicked, which carries user
// edits, fires only on a user's click, so mirroring the model never writes back into it.
void showChecked(QCheckBox* box, bool checked) {
    if (box->isChecked() == checked) return;
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

} // namespace

// The frame starts with an empty heading that is replaced at once, because the heading depends on
// whether the model runs as a plugin.
FinishingCard::FinishingCard(workflow::MasterModel& model, QWidget* parent)
    : QWidget(parent), model_(model), frame_(new CardFrame(QString())) {
    const bool plugin = model_.isPlugin();
    frame_->setHeading(plugin ? QStringLiteral("06  MASTER-SUMME · STEREO · TRUE PEAK")
                              : QStringLiteral("06  MASTER-SUMME · STEREO · TRUE PEAK · EXPORT"));
    rowLayout(this, 0)->addWidget(frame_);
    auto* content = new QWidget;
    QVBoxLayout* column = columnLayout(content, 12);
    auto* columns = new QWidget;
    QHBoxLayout* columnsRow = rowLayout(columns, 28);
    columnsRow->addWidget(leftColumn(), 1, Qt::AlignTop);
    columnsRow->addWidget(rightColumn(), 0, Qt::AlignTop);
    column->addWidget(columns);
    column->addWidget(captionText(
        plugin ? QStringLiteral("RMS und LUFS werden gemessen. Ein Zielwert steuert den Vorschlag; "
                                "er normalisiert einen DAW-Bounce nicht automatisch.")
               : QStringLiteral("Die Ziel-Normalisierung gilt für den Dateiexport. Die "
                                "Live-Vorschau spielt deine aktuellen Einstellungen."),
        QStringLiteral("finishingNote")));
    column->addWidget(summaryBlock());
    if (plugin)
        column->addWidget(captionText(QStringLiteral("Die DAW speichert Betriebsart und "
                                                     "Einstellungen mit dem Projekt. Wiedergabe, "
                                                     "Loop und Export werden in der DAW bedient."),
                                      QStringLiteral("hostProjectNote")));
    frame_->setContent(content);

    // The bridge and the first refresh() come after every control is built, because refresh()
    // dereferences width_, widthValue_, truePeak_, summary_ and summaryText_ without null checks.
    auto* bridge = new RefreshBridge(this, [this] { refresh(); });
    bridge->watchAllSignals(model_);
    refresh();
}

QWidget* FinishingCard::leftColumn() {
    auto* column = new QWidget;
    QVBoxLayout* layout = columnLayout(column, 12);
    auto* widthRow = new QWidget;
    QHBoxLayout* row = rowLayout(widthRow, 6);
    row->addWidget(fixedLabel(QStringLiteral("Stereobreite"), 108));
    // The slider reads the session's width on each refresh and writes through writeWidth(). Its
    // range of 0 to 200 matches the percent shown beside it, where 100 is the normal width that
    // the "Stereo normal" button restores.
    width_ = new SmoothSlider({[this] { return model_.session().sound.width; },
                               [this](double width) { writeWidth(width); }},
                              0, 200, 1, QString::fromUtf8(tooltip::finishing::kWidth));
    width_->setObjectName(QStringLiteral("widthSlider"));
    width_->setTitle(QStringLiteral("Stereobreite"));
    row->addWidget(width_, 1);
    // Holds the width as whole percent. A width of 137.6 reads "137 %".
    widthValue_ = fixedLabel(QString(), 58);
    widthValue_->setObjectName(QStringLiteral("widthValue"));
    widthValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(widthValue_);
    layout->addWidget(widthRow);

    masterCorrelation_ = new StereoReadout(model_.readout());
    masterCorrelation_->setObjectName(QStringLiteral("correlation"));
    layout->addWidget(masterCorrelation_);
    // In the plugin sumCorrelation_ stays null, so refresh() never hides the master readout there.
    if (!model_.isPlugin()) {
        // Stem mode can be switched on and off in the application: both readouts stand ready.
        sumCorrelation_ = new StereoReadout(model_.sumReadout());
        sumCorrelation_->setObjectName(QStringLiteral("sumCorrelation"));
        layout->addWidget(sumCorrelation_);
    }

    auto* normal =
        new ActionButton(QStringLiteral("Stereo normal"), QStringLiteral("arrow.counterclockwise"));
    normal->setObjectName(QStringLiteral("stereoNormalButton"));
    connect(normal, &QPushButton::clicked, this, [this] { writeWidth(100); });
    layout->addWidget(normal);
    layout->addStretch(1);
    return column;
}

QWidget* FinishingCard::rightColumn() {
    const bool plugin = model_.isPlugin();
    auto* column = new QWidget;
    column->setFixedWidth(330);
    QVBoxLayout* layout = columnLayout(column, 12);
    // The switch writes the session's sound settings directly, not the export options, which is
    // why it exists in both builds.
    truePeak_ = new QCheckBox(QStringLiteral("True Peak · 4×"));
    truePeak_->setObjectName(QStringLiteral("truePeak"));
    truePeak_->setToolTip(QString::fromUtf8(plugin ? tooltip::finishing::kTruePeakPlugin
                                                   : tooltip::finishing::kTruePeakApplication));
    // The edited copy of the session replaces the model's session, and changed() then announces
    // it, in the same order as writeWidth().
    connect(truePeak_, &QCheckBox::clicked, this, [this](bool on) {
        models::Session edited = model_.session();
        edited.sound.truePeak = on;
        model_.setSession(std::move(edited));
        model_.changed();
        refresh();
    });
    layout->addWidget(truePeak_);
    // The plugin returns before the export controls exist, so bits_, dither_ and normalize_ stay
    // null. refresh() tests bits_ alone because all three are created together below.
    if (plugin) {
        layout->addWidget(captionText(QStringLiteral("Audio wird von der DAW durch das Plugin "
                                                     "geführt. Auflösung, Dithering und den "
                                                     "endgültigen Export wählst du beim Bouncen in "
                                                     "der DAW."),
                                      QStringLiteral("hostExportNote")));
        layout->addStretch(1);
        return column;
    }
    auto* bitsRow = new QWidget;
    QHBoxLayout* row = rowLayout(bitsRow, 8);
    auto* bitsTitle = new QLabel(QStringLiteral("WAV-Auflösung"));
    bitsTitle->setToolTip(QString::fromUtf8(tooltip::finishing::kBitDepth));
    row->addWidget(bitsTitle);
    bits_ = new SegmentedControl(QStringLiteral("WAV-Auflösung"),
                                 {{QStringLiteral("16 Bit"), QStringLiteral("16")},
                                  {QStringLiteral("24 Bit"), QStringLiteral("24")}});
    bits_->setObjectName(QStringLiteral("bitDepth"));
    bits_->setToolTip(QString::fromUtf8(tooltip::finishing::kBitDepth));
    // Each segment's value is the bit depth as text, so "16" or "24" becomes the number 16 or 24
    // in the export options.
    connect(bits_, &SegmentedControl::chosen, this, [this](const QString& value) {
        models::ExportOptions options = model_.session().exportOptions;
        options.bits = value.toInt();
        writeExport(options);
    });
    row->addWidget(bits_, 1);
    layout->addWidget(bitsRow);
    dither_ = new QCheckBox(QStringLiteral("Dithering"));
    dither_->setObjectName(QStringLiteral("dither"));
    dither_->setToolTip(QString::fromUtf8(tooltip::finishing::kDither));
    connect(dither_, &QCheckBox::clicked, this, [this](bool on) {
        // Every export handler starts from the session's current export options and changes one
        // field, so the other options keep their values.
        models::ExportOptions options = model_.session().exportOptions;
        options.dither = on;
        writeExport(options);
    });
    layout->addWidget(dither_);
    normalize_ = new QCheckBox(QStringLiteral("Lautheitsziel beim Export prüfen"));
    normalize_->setObjectName(QStringLiteral("normalize"));
    normalize_->setToolTip(QString::fromUtf8(tooltip::finishing::kNormalize));
    connect(normalize_, &QCheckBox::clicked, this, [this](bool on) {
        models::ExportOptions options = model_.session().exportOptions;
        options.normalize = on;
        writeExport(options);
    });
    layout->addWidget(normalize_);
    layout->addStretch(1);
    return column;
}

// The whole block is hidden by refresh() while the model has no export summary, so the divider and
// caption appear only together with a summary.
QWidget* FinishingCard::summaryBlock() {
    summary_ = new QWidget;
    summary_->setObjectName(QStringLiteral("exportSummaryBlock"));
    QVBoxLayout* layout = columnLayout(summary_, 12);
    layout->addWidget(divider());
    layout->addWidget(captionText(QStringLiteral("LETZTER GEPRÜFTER EXPORT"),
                                  QStringLiteral("summaryCaption"), accent()));
    summaryText_ = new QLabel;
    summaryText_->setObjectName(QStringLiteral("exportSummary"));
    summaryText_->setTextFormat(Qt::PlainText);
    summaryText_->setFont(fontOfSize(QStringLiteral("DejaVu Sans Mono"), 12));
    // Every line of the summary stays visible, however little room the card is offered.
    summaryText_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Selectable by mouse and keyboard, so the summary lines can be copied.
    summaryText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(summaryText_);
    return summary_;
}

// The model's session is copied, edited and written back, then changed() runs and the card
// refreshes at once, so the label beside the slider follows the drag.
void FinishingCard::writeWidth(double width) {
    models::Session edited = model_.session();
    edited.sound.width = width;
    model_.setSession(std::move(edited));
    model_.changed();
    refresh();
}

// Export options go only through the model's setExportOptions(). Unlike writeWidth(), no changed()
// call is made here.
void FinishingCard::writeExport(const models::ExportOptions& options) {
    model_.setExportOptions(options);
    refresh();
}

// Only reads the model: each setter compares before it writes, and the check boxes are updated
// with their signals blocked, so a refresh never feeds back into the model.
void FinishingCard::refresh() {
    const models::Session& session = model_.session();
    width_->refresh();
    setTextIfDifferent(widthValue_, wholePercent(session.sound.width));
    // Only the application has the sum readout. In stem mode it replaces the master readout,
    // otherwise the master readout shows.
    if (sumCorrelation_) {
        const bool stemMode = model_.stemMode();
        setVisibleIfDifferent(sumCorrelation_, stemMode);
        setVisibleIfDifferent(masterCorrelation_, !stemMode);
    }
    showChecked(truePeak_, session.sound.truePeak);
    if (bits_) {
        bits_->setValue(QString::number(session.exportOptions.bits));
        showChecked(dither_, session.exportOptions.dither);
        showChecked(normalize_, session.exportOptions.normalize);
    }
    // The text is set even when it is empty, and the block is then hidden by the next line.
    setTextIfDifferent(summaryText_, model_.exportSummary());
    setVisibleIfDifferent(summary_, !model_.exportSummary().isEmpty());
}

} // namespace kovix::view
