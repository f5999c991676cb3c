// The mastering export of 5-minute 44.1 kHz stereo music-like songs (normalisation on, LUFS
// −14, ceiling −1, 24-bit with dither) against ffmpeg's two-pass loudnorm (measure pass, then
// the linear apply pass writing a 24-bit WAV) of the same file, in the same run. Prints both
// wall times, the passes our export used, where its time went, and the ratio, for a song the
// static gain alone brings to the target and for one that needs the limiter.
//
// Usage: bench_export [seconds]   (default 300; the fixtures are made by sox in a temporary folder)

#include "AudioFiles.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int runShell(const std::string& command) {
    return std::system(command.c_str());
}

// The text of a command's standard output and error.
std::string captured(const std::string& command) {
    std::string text;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[4096];
    while (std::size_t got = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, got);
    pclose(pipe);
    return text;
}

// The value of "key" : "value" in loudnorm's JSON report.
std::string jsonValue(const std::string& report, const std::string& key) {
    const auto at = report.find("\"" + key + "\"");
    if (at == std::string::npos) return "0";
    const auto open = report.find('"', report.find(':', at) + 1);
    return report.substr(open + 1, report.find('"', open + 1) - open - 1);
}

// Stage boundaries from the export's progress: pass p reports (p + f) / 6 × 0.75, the integer
// writes 0.75 + 0.2 f, the replacement 1.0.
struct StageClock {
    Clock::time_point start = Clock::now();
    std::vector<double> passStarts; // seconds since start at the first report of each pass
    double writeStart = -1;
    double end = 0;

    void report(double fraction) {
        const double now = secondsSince(start);
        if (fraction < 0.75) {
            // Pass p reports fractions in (p, p + 1] × 0.125.
            const auto pass = std::size_t(std::ceil(fraction / 0.125 - 1e-9)) - 1;
            while (passStarts.size() <= pass) passStarts.push_back(now);
        } else if (fraction < 1.0) {
            if (writeStart < 0) writeStart = now;
        } else {
            end = now;
        }
    }
};

// Exports the song and runs ffmpeg's two passes on it; prints the comparison.
void compare(const char* title, const std::filesystem::path& song,
             const std::filesystem::path& folder) {
    kovix::models::Session session;
    session.loudnessMode = kovix::models::LoudnessMode::lufs;
    session.targetLUFS = -14;
    session.settings.ceiling = -1;
    session.exportOptions = {24, true, true};

    StageClock stages;
    const auto result = kovix::audio::AudioFiles::exportMaster(song, folder / "ours.wav", session,
                                                               [&](double f) { stages.report(f); });
    const double ours = secondsSince(stages.start);

    const std::string input = "ffmpeg -hide_banner -nostats -y -i '" + song.string() + "' ";
    const std::string target = "loudnorm=I=-14:TP=-1:LRA=11";
    const auto ffmpegStart = Clock::now();
    const std::string report = captured(input + "-af " + target + ":print_format=json -f null -");
    const double measurePass = secondsSince(ffmpegStart);
    const std::string apply = target + ":measured_I=" + jsonValue(report, "input_i") +
                              ":measured_TP=" + jsonValue(report, "input_tp") +
                              ":measured_LRA=" + jsonValue(report, "input_lra") +
                              ":measured_thresh=" + jsonValue(report, "input_thresh") +
                              ":offset=" + jsonValue(report, "target_offset") + ":linear=true";
    const auto applyStart = Clock::now();
    if (runShell(input + "-af " + apply + " -ar 44100 -c:a pcm_s24le '" +
                 (folder / "ffmpeg.wav").string() + "' >/dev/null 2>&1") != 0)
        std::fprintf(stderr, "ffmpeg apply pass failed\n");
    const double applyPass = secondsSince(applyStart);
    const double theirs = measurePass + applyPass;

    std::printf("%s\n", title);
    std::printf("  ours:   %.2f s, %zu render passes, master %.2f LUFS, true peak %.2f dBTP\n",
                ours, stages.passStarts.size(), result.profile.lufs.value_or(-180),
                result.profile.truePeak.value_or(-180));
    std::printf("          decode %.2f s", stages.passStarts.empty() ? 0.0 : stages.passStarts[0]);
    for (std::size_t p = 0; p < stages.passStarts.size(); ++p) {
        const double next =
            p + 1 < stages.passStarts.size() ? stages.passStarts[p + 1] : stages.writeStart;
        std::printf(", pass %zu %.2f s", p, next - stages.passStarts[p]);
    }
    std::printf(", writes + re-check + replace %.2f s\n", stages.end - stages.writeStart);
    std::printf("  ffmpeg: %.2f s (measure pass %.2f s, apply pass %.2f s)\n", theirs, measurePass,
                applyPass);
    std::printf("  ratio:  %.2fx faster (target 2x)\n", theirs / ours);
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 300;
    const auto folder = std::filesystem::temp_directory_path() / "km-bench-export";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string length = std::to_string(seconds);
    const std::string part = "\"|sox -R -r 44100 -n -c 2 -p synth ";
    const std::string bed = part + length + " pinknoise tremolo 4 80 tremolo 0.1 60 gain -10\" " +
                            part + length + " sine 55 tremolo 2 100 gain -8\" ";
    const std::string kicks = part + "0.5 sine 200:60 fade q 0.001 0.06 0.05 pad 0 0.44 repeat " +
                              std::to_string(2 * seconds - 1) + "\" ";
    // Pink noise pulsing at 4 Hz and swelling every 10 s over a pulsing 55 Hz bass: its peaks
    // stand about 12 dB above its loudness, so the static gain alone reaches −14 LUFS.
    // The same with a kick every half second: about 15 dB, so −14 LUFS under a −1 dB ceiling
    // needs the limiter, as in most real mixes, and the makeup converges over several passes.
    const auto open = folder / "open.wav";
    const auto kicked = folder / "kicked.wav";
    if (runShell("sox -R -m " + bed + "-b 24 '" + open.string() + "' 2>/dev/null") != 0 ||
        runShell("sox -R -m " + bed + kicks + "-b 24 '" + kicked.string() + "' 2>/dev/null") != 0) {
        std::fprintf(stderr, "sox failed\n");
        return 1;
    }
    std::printf(
        "%d s songs, 44.1 kHz stereo, 24-bit; export to LUFS -14, ceiling -1, 24-bit with dither\n",
        seconds);
    compare("song with open peaks (the gain after the chain reaches the target)", open, folder);
    compare("song with kicks (the limiter has to work)", kicked, folder);
    std::filesystem::remove_all(folder);
    return 0;
}
