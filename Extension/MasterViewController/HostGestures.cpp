/*
 * Forwards the view's parameter edits to an LV2 host. The constructor registers send as an
 * observer on the unit's tree, and the destructor removes it by the token. send maps each event's
 * address to a control port, then calls the host's touch feature for touches and releases, or its
 * write function for values.
 */
#include "HostGestures.h"

#include "ParameterTable.h"

#include <algorithm>

namespace kovix::viewcontroller {

HostGestures::HostGestures(platform::ParameterTree& tree, HostControls host)
    : tree_(tree), host_(host) {
    token_ = tree_.addParameterObserver([this](const platform::ParameterEvent& e) { send(e); });
}

HostGestures::~HostGestures() {
    tree_.removeParameterObserver(token_);
}

// The Turtle writes one control port per parameter, in the table's order.
std::optional<std::uint32_t> HostGestures::controlPort(platform::ParameterAddress address) {
    // A linear search over the table on every event. The entry's index is the port number, so the
    // third description maps to port 2.
    const auto parameters = audiounit::parameterDescriptions();
    const auto found = std::find_if(parameters.begin(), parameters.end(),
                                    [&](const auto& p) { return p.spec.address == address; });
    if (found == parameters.end()) return std::nullopt;
    return static_cast<std::uint32_t>(found - parameters.begin());
}

void HostGestures::send(const platform::ParameterEvent& event) const {
    const auto port = controlPort(event.address);
    // An address missing from the table produces no host call, whatever the event's type.
    if (!port) return;
    switch (event.eventType) {
        case platform::ParameterEventType::touch:
            if (host_.touch) host_.touch->touch(host_.touch->handle, *port, true);
            break;
        case platform::ParameterEventType::value: {
            const float value = event.value;
            // Copied into a local float so the host reads exactly sizeof(float) bytes from a
            // stable address.
            host_.write(host_.controller, *port, sizeof value, 0, &value);
            break;
        }
        case platform::ParameterEventType::release:
            if (host_.touch) host_.touch->touch(host_.touch->handle, *port, false);
            break;
    }
}

} // namespace kovix::viewcontroller
