// One row of the stem console: the select button (the stem's name, highlighted while the stem is
// edited), level slider and field, pan slider and its caption (a click centres it), mute, solo
// and remove. Every edit goes through the model's stem commands by the stem's id; the model
// drops an edit that would make the stem invalid, and the row shows the stored value again.
//
// show() updates the row in place from a stem value, so a drag keeps its slider while the model
// republishes at pointer rate. Main thread only; the model must outlive the row.
#pragma once

#include "StemTrack.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QToolButton;

namespace kovix::workflow {
class MasterModel;
}

namespace kovix::view {

class NumberField;
class SmoothSlider;

class StemRow final : public QWidget {
    Q_OBJECT

public:
    StemRow(workflow::MasterModel& model, const models::StemTrack& stem, QWidget* parent = nullptr);

    const models::Uuid& stemID() const noexcept { return stem_.id; }
    void show(const models::StemTrack& stem, bool selected);

private:
    void edit(const std::function<void(models::StemTrack&)>& change);
    QToolButton* toggle(const QString& caption, const QString& objectName, const QString& help);
    void showToggle(QToolButton* button, const QString& symbol, bool active);
    void showName();

    workflow::MasterModel& model_;
    models::StemTrack stem_;
    QPushButton* select_;
    SmoothSlider* level_;
    NumberField* levelField_;
    SmoothSlider* pan_;
    QPushButton* panCaption_;
    QToolButton* mute_;
    QToolButton* solo_;
};

} // namespace kovix::view
