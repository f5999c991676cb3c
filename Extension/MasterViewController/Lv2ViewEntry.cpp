// The LV2 entry of the bundle's view: one X11 view for both plug-ins, which hosts find through
// lv2ui_descriptor. instantiate opens a MasterViewController over the unit of the plug-in
// instance the host passes through instance-access; it returns null (the host then shows its own
// controls) when a required feature is missing, the instance is not one of this build's plug-ins
// or Qt cannot start. Nothing is thrown across the C interface. All calls come on the host's UI
// thread.
#include "MasterViewController.h"

#include "Lv2Features.h"
#include "PluginInstance.h"
#include "PluginUris.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <memory>

namespace {

using kovix::viewcontroller::MasterViewController;

using kovix::plugin::hostFeature;

// The plug-in instance behind the handle, when the handle is one of ours from this build.
kovix::plugin::PluginInstance* ourInstance(void* handle) {
    if (!handle) return nullptr;
    std::uint64_t magic = 0;
    std::memcpy(&magic, handle, sizeof magic);
    if (magic != kovix::plugin::kInstanceMagic) return nullptr;
    auto* instance = static_cast<kovix::plugin::PluginInstance*>(handle);
    if (instance->layout != kovix::plugin::kInstanceLayout || !instance->plugin) return nullptr;
    return instance;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    auto* instance = ourInstance(const_cast<void*>(hostFeature(features, LV2_INSTANCE_ACCESS_URI)));
    // ui:parent carries the window id as the pointer's value; 0 is no window.
    const auto parent = reinterpret_cast<std::uintptr_t>(hostFeature(features, LV2_UI__parent));
    if (!instance || parent == 0 || !write || !widget) return nullptr;
    try {
        kovix::viewcontroller::HostControls host{
            write, controller,
            static_cast<const LV2UI_Touch*>(hostFeature(features, LV2_UI__touch))};
        auto& plugin = *instance->plugin;
        auto view = std::make_unique<MasterViewController>(plugin.sharedUnit(), plugin.viewLoop(),
                                                           parent, host);
        if (const auto* resize =
                static_cast<const LV2UI_Resize*>(hostFeature(features, LV2_UI__resize)))
            resize->ui_resize(resize->handle, MasterViewController::kViewWidth,
                              MasterViewController::kViewHeight);
        *widget = reinterpret_cast<LV2UI_Widget>(static_cast<std::uintptr_t>(view->window()));
        return view.release();
    } catch (...) {
        return nullptr;
    }
}

void cleanup(LV2UI_Handle handle) {
    MasterViewController::close(static_cast<MasterViewController*>(handle));
}

// The model polls the unit; nothing the host reports on a port is needed.
void portEvent(LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*) {}

int idle(LV2UI_Handle handle) {
    static_cast<MasterViewController*>(handle)->idle();
    return 0;
}

const void* extensionData(const char* uri) {
    static const LV2UI_Idle_Interface idleInterface{idle};
    return std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
}

const LV2UI_Descriptor kDescriptor{kovix::plugin::kViewUri, instantiate, cleanup, portEvent,
                                   extensionData};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
