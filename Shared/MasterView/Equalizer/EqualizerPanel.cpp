/*
 * Builds the equalizer card as a vertical column of pieces, and hands each piece the panel itself
 * so it can read the model, the current band and the view state back through it. Local edits write
 * to the model and then ask for a refresh. The model's session and stem signals reach refresh()
 * through the bridge. refresh() resets the view state when the stem changes and drops a half-typed
 * entry when the shown band changes. It then pushes texts and states into the heading, the footer
 * and every piece.
 */
#include "EqualizerPanel.h"

#include "ActionButton.h"
#include "BandColors.h"
#include "BandInspector.h"
#include "BandTabs.h"
#include "DynamicControls.h"
#include "EQLook.h"
#include "EQPlot.h"
#include "FilterChooser.h"
#include "Look.h"
#include "NumberField.h"
#include "RefreshBridge.h"
#include "SymbolIcon.h"
#include "Tooltips.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace kovix::view {

namespace {

// The caption under the card: what each curve and the backdrop show.
constexpr const char* kEQCaption =
    "Grün: Summe. Farbig: Einzelkurven (Anzeige ±18 dB). Grau: Live-Spektrum vor dem Punkt-EQ "
    "(−90 bis 0 dBFS). Bass/Höhen im nächsten Bereich wirken zusätzlich.";

// Works for both QLabel and QCheckBox, which share text()/setText(); a refresh that changes
// nothing leaves the widget untouched.
template <class Widget>
void setTextIfChanged(Widget& label, const QString& text) {
    if (label.text() != text) label.setText(text);
}

} // namespace

// stem_ starts as the model's current stem, so the first refresh() does not take the opening stem
// for a change of channel.
EqualizerPanel::EqualizerPanel(workflow::MasterModel& model, QWidget* parent)
    : QWidget(parent), model_(model), stem_(model.selectedStemID()) {
    setObjectName(QStringLiteral("equalizerPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    // The order of these calls is the top-to-bottom order on the card; each piece is handed *this,
    // so the panel must already be set up far enough for them to keep a reference.
    column->addWidget(makeHeading());
    tabs_ = new eq::BandTabs(*this, this);
    column->addWidget(tabs_);
    plot_ = new eq::EQPlot(*this, this);
    column->addWidget(plot_);
    column->addWidget(makeDescriptionRow());
    chooser_ = new eq::FilterChooser(*this, this);
    column->addWidget(chooser_);
    inspector_ = new eq::BandInspector(*this, this);
    column->addWidget(inspector_);
    column->addWidget(makeFooter());
    dynamic_ = new eq::DynamicControls(*this, this);
    column->addWidget(dynamic_);
    auto* note = eq::secondaryCaption(QString::fromUtf8(kEQCaption), this);
    note->setObjectName(QStringLiteral("eqCaption"));
    note->setWordWrap(true);
    column->addWidget(note);

    // The bridge gets refresh() as its callback and watches the two model signals below; local
    // handlers reach it through requestRefresh().
    bridge_ = new RefreshBridge(this, [this] { refresh(); });
    bridge_->watch(&model, &workflow::MasterModel::sessionChanged);
    bridge_->watch(&model, &workflow::MasterModel::selectedStemIDChanged);
    // A new spectrum repaints the plot, whose cached curves make that cheap.
    connect(&model.readout(), &readouts::PlaybackReadout::snapshotChanged, plot_,
            qOverload<>(&QWidget::update));
    // The first refresh fills every label and piece, so it has to come after all the widget
    // pointers above are set, since refresh() dereferences each one.
    refresh();
}

// The body runs before QWidget's own destructor would delete the children, while the
// EqualizerPanel part still exists; only direct children are listed, and grandchildren go with
// their parents.
EqualizerPanel::~EqualizerPanel() {
    // The pieces read the panel while they go (a field losing focus reads its binding): delete
    // them while the panel is still whole.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

// The count label's text is left empty here and filled by refresh().
QWidget* EqualizerPanel::makeHeading() {
    auto* heading = new QWidget(this);
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    auto* symbol = new QLabel(heading);
    symbol->setPixmap(symbolIcon(QStringLiteral("slider.horizontal.3"), accent()).pixmap(16, 16));
    symbol->setToolTip(QString::fromUtf8(tooltip::eq::kEQSymbol));
    row->addWidget(symbol);
    count_ = new QLabel(heading);
    count_->setObjectName(QStringLiteral("eqCount"));
    QFont font = fontOfSize(QStringLiteral("DejaVu Sans"), 10);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
    count_->setFont(font);
    setTextColour(*count_, accent());
    row->addWidget(count_);
    row->addStretch();
    singleCurves_ = new QCheckBox(QStringLiteral("Einzelkurven"), heading);
    singleCurves_->setObjectName(QStringLiteral("singleCurves"));
    singleCurves_->setToolTip(QString::fromUtf8(tooltip::eq::kSingleCurves));
    // clicked fires only on user clicks, not on setChecked, so refresh() writing the box back does
    // not loop into this handler.
    connect(singleCurves_, &QCheckBox::clicked, this, [this](bool on) {
        showAllCurves_ = on;
        requestRefresh();
    });
    row->addWidget(singleCurves_);
    auto* reset = new ActionButton(QStringLiteral("EQ zurücksetzen"), {}, false, heading);
    reset->setObjectName(QStringLiteral("resetEQ"));
    reset->setOwnHelp(QString::fromUtf8(tooltip::eq::kResetEQ));
    // The selection is kept as is; current() clamps it if the reset list is shorter.
    connect(reset, &QPushButton::clicked, this, [this] {
        model_.resetEQ();
        requestRefresh();
    });
    row->addWidget(reset);
    return heading;
}

// hint_ and selectedName_ start empty; refresh() sets their text and colour.
QWidget* EqualizerPanel::makeDescriptionRow() {
    auto* description = new QWidget(this);
    auto* row = new QHBoxLayout(description);
    row->setContentsMargins(0, 0, 0, 0);
    hint_ = eq::secondaryCaption({}, description);
    hint_->setObjectName(QStringLiteral("eqHint"));
    row->addWidget(hint_);
    row->addStretch();
    selectedName_ = new QLabel(description);
    selectedName_->setObjectName(QStringLiteral("selectedBand"));
    setCaptionStyle(*selectedName_);
    row->addWidget(selectedName_);
    return description;
}

QWidget* EqualizerPanel::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    bandActive_ = new QCheckBox(footer);
    bandActive_->setObjectName(QStringLiteral("bandActive"));
    bandActive_->setToolTip(QString::fromUtf8(tooltip::eq::kBandActive));
    // Copies the current band, flips only enabled and writes it back, so kind, frequency and the
    // other settings stay.
    connect(bandActive_, &QCheckBox::clicked, this, [this](bool on) {
        models::EQBand band = currentBand();
        band.enabled = on;
        setCurrentBand(band);
    });
    row->addWidget(bandActive_);
    row->addStretch();
    return footer;
}

// The order matters: commitEntry() runs while selected_ still names the old band, so a typed value
// lands there before the selection moves.
void EqualizerPanel::select(int index) {
    commitEntry();
    selected_ = index;
    requestRefresh();
}

// Clamps into the band list, e.g. selected_ 7 with 5 bands gives 4, and -3 gives 0.
int EqualizerPanel::current() const {
    return std::min(std::max(0, selected_), int(model_.editEQ().size()) - 1);
}

// Indexes by current(), never by selected_, so a stale selection cannot read past the list.
const models::EQBand& EqualizerPanel::currentBand() const {
    return model_.editEQ()[current()];
}

void EqualizerPanel::setCurrentBand(const models::EQBand& band) {
    model_.setBand(current(), band);
    requestRefresh();
}

// Only a NumberField that has focus and sits inside this panel counts; focus anywhere else gives
// nullptr, so commit and drop do nothing.
QLineEdit* EqualizerPanel::entryInProgress() const {
    auto* field = qobject_cast<NumberField*>(QApplication::focusWidget());
    return field && isAncestorOf(field) ? field : nullptr;
}

// commitHistory() comes after clearFocus(), so the value the field writes on losing focus is
// already in the model when the step is closed.
void EqualizerPanel::commitEntry() {
    QLineEdit* field = entryInProgress();
    if (!field) return;
    field->clearFocus(); // the field commits on losing focus, to the band still selected
    model_.commitHistory();
}

void EqualizerPanel::dropEntry() {
    QLineEdit* field = entryInProgress();
    if (!field) return;
    const QSignalBlocker blocker(field); // no commit: the typed band is gone
    field->clearFocus();
}

// Handlers call this rather than refresh(), so several writes in one handler (select() then
// requestRefresh() in FilterChooser) lead to one refresh.
void EqualizerPanel::requestRefresh() {
    bridge_->request();
}

void EqualizerPanel::refresh() {
    const bool anotherStem = model_.selectedStemID() != stem_;
    if (anotherStem) {
        // Another channel: the panel starts anew.
        stem_ = model_.selectedStemID();
        selected_ = 0;
        dragOrigin_.reset();
        showAllCurves_ = true;
    }
    const auto& bands = model_.editEQ();
    const int index = current();
    // select() has already committed in the normal path, so a field is still found here only when
    // the band changed under it. For example, an undo removes band 4 (index 3) while its field is
    // being typed: current() clamps to 2, which differs from shownIndex_ 3, so the text is dropped
    // instead of being written into band 3.
    if (anotherStem || index != shownIndex_) dropEntry();
    shownIndex_ = index;
    const models::EQBand& band = bands[index];
    // With 5 bands this reads "04  FREQUENZEN · 5/16 PUNKTE"; the 16 matches the add limit in
    // FilterChooser.
    setTextIfChanged(*count_, QStringLiteral("04  FREQUENZEN · ") + QString::number(bands.size()) +
                                  QStringLiteral("/16 PUNKTE"));
    {
        // The box is written back under a blocker, so this refresh does not fire its signals.
        const QSignalBlocker blocker(singleCurves_);
        singleCurves_->setChecked(showAllCurves_);
    }
    tabs_->refresh();
    plot_->update();
    // A bell point moves on both axes in the plot; the other kinds take only the frequency there,
    // so the hint points to the rows below.
    setTextIfChanged(*hint_, band.kind == models::FilterKind::bell
                                 ? QStringLiteral("Links/rechts: Frequenz · Oben/unten: "
                                                  "Anhebung/Absenkung")
                                 : QStringLiteral("Links/rechts: Grenz- oder Störfrequenz · "
                                                  "Breite/Steilheit unten einstellen"));
    setTextIfChanged(*selectedName_,
                     QStringLiteral("Ausgewählt: Band ") + QString::number(index + 1));
    // The colour comes from the band index, the same index the label numbers from 1.
    setTextColour(*selectedName_, eq::bandColor(index));
    chooser_->refresh();
    inspector_->refresh();
    {
        // The blocker keeps the text and check update from emitting signals while the model is
        // copied in.
        const QSignalBlocker blocker(bandActive_);
        setTextIfChanged(*bandActive_, QStringLiteral("Band ") + QString::number(index + 1) +
                                           QStringLiteral(" aktiv"));
        bandActive_->setChecked(band.enabled);
    }
    dynamic_->refresh();
}

// Fills the whole widget with the panel colour as a rounded rectangle of radius 10, with no
// outline.
void EqualizerPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(shape, panel());
}

} // namespace kovix::view
