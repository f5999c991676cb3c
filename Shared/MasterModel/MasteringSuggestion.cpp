/*
 * Turns measured profiles into a suggested master setting. monoLoudnessOffset gives the correction
 * a caller puts into SuggestionContext. suggestedSettings starts from default Settings, derives
 * shelves, ratio, threshold and makeup from the song, and takes ceiling and bypass from the
 * session.
 */
#include "MasteringSuggestion.h"

#include <algorithm>

namespace kovix::workflow {

namespace {

// 10 * log10(2): two speakers playing the same mono signal.
constexpr double monoOnTwoSpeakersDb = 3.01029995664;

} // namespace

double monoLoudnessOffset(const models::Profile& song, std::optional<std::uint32_t> busChannels) {
    const bool mono = song.channelCount == 1;
    const bool playedOnTwo = !busChannels || *busChannels == 2;
    return mono && playedOnTwo ? monoOnTwoSpeakersDb : 0;
}

models::Settings suggestedSettings(const models::Session& session, const models::Profile& song,
                                   const SuggestionContext& context) {
    const models::Profile& s = song;
    const std::optional<models::Profile>& reference = session.reference;
    // influence is a percentage. For example, at 50 a reference low of 2 and a song low of -3 give
    // (2 - -3) * 0.5 = 2.5 dB.
    const double k = session.influence / 100;

    models::Settings settings;
    double crestTarget = session.preserveDynamics ? 14 : 10;
    if (reference) {
        settings.low = static_cast<float>(std::clamp((reference->low - s.low) * k, -6.0, 6.0));
        settings.high = static_cast<float>(std::clamp((reference->high - s.high) * k, -6.0, 6.0));
        // The crest target moves from the song's own crest towards the reference's. At influence 0
        // it equals the song's crest, so excess is 0.
        crestTarget = s.crest + (reference->crest - s.crest) * k;
    }
    const double excess = std::max(0.0, s.crest - crestTarget);
    // Example: crest 16 without preserveDynamics gives target 10, excess 6 and ratio 1.3 + 6 / 5 =
    // 2.5. With preserveDynamics the target is 14, excess 2 and ratio 1.2.
    settings.ratio = static_cast<float>(session.preserveDynamics ? std::min(1.6, 1 + excess / 10)
                                                                 : std::min(3.0, 1.3 + excess / 5));
    // The threshold sits 6 dB above the song's RMS. RMS -20 gives -14, while RMS -10 would give -4
    // and is held at -8.
    settings.threshold = static_cast<float>(std::clamp(s.rms + 6, -32.0, -8.0));

    // LUFS counts only when the song has a measurement. Example: target -14, a mono song at -20
    // and offset 3.01 give a gain of 2.99 dB. Otherwise the RMS gap is used.
    const double gain = session.loudnessMode == models::LoudnessMode::lufs && s.lufs
                            ? session.targetLUFS - (*s.lufs + context.loudnessOffset)
                            : session.targetRMS - s.rms;
    settings.makeup = context.keepOutputGain ? session.settings.makeup
                                             : static_cast<float>(std::clamp(gain, -24.0, 24.0));
    settings.ceiling = session.settings.ceiling;
    settings.bypass = session.settings.bypass;
    // The suggestion always resets mix to fully wet and input gain to 0.
    settings.mix = 100;
    settings.input = 0;
    return settings;
}

} // namespace kovix::workflow
