// A failure of the audio output to start, as the user reads it: German text, with PortAudio's
// error number as the code (0 when no device can play the source's sample rate).
#pragma once

#include <stdexcept>
#include <string>

namespace kovix::platform {

class AudioOutputError : public std::runtime_error {
public:
    static constexpr const char* domain = "PortAudio";

    AudioOutputError(int code, const std::string& message);
    int code() const noexcept { return code_; }

    // No output device accepts two channels at this rate.
    static AudioOutputError noDeviceForRate(double sampleRate);
    // PortAudio refused a step (initialising, opening or starting the stream).
    static AudioOutputError failed(int code, const char* detail);

private:
    int code_;
};

} // namespace kovix::platform
