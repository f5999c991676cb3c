/*
 * Builds the current band's controls as a grid. The first row holds the kind buttons and the
 * rumble preset; the second holds the power, reset, add and remove buttons. Below come the status,
 * the slope row and the explanation. Every handler reads panel_.currentBand() afresh and writes a
 * changed copy through setCurrentBand(); reset, add and remove instead call the model's band
 * commands and then request a refresh. refresh(), run from the panel's refresh, rewrites every
 * button state and text from the current band and the band count. The per-kind tables are indexed
 * by models::code, in the order of models::allFilterKinds.
 */
#include "FilterChooser.h"

#include "EQLook.h"
#include "EqualizerPanel.h"
#include "FilterKind.h"
#include "FramedButton.h"
#include "Look.h"
#include "SegmentedControl.h"
#include "Tooltips.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovix::view::eq {

namespace {

// The symbol of each filter kind, in code order.
constexpr const char* kKindSymbol[4] = {"waveform.path", "line.diagonal", "line.diagonal",
                                        "line.3.horizontal.decrease"};

// The explanation under the chooser for each filter kind, in code order.
constexpr const char* kKindExplanation[4] = {
    "Glocke: verändert einen begrenzten Bereich um den Punkt herum. Alle Kurven liegen gemeinsam "
    "im Diagramm.",
    "Tiefenschnitt (Hochpass): senkt Töne unter der gewählten Grenze ab. Für sehr tiefes Rumpeln "
    "kannst du z. B. bei 20–30 Hz beginnen.",
    "Höhenschnitt (Tiefpass): senkt Töne oberhalb der gewählten Grenze ab.",
    "Kerbfilter: blendet eine schmale Störfrequenz aus, z. B. einen Brummton. Hohe Q-Werte machen "
    "die Kerbe schmaler."};

// An empty cell 30 high, the buttons' height, that lets clicks through; it fills the unused grid
// cells so both rows keep the same columns.
QWidget* placeholder() {
    auto* spacer = new QWidget;
    spacer->setFixedHeight(30);
    spacer->setAttribute(Qt::WA_TransparentForMouseEvents);
    return spacer;
}

} // namespace

FilterChooser::FilterChooser(EqualizerPanel& panel, QWidget* parent)
    : QWidget(parent), panel_(panel) {
    setObjectName(QStringLiteral("filterChooser"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    // Column 0 is 82 wide for the row label, the same width as the slope label below, so the
    // captions line up.
    grid->setColumnMinimumWidth(0, 82);
    // Columns 1 to 5 share the width evenly: the four kinds and the preset on the first row, and
    // the four actions and a placeholder on the second.
    for (int c = 1; c <= 5; ++c) grid->setColumnStretch(c, 1);
    auto* typeLabel = secondaryCaption(QStringLiteral("Filtertyp"), this);
    typeLabel->setFixedSize(82, 30);
    grid->addWidget(typeLabel, 0, 0);
    // One button per kind code 0–3. Its tooltip is the kind's own help followed by a shared tail,
    // and its object name is filterKind0 to filterKind3.
    for (int code = 0; code < 4; ++code) {
        const auto kind = models::allFilterKinds[code];
        kinds_[code] = new FramedButton(
            QString::fromUtf8(models::title(kind).data(), qsizetype(models::title(kind).size())),
            QString::fromUtf8(kKindSymbol[code]),
            QString::fromUtf8(tooltip::eq::kKindHelp[code]) +
                QString::fromUtf8(tooltip::eq::kKindHelpTail),
            this);
        kinds_[code]->setObjectName(QStringLiteral("filterKind%1").arg(code));
        // code is captured by value, so each button taps its own kind.
        connect(kinds_[code], &QAbstractButton::clicked, this, [this, code] { tapKind(code); });
        grid->addWidget(kinds_[code], 0, code + 1);
    }
    auto* rumble = new FramedButton(QStringLiteral("Tiefenschnitt 25 Hz"), {},
                                    QString::fromUtf8(tooltip::eq::kRumblePreset), this);
    rumble->setObjectName(QStringLiteral("rumblePreset"));
    connect(rumble, &QAbstractButton::clicked, this, &FilterChooser::applyRumblePreset);
    grid->addWidget(rumble, 0, 5);

    grid->addWidget(placeholder(), 1, 0);
    power_ = new FramedButton(QStringLiteral("Filter ausschalten"), QStringLiteral("power"),
                              QString::fromUtf8(tooltip::eq::kFilterPower), this);
    power_->setObjectName(QStringLiteral("filterPower"));
    // Toggles only enabled and keeps the kind, so a switched-off band keeps all its settings.
    connect(power_, &QAbstractButton::clicked, this, [this] {
        models::EQBand band = panel_.currentBand();
        band.enabled = !band.enabled;
        panel_.setCurrentBand(band);
    });
    auto* reset = new FramedButton(QStringLiteral("Punkt zurücksetzen"),
                                   QStringLiteral("arrow.counterclockwise"),
                                   QString::fromUtf8(tooltip::eq::kResetPoint), this);
    reset->setObjectName(QStringLiteral("resetPoint"));
    // The model resets the band at the clamped index, and the refresh shows the result.
    connect(reset, &QAbstractButton::clicked, this, [this] {
        panel_.model().resetBand(panel_.current());
        panel_.requestRefresh();
    });
    add_ = new FramedButton(QStringLiteral("Punkt hinzufügen"), QStringLiteral("plus"),
                            QString::fromUtf8(tooltip::eq::kAddPoint), this);
    add_->setObjectName(QStringLiteral("addPoint"));
    connect(add_, &QAbstractButton::clicked, this, &FilterChooser::addPoint);
    remove_ = new FramedButton(QStringLiteral("Punkt entfernen"), QStringLiteral("minus"),
                               QString::fromUtf8(tooltip::eq::kRemovePoint), this);
    remove_->setObjectName(QStringLiteral("removePoint"));
    connect(remove_, &QAbstractButton::clicked, this, &FilterChooser::removePoint);
    grid->addWidget(power_, 1, 1);
    grid->addWidget(reset, 1, 2);
    grid->addWidget(add_, 1, 3);
    grid->addWidget(remove_, 1, 4);
    grid->addWidget(placeholder(), 1, 5);
    column->addLayout(grid);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("filterStatus"));
    setCaptionStyle(*status_);
    column->addWidget(status_);

    slopeRow_ = new QWidget(this);
    auto* slopeLayout = new QHBoxLayout(slopeRow_);
    slopeLayout->setContentsMargins(0, 0, 0, 0);
    slopeLayout->setSpacing(18);
    auto* slopeLabel = secondaryCaption(QStringLiteral("Steilheit"), slopeRow_);
    slopeLabel->setFixedWidth(82);
    // Each segment's value is a section count that the handler below parses with toInt into
    // band.sections; choosing "36 dB/Okt." gives value "3", so sections becomes 3.
    slope_ = new SegmentedControl(QStringLiteral("Steilheit"),
                                  {{QStringLiteral("12 dB/Okt."), QStringLiteral("1")},
                                   {QStringLiteral("24 dB/Okt."), QStringLiteral("2")},
                                   {QStringLiteral("36 dB/Okt."), QStringLiteral("3")},
                                   {QStringLiteral("48 dB/Okt."), QStringLiteral("4")}},
                                  slopeRow_);
    slope_->setObjectName(QStringLiteral("slope"));
    slope_->setToolTip(QString::fromUtf8(tooltip::eq::kSlope));
    // The segment buttons cover the control, so each needs the tooltip itself for it to show on
    // hover.
    for (int i = 0; i < 4; ++i)
        slope_->segmentButton(i)->setToolTip(QString::fromUtf8(tooltip::eq::kSlope));
    connect(slope_, &SegmentedControl::chosen, this, [this](const QString& value) {
        models::EQBand band = panel_.currentBand();
        band.sections = value.toInt();
        panel_.setCurrentBand(band);
    });
    // A fixed caption that reads the four segments from left to right.
    auto* gentle = secondaryCaption(QStringLiteral("Sanft → steil"), slopeRow_);
    gentle->setFixedWidth(156);
    gentle->setAlignment(Qt::AlignCenter);
    slopeLayout->addWidget(slopeLabel);
    slopeLayout->addWidget(slope_);
    slopeLayout->addWidget(gentle);
    slopeLayout->addStretch();
    column->addWidget(slopeRow_);

    explanation_ = secondaryCaption({}, this);
    explanation_->setObjectName(QStringLiteral("filterExplanation"));
    explanation_->setWordWrap(true);
    column->addWidget(explanation_);
}

// Reads the band from the panel each time, so it always shows the band the panel clamped to.
void FilterChooser::refresh() {
    const models::EQBand& band = panel_.currentBand();
    const int kind = models::code(band.kind);
    // A kind button lights only while the band is enabled and has that kind; a switched-off band
    // lights none.
    for (int code = 0; code < 4; ++code) kinds_[code]->setActive(band.enabled && code == kind);
    power_->setTitle(band.enabled ? QStringLiteral("Filter ausschalten")
                                  : QStringLiteral("Filter einschalten"));
    power_->setActive(band.enabled);
    // Adding stops at 16 bands and removing at one, so the list never grows past 16 or becomes
    // empty through these buttons.
    const auto count = panel_.model().editEQ().size();
    add_->setEnabled(count < 16);
    remove_->setEnabled(count > 1);
    const QString status =
        band.enabled ? QStringLiteral("Filter aktiv")
                     : QStringLiteral("Filter ausgeschaltet · Einstellungen bleiben gespeichert");
    if (status_->text() != status) status_->setText(status);
    setTextColour(*status_, band.enabled ? accent() : secondaryText());
    // The slope row appears only for cut kinds; its value is still set while hidden, so it is
    // current when the row appears.
    slopeRow_->setVisible(models::isCut(band.kind));
    slope_->setValue(QString::number(band.sections));
    const QString explanation = QString::fromUtf8(kKindExplanation[kind]);
    if (explanation_->text() != explanation) explanation_->setText(explanation);
}

// Tapping the band's own kind toggles it on or off. Tapping another kind switches to it and turns
// it on. For example, an enabled bell tapped on its own kind goes off; a bell tapped on high-pass
// becomes an enabled high-pass with dynamic cleared, because dynamic is left on only for bells.
void FilterChooser::tapKind(int code) {
    models::EQBand band = panel_.currentBand();
    const auto kind = models::allFilterKinds[code];
    if (band.kind == kind) {
        band.enabled = !band.enabled;
    } else {
        band.kind = kind;
        band.enabled = true;
        if (kind != models::FilterKind::bell) band.dynamic = false;
    }
    panel_.setCurrentBand(band);
}

// Sets a 25 Hz high-pass with 2 sections (the "24 dB/Okt." segment), enabled and not dynamic; the
// band's other fields keep their values.
void FilterChooser::applyRumblePreset() {
    models::EQBand band = panel_.currentBand();
    band.frequency = 25;
    band.kind = models::FilterKind::highPass;
    band.sections = 2;
    band.dynamic = false;
    band.enabled = true;
    panel_.setCurrentBand(band);
}

void FilterChooser::addPoint() {
    // addBand returns an index only when a band was added, and only then is it selected; the
    // refresh runs either way.
    if (const auto index = panel_.model().addBand(1000, 0)) panel_.select(*index);
    panel_.requestRefresh();
}

// The previous band is selected before the removal, so select() commits a typed value while its
// band still exists. With 5 bands and current 3, band 2 is selected and band 3 is removed. With
// current 0, index 0 stays selected and now shows the band that followed.
void FilterChooser::removePoint() {
    const int index = panel_.current();
    panel_.select(std::max(0, index - 1));
    panel_.model().removeBand(index);
    panel_.requestRefresh();
}

} // namespace kovix::view::eq
