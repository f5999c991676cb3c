// The dark box of the error alert, in the window's look: the heading "Hinweis" once, the message
// wrapped at a readable width, and one primary "OK" without a symbol. OK and Escape (and the
// window manager's close) both end it; finished() tells which. Main thread only.
#pragma once

#include <QDialog>

class QAbstractButton;
class QLabel;

namespace kovix::view {

class AlertBox final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMessageWidth = 380;

    explicit AlertBox(QWidget* parent = nullptr);

    QString message() const;
    void setMessage(const QString& message);
    QAbstractButton* okButton() const noexcept { return ok_; }

private:
    QLabel* message_;
    QAbstractButton* ok_;
};

} // namespace kovix::view
