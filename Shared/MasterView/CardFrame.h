// The frame of every card: the heading as written (numbered capitals such as "01  DEIN SONG"),
// 10-point semibold with 1.3 letter spacing in `accent`, 12 points above the content, 18 points of
// margin, the `panel` fill with corner radius 10 and a faint 1-point outline. Takes the full width
// it is offered, content at the top left. Main thread only.
#pragma once

#include <QFrame>

class QLabel;
class QVBoxLayout;

namespace kovix::view {

class CardFrame final : public QFrame {
    Q_OBJECT

public:
    explicit CardFrame(const QString& heading, QWidget* parent = nullptr);

    QString heading() const;
    // Headings that follow the model (a stem's name, a count) change in place.
    void setHeading(const QString& heading);
    // Takes ownership of `content` and places it under the heading.
    void setContent(QWidget* content);

private:
    QLabel* heading_;
    QVBoxLayout* layout_;
};

} // namespace kovix::view
