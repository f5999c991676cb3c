/*
 * Coalesces requests with a pending flag. request() queues run() only when no run is queued yet.
 * run() clears the flag before calling the refresh, so a request made during the refresh queues
 * the next one.
 */
#include "RefreshBridge.h"

#include <QMetaMethod>

namespace kovix::view {

RefreshBridge::RefreshBridge(QObject* view, std::function<void()> refresh)
    : QObject(view), refresh_(std::move(refresh)) {}

void RefreshBridge::watchAllSignals(const QObject& model) {
    const QMetaObject* meta = model.metaObject();
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("request()"));
    // Starting at QObject's method count skips signals such as destroyed(), which QObject itself
    // declares.
    for (int index = QObject::staticMetaObject.methodCount(); index < meta->methodCount();
         ++index) {
        const QMetaMethod method = meta->method(index);
        if (method.methodType() == QMetaMethod::Signal) connect(&model, method, this, slot);
    }
}

void RefreshBridge::request() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(this, &RefreshBridge::run, Qt::QueuedConnection);
}

void RefreshBridge::run() {
    pending_ = false;
    refresh_();
}

} // namespace kovix::view
