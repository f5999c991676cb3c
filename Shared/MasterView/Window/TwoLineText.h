// A status line that wraps at word boundaries and shows at most two lines: when the text needs
// more, the second line ends in "…". The lines are laid out with QTextLayout at the width the row
// gives, so the cut follows the real font, not a character count. Main thread only.
#pragma once

#include <QWidget>

namespace kovix::view {

class TwoLineText final : public QWidget {
    Q_OBJECT
    // Named as on Qt's own text widgets, so tools that read "text" read the whole status.
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit TwoLineText(QWidget* parent = nullptr);

    const QString& text() const noexcept { return text_; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The lines shown at `width`: at most two, the second elided when text is left over.
    QStringList shownLines(int width) const;

    QString text_;
};

} // namespace kovix::view
