#pragma once

// What the plug-in tests share: the bundle from the build tree (LV2_PATH names only its
// folder, so no installed copy can answer instead), test signals, a scratch folder and the
// command runner for the real command-line hosts.

#include "Lv2OfflineHost.h"
#include "PluginUris.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kovix::test {

using lv2host::Audio;

inline const std::string kStereo = plugin::kStereoUri, kMono = plugin::kMonoUri;

inline lv2host::World& bundleWorld() {
    static lv2host::World* world = [] {
        setenv("LV2_PATH", KM_LV2_BUNDLE_FOLDER, 1);
        return new lv2host::World();
    }();
    return *world;
}

// Deterministic noise with a 200 Hz tone, at a peak of about `peak`.
inline Audio noiseAndTone(double rate, size_t frames, size_t channels, float peak) {
    Audio audio{rate, std::vector<std::vector<float>>(channels, std::vector<float>(frames))};
    uint32_t state = 22222u;
    for (size_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < channels; ++c) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            const double noise = static_cast<double>(state) / 4294967296.0 - 0.5;
            audio.channels[c][f] = static_cast<float>(
                peak * (0.5 * noise + 0.5 * std::sin(2 * M_PI * 200 * f / rate + c)));
        }
    return audio;
}

// The RMS level in dB of samples[from...].
inline double rmsDb(const std::vector<float>& samples, size_t from) {
    double sum = 0;
    for (size_t i = from; i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
    return 10 * std::log10(sum / (samples.size() - from));
}

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kovix-lv2-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct CommandResult {
    int exitCode;
    std::string output; // stdout and stderr
};

// Runs a shell command line with the bundle's LV2_PATH (and, in sanitizer builds, the
// sanitizer runtime preloaded into the host, which is not built with it).
inline CommandResult runCommand(const std::string& command) {
    std::string line =
        "LV2_PATH='" KM_LV2_BUNDLE_FOLDER "' " KM_HOST_ENVIRONMENT " " + command + " 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    CommandResult result{-1, {}};
    if (!pipe) return result;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline bool sameSamples(const Audio& a, const Audio& b) {
    return a.channels == b.channels;
}

} // namespace kovix::test
