// Reset of what is being edited, the EQ band commands and the plug-in's role.
#include "MasterModel.h"

#include <algorithm>

namespace kovix::workflow {

namespace {

// addBand returns nothing once the list holds this many bands.
constexpr std::size_t maximumBands = 16;

} // namespace

// This resets the selected stem if there is one, otherwise the master side. changed() runs once,
// after all the edits.
void MasterModel::reset() {
    if (const auto stem = stemIndex()) {
        editSession([&](models::Session& s) {
            s.stems[*stem].settings = models::StemTrack::defaultSettings();
        });
        editSession([&](models::Session& s) { s.stems[*stem].eq = models::EQBand::defaults(); });
        editSession([&](models::Session& s) { s.stems[*stem].dynamics = {}; });
        // The song profile is cleared only in the stem branch. A master reset keeps it.
        editSession([](models::Session& s) { s.song.reset(); });
    } else {
        editSession([](models::Session& s) { s.dynamics = {}; });
        editSession([](models::Session& s) { s.sound = {}; });
        editSession([](models::Session& s) { s.eq = models::EQBand::defaults(); });
        // A stem in the host starts without compression, like a stem of a stem session.
        const models::Settings settings =
            pluginStem() ? models::StemTrack::defaultSettings() : models::Settings();
        editSession([&](models::Session& s) { s.settings = settings; });
    }
    changed();
    setStatus(QStringLiteral("Klangbearbeitung zurückgesetzt: ") + editingName());
}

// Band edits skip the settings clamp of the change step: they never touch the settings.
void MasterModel::bandHandOver() {
    publishAudio();
    storeMetadata();
    updatePreview();
}

void MasterModel::setBand(int index, const models::EQBand& band) {
    // An index out of range, an invalid band or an identical band returns early. In that case
    // nothing is handed over or stored.
    const auto& bands = editEQ();
    if (index < 0 || static_cast<std::size_t>(index) >= bands.size() || !band.valid() ||
        bands[index] == band)
        return;
    std::vector<models::EQBand> edited = bands;
    edited[index] = band;
    setEditEQ(std::move(edited));
    bandHandOver();
}

std::optional<int> MasterModel::addBand(double frequency, double gain) {
    if (editEQ().size() >= maximumBands) return std::nullopt;
    // Out-of-range input is pulled to the limits, not rejected. For example, frequency 5 and gain
    // 24 become a band at 20 Hz with +18 dB.
    models::EQBand band(std::clamp(frequency, 20.0, 20000.0));
    band.gain = std::clamp(gain, -18.0, 18.0);
    std::vector<models::EQBand> edited = editEQ();
    edited.push_back(band);
    // The new band's index is the old size, for example 3 when three bands existed.
    const int index = static_cast<int>(edited.size()) - 1;
    setEditEQ(std::move(edited));
    bandHandOver();
    return index;
}

void MasterModel::removeBand(int index) {
    const auto& bands = editEQ();
    // The list never drops below one band, so removing from a one-band EQ does nothing.
    if (bands.size() < 2 || index < 0 || static_cast<std::size_t>(index) >= bands.size()) return;
    std::vector<models::EQBand> edited = bands;
    edited.erase(edited.begin() + index);
    setEditEQ(std::move(edited));
    bandHandOver();
}

void MasterModel::resetBand(int index) {
    const auto& bands = editEQ();
    if (index < 0 || static_cast<std::size_t>(index) >= bands.size()) return;
    // A fresh band built from the old frequency keeps only that frequency. setBand then skips the
    // hand-over when the band already equals it.
    setBand(index, models::EQBand(bands[index].frequency));
}

void MasterModel::resetEQ() {
    // Unlike setBand, this hands over even when the EQ already holds the defaults.
    setEditEQ(models::EQBand::defaults());
    bandHandOver();
}

void MasterModel::setPluginRole(models::PluginRole role) {
    // This needs a hosting unit, a known role and a real change. Otherwise the session, its change
    // notice and the status stay untouched.
    if (!unit_ || role == models::PluginRole::unknown || session_.pluginRole == role) return;
    editSession([&](models::Session& s) { s.pluginRole = role; });
    changed();
    const bool stemRoleChosen = role == models::PluginRole::stem;
    setStatus(stemRoleChosen ? QStringLiteral("Stem / Einzelspur: EQ und Kompressor ohne "
                                              "Master-Limiter. Wiedergabe, Panorama und Solo "
                                              "übernimmt die DAW.")
                             : QStringLiteral("Master / Gesamtsumme: EQ, Kompressor, Stereo und "
                                              "Limiter. Auf dem Stereo-Ausgang der DAW "
                                              "einsetzen."));
}

} // namespace kovix::workflow
