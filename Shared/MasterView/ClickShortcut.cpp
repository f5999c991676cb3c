/*
 * Binds a key sequence to a button's click; the shortcut is a child of the button, so it is
 * destroyed with the button.
 */
#include "ClickShortcut.h"

#include <QAbstractButton>
#include <QShortcut>

namespace kovix::view {

void addClickShortcut(QAbstractButton& button, const QKeySequence& keys) {
    auto* shortcut = new QShortcut(keys, &button);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &button, [&button] {
        if (button.isEnabled()) button.click();
    });
}

} // namespace kovix::view
