#pragma once

// The URIs under which hosts find the plug-in bundle's two plug-ins (one per channel layout of
// the unit) and its state keys. Changing any of them orphans every saved host project.

namespace kovix::plugin {

inline constexpr const char* kStereoUri = "urn:kovixmaster:master:stereo";
inline constexpr const char* kMonoUri = "urn:kovixmaster:master:mono";
// The one view of both plug-ins (an X11 window that hosts embed).
inline constexpr const char* kViewUri = "urn:kovixmaster:master:view";
inline constexpr const char* kStateParametersKey = "urn:kovixmaster:state:KMParameters";
inline constexpr const char* kStateSessionKey = "urn:kovixmaster:state:KMSession";

} // namespace kovix::plugin
