/*
 * Creates stems and checks whether one is acceptable as it stands. valid() repairs nothing: it
 * fails on the first rule broken.
 */
#include "StemTrack.h"

#include "TextLength.h"

#include <algorithm>
#include <cmath>

namespace kovix::models {

namespace {
constexpr std::size_t maxNameLength = 200;
constexpr std::size_t maxBands = 16;

// A file name counts as plain only when it is non-empty, has no '/', and is not "." or "..".
bool isPlainFileName(const std::string& fileName) {
    return !fileName.empty() && fileName.find('/') == std::string::npos && fileName != "." &&
           fileName != "..";
}
} // namespace

StemTrack::StemTrack(std::string name, std::string fileName)
    : id(Uuid::random()), name(std::move(name)), fileName(std::move(fileName)) {}

Settings StemTrack::defaultSettings() noexcept {
    Settings settings;
    settings.ratio = 1;
    return settings;
}

bool StemTrack::valid() const {
    // A chain is in range exactly when clamping leaves it unchanged.
    if (!dynamics.valid() || settings.clamped() != settings) return false;
    const std::size_t nameLength = userPerceivedLength(name);
    if (nameLength == 0 || nameLength > maxNameLength || !isPlainFileName(fileName)) return false;
    // Written as a negated range test so that a NaN level or pan, which fails every comparison,
    // makes the stem invalid.
    if (!(level >= -60 && level <= 12 && pan >= -1 && pan <= 1)) return false;
    return !eq.empty() && eq.size() <= maxBands &&
           std::all_of(eq.begin(), eq.end(), [](const EQBand& band) { return band.valid(); });
}

} // namespace kovix::models
