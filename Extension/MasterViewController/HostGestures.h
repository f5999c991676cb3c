#pragma once

// The unit's gestures sent on to an LV2 host: the unit reports every touch, value and release
// of the view's edits to its parameter tree's host observers; this observer turns them into the
// host's calls on the control port that carries the parameter. Values go through the host's
// write function (a float in the port's protocol 0), touches and releases through the host's
// ui:touch feature when it offers one (without it the host learns values only). Host automation
// does not pass here: the view's model polls the unit for it, so nothing echoes back to the host.
//
// Threads: the host's UI thread; the tree calls the observer there, during the view's edits.
// Lifetime: registered at construction and removed at destruction, which must happen before the
// host's write function and controller become invalid (the view's cleanup).
#include "ParameterTree.h"

#include <lv2/ui/ui.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace kovix::viewcontroller {

struct HostControls {
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2UI_Touch* touch = nullptr; // null: the host offers no ui:touch
};

class HostGestures {
public:
    HostGestures(platform::ParameterTree& tree, HostControls host);
    ~HostGestures();
    HostGestures(const HostGestures&) = delete;
    HostGestures& operator=(const HostGestures&) = delete;

    // The control port that carries the parameter at this address, as the bundle's Turtle
    // numbers it; none for an address without a port.
    static std::optional<std::uint32_t> controlPort(platform::ParameterAddress address);

private:
    void send(const platform::ParameterEvent& event) const;

    platform::ParameterTree& tree_;
    HostControls host_;
    platform::ParameterTree::ObserverToken token_;
};

} // namespace kovix::viewcontroller
