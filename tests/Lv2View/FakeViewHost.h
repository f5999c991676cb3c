#pragma once

// A small LV2 host for the bundle's view, in process: it loads the built plug-in and view shared
// objects from the bundle folder, runs a plug-in instance on silence, and opens views over it
// with the host features it chooses to offer (instance-access, a real X parent window,
// ui:resize, ui:touch). It records what the view sends the host: control writes, touches and
// the resize request. The bundle's Turtle gives the expected port indices.
#include "PluginInstance.h"

#include <QApplication>
#include <QWidget>

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <xcb/xcb.h>

#include <dlfcn.h>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kovix::test {

inline const std::string kBundle = KM_LV2_BUNDLE_FOLDER "/kovixmaster.lv2";

// The control port of each symbol, read from the bundle's Turtle.
inline std::map<std::string, std::uint32_t> controlPorts() {
    std::ifstream file(kBundle + "/kovixmaster.ttl");
    std::stringstream text;
    text << file.rdbuf();
    const std::string turtle = text.str();
    const std::string stereo = turtle.substr(0, turtle.find("<urn:kovixmaster:master:mono>"));
    // Each port reads "lv2:index N ;" followed by "lv2:symbol "NAME" ;".
    std::map<std::string, std::uint32_t> ports;
    const std::string index = "lv2:index ", symbol = "lv2:symbol \"";
    for (auto at = stereo.find(index); at != std::string::npos; at = stereo.find(index, at + 1)) {
        const auto number =
            static_cast<std::uint32_t>(std::stoul(stereo.substr(at + index.size())));
        const auto name = stereo.find(symbol, at) + symbol.size();
        ports[stereo.substr(name, stereo.find('"', name) - name)] = number;
    }
    return ports;
}

inline void* openObject(const std::string& name) {
    void* object = dlopen((kBundle + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!object) throw std::runtime_error(dlerror());
    return object;
}

inline const LV2_Descriptor& pluginDescriptor() {
    static const auto* descriptor = [] {
        auto entry = reinterpret_cast<LV2_Descriptor_Function>(
            dlsym(openObject("kovixmaster.so"), "lv2_descriptor"));
        return entry(0); // stereo
    }();
    return *descriptor;
}

inline const LV2UI_Descriptor& viewDescriptor() {
    static const auto* descriptor = [] {
        auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(
            dlsym(openObject("kovixmaster_view.so"), "lv2ui_descriptor"));
        return entry(0);
    }();
    return *descriptor;
}

// A stereo plug-in instance on 48 kHz silence. Only the control ports a test automates are
// connected, so the others keep the unit's values.
class FakePlugin {
public:
    static constexpr std::uint32_t kBlock = 512;

    FakePlugin() {
        handle_ =
            pluginDescriptor().instantiate(&pluginDescriptor(), 48000, kBundle.c_str(), features_);
        if (!handle_) throw std::runtime_error("plug-in refused to instantiate");
        const LV2_Descriptor& d = pluginDescriptor();
        d.connect_port(handle_, plugin::kLatencyPort, &latency_);
        for (std::uint32_t c = 0; c < 2; ++c) {
            d.connect_port(handle_, plugin::audioInputPort(c), input_[c].data());
            d.connect_port(handle_, plugin::audioOutputPort(2, c), output_[c].data());
        }
        d.activate(handle_);
    }
    ~FakePlugin() {
        if (handle_) free();
    }
    FakePlugin(const FakePlugin&) = delete;
    FakePlugin& operator=(const FakePlugin&) = delete;

    // The host frees the plug-in (also while a view is open).
    void free() {
        pluginDescriptor().cleanup(handle_);
        handle_ = nullptr;
    }
    LV2_Handle handle() const { return handle_; }
    audiounit::MasterAudioUnit& unit() const {
        return static_cast<plugin::PluginInstance*>(handle_)->plugin->unit();
    }
    // A host automation change: the port's new value, applied by the next run.
    void automate(std::uint32_t port, float value) {
        controls_[port] = value;
        pluginDescriptor().connect_port(handle_, port, &controls_[port]);
    }
    void run(std::uint32_t frames = kBlock) {
        for (std::uint32_t done = 0; done < frames; done += kBlock)
            pluginDescriptor().run(handle_, std::min(kBlock, frames - done));
    }

private:
    const LV2_Feature* features_[1] = {nullptr};
    LV2_Handle handle_ = nullptr;
    float latency_ = 0;
    std::array<float, plugin::kParameterPortCount> controls_{};
    std::array<std::array<float, kBlock>, 2> input_{};
    std::array<std::array<float, kBlock>, 2> output_{};
};

// A top-level X window of the host that a view embeds into.
class HostWindow {
public:
    HostWindow() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_)) throw std::runtime_error("no X display");
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1040, 820,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }
    ~HostWindow() {
        xcb_destroy_window(connection_, window_);
        xcb_disconnect(connection_);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    xcb_window_t id() const { return window_; }

private:
    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
};

struct HostOffer {
    bool instanceAccess = true;
    bool parent = true;
    bool touch = true;
    bool resize = true;
    void* instance = nullptr; // null: the plug-in's own handle
};

// One call of the view into the host, in the order they came.
struct HostCall {
    enum Kind { write, touch, release } kind;
    std::uint32_t port;
    float value = 0;            // writes
    std::uint32_t size = 0;     // writes
    std::uint32_t protocol = 0; // writes
};

// One view as a host opens it; handle() is null when the view refused.
class FakeView {
public:
    FakeView(const FakePlugin& plugin, HostOffer offer = {}) {
        resize_ = {this, [](LV2UI_Feature_Handle self, int width, int height) {
                       static_cast<FakeView*>(self)->resized = {width, height};
                       return 0;
                   }};
        touch_ = {this, [](LV2UI_Feature_Handle self, std::uint32_t port, bool grabbed) {
                      static_cast<FakeView*>(self)->calls.push_back(
                          {grabbed ? HostCall::touch : HostCall::release, port});
                  }};
        std::vector<LV2_Feature> offered;
        if (offer.instanceAccess)
            offered.push_back(
                {LV2_INSTANCE_ACCESS_URI, offer.instance ? offer.instance : plugin.handle()});
        if (offer.parent)
            offered.push_back(
                {LV2_UI__parent, reinterpret_cast<void*>(std::uintptr_t{window_.id()})});
        if (offer.resize) offered.push_back({LV2_UI__resize, &resize_});
        if (offer.touch) offered.push_back({LV2_UI__touch, &touch_});
        features_ = offered;
        std::vector<const LV2_Feature*> list;
        for (const auto& f : features_) list.push_back(&f);
        list.push_back(nullptr);
        handle_ = viewDescriptor().instantiate(
            &viewDescriptor(), "urn:kovixmaster:master:stereo", kBundle.c_str(),
            [](LV2UI_Controller self, std::uint32_t port, std::uint32_t size,
               std::uint32_t protocol, const void* buffer) {
                float value;
                std::memcpy(&value, buffer, sizeof value);
                static_cast<FakeView*>(self)->calls.push_back(
                    {HostCall::write, port, value, size, protocol});
            },
            this, &widget_, list.data());
    }
    ~FakeView() { close(); }
    FakeView(const FakeView&) = delete;
    FakeView& operator=(const FakeView&) = delete;

    LV2UI_Handle handle() const { return handle_; }
    void close() {
        if (handle_) viewDescriptor().cleanup(handle_);
        handle_ = nullptr;
    }
    void idle() const {
        const auto* idle = static_cast<const LV2UI_Idle_Interface*>(
            viewDescriptor().extension_data(LV2_UI__idleInterface));
        idle->idle(handle_);
    }
    // Idles as a host does (every few milliseconds) until the condition holds or 2 s pass.
    bool idleUntil(const std::function<bool()>& condition) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            idle();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void idleFor(std::chrono::milliseconds duration) const {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The view's top-level widget: the one whose X window the view handed the host.
    QWidget* root() const {
        return QWidget::find(static_cast<WId>(reinterpret_cast<std::uintptr_t>(widget_)));
    }
    template <class Widget>
    Widget* find(const QString& name) const {
        return root()->findChild<Widget*>(name);
    }

    std::vector<HostCall> calls;
    std::optional<std::pair<int, int>> resized;

private:
    HostWindow window_;
    LV2UI_Resize resize_{};
    LV2UI_Touch touch_{};
    std::vector<LV2_Feature> features_;
    LV2UI_Widget widget_ = nullptr;
    LV2UI_Handle handle_ = nullptr;
};

} // namespace kovix::test
