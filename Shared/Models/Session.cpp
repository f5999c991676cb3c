/*
 * Checks a session against the format's limits and hands back a copy with clamped settings.
 * acceptable() joins every check with &&, so evaluation stops at the first failure. validated()
 * turns any failure into MasterError(invalidPreset).
 */
#include "Session.h"

#include "Inside.h"
#include "MasterError.h"

#include <algorithm>
#include <cmath>

namespace kovix::models {

namespace {
constexpr std::size_t maxStems = 16;
constexpr std::size_t maxBands = 16;

// Compares every pair. acceptable() calls this only after the stem count is known to be at most
// 16, so no more than 120 comparisons run.
bool uniqueIds(const std::vector<StemTrack>& stems) {
    for (std::size_t i = 0; i < stems.size(); ++i)
        for (std::size_t j = i + 1; j < stems.size(); ++j)
            if (stems[i].id == stems[j].id) return false;
    return true;
}

bool usableOrAbsent(const std::optional<Profile>& profile) {
    return !profile || profile->usable();
}

// The checks in their fixed order; the first failure decides.
bool acceptable(const Session& s) {
    using std::isfinite;
    // The eq list must hold 1 to 16 bands, and inside() also rejects NaN: e.g. an influence of NaN
    // or of 150 fails.
    return s.dynamics.valid() && s.pluginRole != PluginRole::unknown && s.mode != Mode::unknown &&
           s.stems.size() <= maxStems && uniqueIds(s.stems) &&
           std::all_of(s.stems.begin(), s.stems.end(),
                       [](const StemTrack& t) { return t.valid(); }) &&
           inside(s.sound.width, 0, 200) &&
           (s.exportOptions.bits == 16 || s.exportOptions.bits == 24) && !s.eq.empty() &&
           s.eq.size() <= maxBands &&
           std::all_of(s.eq.begin(), s.eq.end(), [](const EQBand& b) { return b.valid(); }) &&
           s.version == 1 && isfinite(s.influence) && isfinite(s.targetRMS) &&
           isfinite(s.targetLUFS) && inside(s.targetLUFS, -30, 0) &&
           s.loudnessMode != LoudnessMode::unknown && inside(s.influence, 0, 100) &&
           inside(s.targetRMS, -30, -8) && usableOrAbsent(s.reference) && usableOrAbsent(s.song);
}
} // namespace

Session Session::validated() const {
    if (!acceptable(*this)) throw MasterError(MasterError::Kind::invalidPreset);
    Session copy = *this;
    copy.settings = settings.clamped();
    return copy;
}

} // namespace kovix::models
