#include "KitStyle.h"

#include "Look.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

// The kit's images live in a static library: nothing would pull them into the program unless
// named here. Q_INIT_RESOURCE must be called outside any namespace.
static void loadKitImages() {
    Q_INIT_RESOURCE(kit);
}

namespace kovix::view {
namespace {

QString rgba(QColor colour, double opacity) {
    colour.setAlphaF(opacity);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

const QColor kWhite(255, 255, 255);

} // namespace

QColor actionForeground(bool primary) {
    if (primary) return accent();
    QColor white = kWhite;
    white.setAlphaF(0.85);
    return white;
}

const QString& kitStyleSheet() {
    // Later rules win over earlier ones of the same weight: the disabled title dims both looks.
    [[maybe_unused]] static const bool imagesLoaded = (loadKitImages(), true);
    static const QString sheet =
        QStringLiteral(
            // Buttons take the keyboard focus from Tab only: one that a click had focused
            // would be pressed again by the next Space.
            "QAbstractButton { qproperty-focusPolicy: TabFocus; }"
            "kovix--view--CardFrame { background-color: %1; border: 1px solid %2;"
            " border-radius: 10px; }"
            "kovix--view--CardFrame > QLabel#cardHeading { color: %3; }"
            "kovix--view--CardFrame > QLabel#cardHeading:disabled { color: %11; }"
            "kovix--view--ActionButton { background-color: %4; border: 1px solid %5;"
            " border-radius: 6px; color: %6; font-size: 11px; font-weight: 500;"
            " padding: 0px 6px; }"
            "kovix--view--ActionButton:pressed { background-color: %7; }"
            "kovix--view--ActionButton[primary=\"true\"] { background-color: %8;"
            " border: 1px solid %9; color: %3; }"
            "kovix--view--ActionButton[primary=\"true\"]:pressed { background-color: %10; }"
            "kovix--view--ActionButton:disabled { color: %11; }"
            "kovix--view--SegmentedControl QPushButton { background-color: %4;"
            " border: 1px solid %5; border-radius: 0px; color: %6; padding: 4px 10px; }"
            "kovix--view--SegmentedControl QPushButton:checked { background-color: %8;"
            " border: 1px solid %9; color: %3; }"
            "kovix--view--SegmentedControl QPushButton:disabled { color: %11; }"
            "kovix--view--SegmentedControl QPushButton[segment=\"first\"] {"
            " border-top-left-radius: 6px; border-bottom-left-radius: 6px; }"
            "kovix--view--SegmentedControl QPushButton[segment=\"last\"] {"
            " border-top-right-radius: 6px; border-bottom-right-radius: 6px; }")
            .arg(rgba(panel(), 1), rgba(kWhite, 0.055), rgba(accent(), 1), rgba(kWhite, 0.065),
                 rgba(kWhite, 0.10), rgba(actionForeground(false), 0.85), rgba(kWhite, 0.12),
                 rgba(accent(), 0.18), rgba(accent(), 0.35))
            .arg(rgba(accent(), 0.28), rgba(tertiaryText(), tertiaryText().alphaF())) +
        // Qt's own controls inside the window, in the same dark look: an unchecked box with an
        // edge that stands out from the card (3:1 and more), thin scroll bars without arrow
        // buttons, and input fields as tall as the buttons beside them.
        QStringLiteral(
            "QCheckBox::indicator:unchecked { background-color: %1; border: 1px solid %2;"
            " border-radius: 3px; }"
            "QCheckBox::indicator:unchecked:disabled { border: 1px solid %3; }"
            "QScrollBar:vertical { background: transparent; width: 10px; border: none; }"
            "QScrollBar:horizontal { background: transparent; height: 10px; border: none; }"
            "QScrollBar::handle { background-color: %4; border-radius: 3px; margin: 2px; }"
            "QScrollBar::handle:vertical { min-height: 40px; }"
            "QScrollBar::handle:horizontal { min-width: 40px; }"
            "QScrollBar::handle:hover { background-color: %5; }"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none;"
            " background: none; }"
            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
            "QComboBox[field=\"true\"], QLineEdit[field=\"true\"] { background-color: %6;"
            " border: 1px solid %7; border-radius: 6px; color: %8; padding: 0px 8px; }"
            "QComboBox[field=\"true\"]:disabled, QLineEdit[field=\"true\"]:disabled {"
            " color: %3; }"
            "QComboBox[field=\"true\"]::drop-down { border: none; background: transparent;"
            " width: 22px; }"
            "QComboBox[field=\"true\"]::down-arrow { image: url(:/kit/down-arrow.png); }"
            "QComboBox[field=\"true\"]::down-arrow:disabled {"
            " image: url(:/kit/down-arrow-disabled.png); }")
            .arg(rgba(windowBackground(), 1), rgba(kWhite, 0.45), rgba(kWhite, 0.15),
                 rgba(kWhite, 0.18), rgba(kWhite, 0.30), rgba(kWhite, 0.065), rgba(kWhite, 0.10),
                 rgba(primaryText(), primaryText().alphaF()));
    return sheet;
}

void setFieldLook(QWidget& field, int height) {
    field.setProperty("field", true);
    field.setFixedHeight(height);
}

void setPrimaryLook(QWidget& widget, bool primary) {
    const QVariant current = widget.property("primary");
    if (current.isValid() && current.toBool() == primary) return;
    widget.setProperty("primary", primary);
    // Style sheets read dynamic properties only when the widget is polished again.
    widget.style()->unpolish(&widget);
    widget.style()->polish(&widget);
    widget.update();
}

void paintFocusFrame(QPainter& painter, const QWidget& button, const QRect& rect) {
    if (!button.hasFocus()) return;
    QStyleOptionFocusRect option;
    option.initFrom(&button);
    option.rect = rect;
    option.backgroundColor = button.palette().color(QPalette::Window);
    painter.save();
    button.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &button);
    painter.restore();
}

} // namespace kovix::view
