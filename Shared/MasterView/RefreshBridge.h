// Folds a model's change signals into one refresh of a view per event-loop turn: a command may
// publish several fields, and a drag writes at pointer rate, but the view copies the model's state
// once, after the burst. The bridge is a child of its view, so a refresh still queued when the
// view goes is dropped with it. Main thread only.
#pragma once

#include <QObject>

#include <functional>

namespace kovix::view {

class RefreshBridge final : public QObject {
    Q_OBJECT

public:
    RefreshBridge(QObject* view, std::function<void()> refresh);

    // Every signal the model's own classes declare (not QObject's) asks for a refresh.
    void watchAllSignals(const QObject& model);

    // One signal asks for a refresh.
    template <typename Sender, typename Signal>
    void watch(const Sender* sender, Signal signal) {
        connect(sender, signal, this, &RefreshBridge::request);
    }

public slots:
    // Asks for the refresh at the next turn of the event loop; repeated requests before then
    // give one refresh.
    void request();

private:
    void run();

    std::function<void()> refresh_;
    bool pending_ = false;
};

} // namespace kovix::view
