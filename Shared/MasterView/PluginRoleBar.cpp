/*
 * Builds the role bar from three parts: a fixed-width title with a slider symbol, a two-segment
 * picker and a wrapping caption below them. The picker's values are the raw values of
 * PluginRole::stem and PluginRole::master. A click passes the chosen raw value to the model's
 * setPluginRole() and then calls refresh(). refresh() re-reads the session, sets the picker with
 * its signals blocked and picks the caption from pluginStem(). The picker therefore always ends up
 * showing what the model holds, not what was clicked.
 */
#include "PluginRoleBar.h"

#include "Look.h"
#include "MasterModel.h"
#include "SegmentedControl.h"
#include "SymbolIcon.h"
#include "Tooltips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kovix::view {
namespace {

// The title column's fixed width; the picker takes the rest of the row through its stretch factor
// of 1.
constexpr int kTitleWidth = 132;

QWidget* roleTitle() {
    auto* title = new QWidget;
    title->setFixedWidth(kTitleWidth);
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* symbol = new QLabel;
    constexpr int size = 12;
    symbol->setPixmap(
        symbolIcon(QStringLiteral("slider.horizontal.3"), primaryText()).pixmap(QSize(size, size)));
    auto* text = new QLabel(QStringLiteral("Plugin-Einsatz"));
    setCaptionStyle(*text);
    row->addWidget(symbol);
    row->addWidget(text);
    row->addStretch(1);
    return title;
}

} // namespace

PluginRoleBar::PluginRoleBar(workflow::MasterModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      picker_(new SegmentedControl(
          QStringLiteral("Plugin-Einsatz"),
          {{QStringLiteral("Stem / Einzelspur"),
            QString::fromUtf8(models::rawValue(models::PluginRole::stem))},
           {QStringLiteral("Master / Gesamtsumme"),
            QString::fromUtf8(models::rawValue(models::PluginRole::master))}})),
      caption_(new QLabel) {
    picker_->setObjectName(QStringLiteral("rolePicker"));
    picker_->setToolTip(QString::fromUtf8(tooltip::transport::kPluginRole));
    caption_->setObjectName(QStringLiteral("roleCaption"));
    setCaptionStyle(*caption_);
    caption_->setWordWrap(true);
    setTextColour(*caption_, secondaryText());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(roleTitle());
    row->addWidget(picker_, 1);
    column->addLayout(row);
    column->addWidget(caption_);

    connect(picker_, &SegmentedControl::chosen, this, [this](const QString& role) {
        model_.setPluginRole(models::pluginRoleFromRawValue(role.toStdString()));
        refresh(); // a refused switch snaps back
    });
    refresh();
}

void PluginRoleBar::refresh() {
    // The picker's signals are blocked while it is moved to the session's role, so this program
    // update cannot be taken for a user's choice and written back.
    const QSignalBlocker blocker(picker_);
    picker_->setValue(QString::fromUtf8(models::rawValue(model_.session().pluginRole)));
    const QString caption =
        model_.pluginStem()
            ? QStringLiteral(
                  "Stem / Einzelspur: Klang formen und laute Stellen zähmen. Kein "
                  "Master-Limiter; Pegel über 0 dBFS können an die nächste DAW-Stufe "
                  "weitergegeben werden.")
            : QStringLiteral(
                  "Master / Gesamtsumme: den kompletten Mix bearbeiten. Limiter und "
                  "Stereo-Breite sind aktiv; die Peak-Grenze stellst du in Bereich 05 "
                  "ein.");
    // Setting the text only when it changed spares the word-wrapping label a new layout on every
    // refresh.
    if (caption_->text() != caption) caption_->setText(caption);
}

} // namespace kovix::view
