#pragma once

// The port layout shared by the bundle's generated Turtle and the plug-in binary: the 159
// parameters first, in tree order, as input controls; then the latency output; then the audio
// inputs and outputs (one or two of each).

#include <cstdint>

namespace kovix::plugin {

inline constexpr std::uint32_t kParameterPortCount = 159;
inline constexpr std::uint32_t kLatencyPort = kParameterPortCount;

constexpr std::uint32_t audioInputPort(std::uint32_t channel) {
    return kLatencyPort + 1 + channel;
}
constexpr std::uint32_t audioOutputPort(std::uint32_t channels, std::uint32_t channel) {
    return kLatencyPort + 1 + channels + channel;
}
constexpr std::uint32_t portCount(std::uint32_t channels) {
    return kLatencyPort + 1 + 2 * channels;
}

} // namespace kovix::plugin
