/*
 * Shows the session's stems as a console of rows, with the buttons that add stems or return
 * editing to the master sum, plus the shared output meters. The constructor builds the fixed parts
 * once and leaves the rows to refresh(). On each call, refresh() compares the ordered stem ids
 * with the existing rows, rebuilds them through rebuildRows() only on a mismatch, and then passes
 * each row its stem and whether it is the selected one. Button clicks call the model and refresh
 * at once.
 */
#include "StemConsole.h"

#include "ActionButton.h"
#include "CardFrame.h"
#include "CardParts.h"
#include "LiveMeters.h"
#include "MasterModel.h"
#include "RefreshBridge.h"
#include "StemRow.h"
#include "Tooltips.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kovix::view {
namespace {

// A width of 0 leaves the label unsized, so the caller can stretch it. The volume column uses this
// to take the space left over by the fixed-width columns.
QLabel* headerLabel(const QString& text, int width) {
    QLabel* label = captionText(text, QString());
    label->setWordWrap(false);
    if (width > 0) label->setFixedWidth(width);
    return label;
}

} // namespace

StemConsole::StemConsole(workflow::MasterModel& model, QWidget* parent)
    : QWidget(parent), model_(model), frame_(new CardFrame(QString())) {
    rowLayout(this, 0)->addWidget(frame_);
    auto* content = new QWidget;
    QVBoxLayout* column = columnLayout(content, 12);
    column->addWidget(buttonRow());

    emptyText_ = captionText(QStringLiteral("Gesang, Schlagzeug, Bass und weitere Gruppen "
                                            "gemeinsam laden. Diese Funktion trennt einen fertigen "
                                            "Song nicht automatisch in Stems."),
                             QStringLiteral("noStemsText"));
    column->addWidget(emptyText_);

    header_ = new QWidget;
    header_->setObjectName(QStringLiteral("stemHeader"));
    QHBoxLayout* header = rowLayout(header_, 10);
    header->addWidget(headerLabel(QStringLiteral("Stem auswählen"), 160));
    header->addWidget(headerLabel(QStringLiteral("Lautstärke · dB"), 0), 1);
    header->addWidget(headerLabel(QStringLiteral("Panorama · links / rechts"), 164));
    header->addWidget(headerLabel(QStringLiteral("Stumm / Solo"), 114));
    // The empty 30-pixel label keeps a header cell above the narrow last column of each row so the
    // columns line up.
    header->addWidget(headerLabel(QString(), 30));
    column->addWidget(header_);

    rowsBox_ = new QWidget;
    rowsLayout_ = columnLayout(rowsBox_, 0);
    column->addWidget(rowsBox_);

    column->addSpacing(4);
    column->addWidget(divider());
    column->addSpacing(4);
    column->addWidget(outputArea());
    frame_->setContent(content);

    auto* bridge = new RefreshBridge(this, [this] { refresh(); });
    bridge->watchAllSignals(model_);
    refresh();
}

QWidget* StemConsole::buttonRow() {
    auto* rowWidget = new QWidget;
    QHBoxLayout* row = rowLayout(rowWidget, 12);
    addStems_ = new ActionButton(QStringLiteral("Stems hinzufügen"), QStringLiteral("plus"), true);
    addStems_->setObjectName(QStringLiteral("addStemsButton"));
    addStems_->setOwnHelp(QString::fromUtf8(tooltip::stems::kAddStems));
    connect(addStems_, &QPushButton::clicked, this, [this] {
        model_.importStems();
        refresh();
    });
    masterSum_ = new ActionButton(QStringLiteral("Master-Summe"), QStringLiteral("sum"));
    masterSum_->setObjectName(QStringLiteral("masterSumButton"));
    masterSum_->setOwnHelp(QString::fromUtf8(tooltip::stems::kMasterSum));
    connect(masterSum_, &QPushButton::clicked, this, [this] {
        // Clearing the selected id puts cards 04 and 05 back on the master sum. refresh() then
        // marks this button primary because editingStem() turns false.
        model_.setSelectedStemID(std::nullopt);
        refresh();
    });
    row->addWidget(addStems_);
    row->addWidget(masterSum_);
    row->addStretch(1);
    QLabel* caption = captionText(QStringLiteral("Auswahl → Klangbearbeitung in 04 / 05"),
                                  QStringLiteral("selectionCaption"));
    caption->setWordWrap(false);
    row->addWidget(caption);
    return rowWidget;
}

QWidget* StemConsole::outputArea() {
    auto* area = new QWidget;
    QHBoxLayout* row = rowLayout(area, 24);
    // The meters read the model's sum readout, so they show the shared master output regardless of
    // which stem is selected.
    auto* meters = new LiveMeters(model_.sumReadout());
    meters->setObjectName(QStringLiteral("sumMeters"));
    row->addWidget(meters, 0, Qt::AlignTop);
    row->addStretch(1);
    auto* notes = new QWidget;
    notes->setFixedWidth(350);
    QVBoxLayout* column = columnLayout(notes, 8);
    column->addWidget(captionText(QStringLiteral("GEMEINSAMER MASTER-AUSGANG"),
                                  QStringLiteral("outputCaption"), accent()));
    column->addWidget(captionText(QStringLiteral("Original/Master vergleicht alle "
                                                 "Stem-Klangbearbeitungen und den Master zusammen. "
                                                 "Lautstärke, Panorama, Stumm und Solo bleiben "
                                                 "beim Vergleich gleich."),
                                  QStringLiteral("outputNote")));
    reanalyseHint_ = captionText(QStringLiteral("Nach Klang- oder Pegeländerungen die Summe neu "
                                                "analysieren, bevor du einen Mastering-Vorschlag "
                                                "berechnest."),
                                 QStringLiteral("reanalyseHint"), warningOrange());
    column->addWidget(reanalyseHint_);
    column->addStretch(1);
    row->addWidget(notes, 0, Qt::AlignTop);
    return area;
}

void StemConsole::rebuildRows() {
    // Deleting a row widget also removes it from rowsLayout_. The rows are then recreated in the
    // session's order, one per stem, so rows_[i] matches stems[i] afterwards.
    for (StemRow* row : rows_) delete row;
    rows_.clear();
    for (const models::StemTrack& stem : model_.session().stems) {
        auto* row = new StemRow(model_, stem);
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
    }
}

void StemConsole::refresh() {
    const std::vector<models::StemTrack>& stems = model_.session().stems;
    // The count is shown against 16, and the add button is disabled at that limit. For example, 16
    // stems read "16/16" and the button greys out, while 15 read "15/16" and it stays enabled.
    frame_->setHeading(QStringLiteral("STEM-MISCHPULT · ") + QString::number(stems.size()) +
                       QStringLiteral("/16"));
    setEnabledIfDifferent(addStems_, stems.size() < 16);
    masterSum_->setPrimary(!model_.editingStem());
    setVisibleIfDifferent(emptyText_, stems.empty());
    setVisibleIfDifferent(header_, !stems.empty());
    setVisibleIfDifferent(rowsBox_, !stems.empty());

    // The comparison depends on order. Rows [a, b] against stems [a, b] are kept, but stems [b, a]
    // or [a, c] trigger a full rebuild. The loop stops at the first mismatch.
    bool sameIds = rows_.size() == stems.size();
    for (std::size_t i = 0; sameIds && i < stems.size(); ++i)
        sameIds = rows_[i]->stemID() == stems[i].id;
    if (!sameIds) rebuildRows();
    for (std::size_t i = 0; i < stems.size(); ++i)
        rows_[i]->show(stems[i], model_.selectedStemID() == stems[i].id);
    // The reanalysis hint stays visible while the session holds no song profile.
    setVisibleIfDifferent(reanalyseHint_, !model_.session().song.has_value());
}

} // namespace kovix::view
