// A segmented picker: one row of exclusive segments, each a title with a value. The user's click
// emits chosen(value); setValue() only moves the selection and emits nothing, so a view can
// follow its model without writing it back. Main thread only.
#pragma once

#include <QWidget>

#include <vector>

class QButtonGroup;
class QPushButton;

namespace kovix::view {

class SegmentedControl final : public QWidget {
    Q_OBJECT

public:
    struct Segment {
        QString title;
        QString value;
    };

    // `title` is hidden; it is the accessible name.
    SegmentedControl(const QString& title, std::vector<Segment> segments,
                     QWidget* parent = nullptr);

    // The selected segment's value, or empty when none is selected.
    QString value() const;
    // Selects the segment with this value; any other value clears the selection.
    void setValue(const QString& value);

    // The button of one segment, for tests and tooltips.
    QPushButton* segmentButton(int index) const;

signals:
    void chosen(const QString& value);

private:
    std::vector<Segment> segments_;
    QButtonGroup* group_;
};

} // namespace kovix::view
