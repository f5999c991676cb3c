// The framed button of the filter chooser: an optional symbol and a one-line title (shrinking to
// 85 % before it is cut), 30 high and as wide as its cell; accent-tinted while active. The help
// text is its tooltip. Main thread only.
#pragma once

#include <QAbstractButton>

namespace kovix::view::eq {

class FramedButton final : public QAbstractButton {
    Q_OBJECT

public:
    FramedButton(const QString& title, const QString& symbol, const QString& help,
                 QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setActive(bool active);
    bool isActive() const noexcept { return active_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    bool active_ = false;
};

} // namespace kovix::view::eq
