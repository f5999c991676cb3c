#include "PreviewRuntime.h"

#include "PreviewSupport.h"

#include <string>

namespace kovix::audio {

PreviewRuntime& PreviewRuntime::process() {
    static PreviewRuntime runtime;
    return runtime;
}

PreviewRuntime::PreviewRuntime()
    : playback_(std::make_shared<platform::SerialQueue>(std::string(vendorPrefix) +
                                                        ".master.playback")),
      stems_(std::make_shared<platform::SerialQueue>(std::string(vendorPrefix) +
                                                     ".master.stems")),
      device_(std::make_shared<platform::OutputDevice>()) {}

PreviewRuntime::~PreviewRuntime() {
    // A stem build may end a song preview, which stops its output on the playback queue:
    // the stem queue runs out first.
    stems_->close();
    playback_->close();
    device_->close();
}

std::shared_ptr<platform::AudioOutput> makeDeviceOutput() {
    return PreviewRuntime::process().device()->makeOutput();
}

} // namespace kovix::audio
