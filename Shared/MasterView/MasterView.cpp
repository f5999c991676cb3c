#include "MasterView.h"

#include "KitStyle.h"
#include "Look.h"
#include "MasterModel.h"
#include "TransportBar.h"
#include "Window/CardColumn.h"
#include "Window/ErrorAlert.h"
#include "Window/StatusBar.h"
#include "Window/ViewTrace.h"
#include "Window/WindowHeader.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kovix::view {
namespace {

// A one-point separator line at 40 % opacity.
class Divider final : public QWidget {
public:
    Divider() {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor line = primaryText();
        line.setAlphaF(line.alphaF() * 0.4f * 0.5f); // the separator's own half strength, at 40 %
        painter.fillRect(rect(), line);
    }
};

} // namespace

MasterView::MasterView(workflow::MasterModel& model, QWidget* parent)
    : QWidget(parent), column_(new CardColumn(model)) {
    setObjectName(QStringLiteral("masterView"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // The window's own colours, also inside a host whose palette differs. Only the enabled
    // groups: the look's disabled colours must still dim whatever a running job disables.
    QPalette colours = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Window, windowBackground());
        colours.setColor(group, QPalette::WindowText, primaryText());
        colours.setColor(group, QPalette::Highlight, accent());
    }
    setPalette(colours);
    setAutoFillBackground(true);
    // Qt's own controls of the window (scroll bars, checkboxes, fields) in the kit's look.
    setStyleSheet(kitStyleSheet());
    // The keyboard focus starts here, not on the first button of the window, and a click on a
    // button (which takes no focus) moves it back here: Space then presses no button the user
    // did not go to with Tab.
    setFocusPolicy(Qt::ClickFocus);
    setFocus(Qt::OtherFocusReason);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new WindowHeader(model.isPlugin());
    header->setObjectName(QStringLiteral("windowHeader"));
    stack->addWidget(header);
    auto* transport = new TransportBar(model);
    transport->setObjectName(QStringLiteral("transportBar"));
    stack->addWidget(transport);
    stack->addWidget(new Divider);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("cardScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    column_->setObjectName(QStringLiteral("cardColumn"));
    scroll->setWidget(column_);
    scroll->viewport()->setAutoFillBackground(false);
    column_->setAutoFillBackground(false);
    stack->addWidget(scroll, 1);

    stack->addWidget(new Divider);
    auto* status = new StatusBar(model);
    status->setObjectName(QStringLiteral("statusBar"));
    stack->addWidget(status);

    new ErrorAlert(model, *this);
    ViewTrace::installFromEnvironment(*this);
}

} // namespace kovix::view
