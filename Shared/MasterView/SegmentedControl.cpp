/*
 * Builds one checkable QPushButton per segment in an exclusive QButtonGroup, with each segment's
 * index as its button id. A click's id and checkedId() therefore index straight into segments_ to
 * find the value.
 */
#include "SegmentedControl.h"

#include "KitStyle.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace kovix::view {

SegmentedControl::SegmentedControl(const QString& title, std::vector<Segment> segments,
                                   QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), group_(new QButtonGroup(this)) {
    setAccessibleName(title);
    setStyleSheet(kitStyleSheet());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_->setExclusive(true);
    const int count = static_cast<int>(segments_.size());
    for (int index = 0; index < count; ++index) {
        auto* button = new QPushButton(segments_[index].title);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Tags each button by position for the style sheet. With one segment, index 0 matches
        // "first" before "last" is tested; with two segments, they are "first" and "last".
        button->setProperty("segment", index == 0           ? "first"
                                       : index == count - 1 ? "last"
                                                            : "middle");
        group_->addButton(button, index);
        row->addWidget(button);
    }
    // idClicked comes from clicks only, not from setChecked(), which is why setValue() emits
    // nothing.
    connect(group_, &QButtonGroup::idClicked, this,
            [this](int index) { emit chosen(segments_[index].value); });
}

QString SegmentedControl::value() const {
    const int index = group_->checkedId();
    return index < 0 ? QString() : segments_[index].value;
}

void SegmentedControl::setValue(const QString& value) {
    // Returns early when the value is already shown. A value that no segment has falls through the
    // loop to the clearing below.
    if (value == this->value()) return;
    for (std::size_t index = 0; index < segments_.size(); ++index) {
        if (segments_[index].value == value) {
            group_->button(static_cast<int>(index))->setChecked(true);
            return;
        }
    }
    // An exclusive group cannot uncheck its last button; lift the rule for that moment.
    group_->setExclusive(false);
    if (QAbstractButton* checked = group_->checkedButton()) checked->setChecked(false);
    group_->setExclusive(true);
}

QPushButton* SegmentedControl::segmentButton(int index) const {
    return static_cast<QPushButton*>(group_->button(index));
}

} // namespace kovix::view
