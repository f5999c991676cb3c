#pragma once

// Looking up what an LV2 host offers, for the plug-in's and the view's entries. Any thread; no
// allocation.
#include <lv2/core/lv2.h>

#include <cstring>

namespace kovix::plugin {

// The data of the feature with this URI in the host's null-terminated list; null when the host
// does not offer it (or offers it without data).
inline const void* hostFeature(const LV2_Feature* const* features, const char* uri) {
    for (; features && *features; ++features)
        if (std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
    return nullptr;
}

} // namespace kovix::plugin
