// A one-line label that shortens its text in the middle ("Stem Ba…: -14.2 dBFS") when its row
// is too narrow, so both ends of a long name and its value stay readable.
#pragma once

#include <QLabel>

namespace kovix::view {

class MiddleElidedLabel final : public QLabel {
public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const noexcept { return fullText_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString fullText_;
};

} // namespace kovix::view
