// The suggestion and the plug-in's live analysis as model commands.
#include "MasterModel.h"

#include "MasteringSuggestion.h"

namespace kovix::workflow {

// The suggestion needs a usable song profile. In master role with LUFS as the loudness mode, it
// also needs a measured LUFS value. Each refusal reports an error and changes nothing.
void MasterModel::suggest() {
    const std::optional<models::Profile>& song = session_.song;
    if (!song || !song->usable()) {
        setError(QStringLiteral("Bitte zuerst deinen Song analysieren."));
        return;
    }
    if (!pluginStem() && session_.loudnessMode == models::LoudnessMode::lufs && !song->lufs) {
        setError(
            QStringLiteral("Bitte den Song einmal neu laden oder in der DAW neu analysieren, "
                           "damit auch LUFS gemessen wird."));
        return;
    }
    setSelectedStemID(std::nullopt); // the suggestion always shapes the master sum

    std::optional<std::uint32_t> busChannels;
    // Without a unit, busChannels stays empty. Only the first output bus's channel count is
    // consulted.
    if (unit_) busChannels = unit_->outputBusses()[0].format().channelCount;
    const SuggestionContext context{pluginStem(), monoLoudnessOffset(*song, busChannels)};
    // The settings come from the whole session and the song. They are written in one edit followed
    // by one changed().
    const models::Settings settings = suggestedSettings(session_, *song, context);
    editSession([&](models::Session& s) { s.settings = settings; });
    changed();
    setStatus(pluginStem() ? QStringLiteral("Stem-Klangvorschlag aktualisiert. Ausgangspegel "
                                            "bleibt erhalten; es wird kein "
                                            "Master-Lautheitsziel erzwungen.")
                           : QStringLiteral("Vorschlag aktualisiert. Klangregler und "
                                            "Original/Master lassen sich live vergleichen."));
}

// Without a usable profile, no suggestion is computed; the current state is only stored.
void MasterModel::suggestionChanged() {
    if (session_.song && session_.song->usable())
        suggest();
    else
        storeMetadata();
}

// Each call toggles the analysis. The first call clears the song and starts measuring. The next
// call stops it and turns the unit's analysis into the song profile.
void MasterModel::liveAnalysis() {
    if (!unit_) return;
    if (!analyzing_) {
        editSession([](models::Session& s) { s.song.reset(); });
        unit_->startAnalysis();
        write(analyzing_, true, &MasterModel::analyzingChanged);
        write(analysisMessage_, QStringLiteral("Messung gestartet – jetzt in der DAW abspielen."),
              &MasterModel::analysisMessageChanged);
        storeMetadata();
        setStatus(QStringLiteral("Jetzt den Song in der DAW von Anfang bis Ende abspielen."));
        return;
    }

    // The flag is cleared before the result is checked, so an unusable measurement still ends the
    // analysing state.
    write(analyzing_, false, &MasterModel::analyzingChanged);
    unit_->stopAnalysis();
    const models::Profile profile = models::Profile::fromAnalysis(
        pluginStem() ? "DAW-Einzelspur / Stem" : "DAW-Gesamtsumme", unit_->analysis());
    // On an unusable profile, the song stays empty, because it was cleared when the analysis
    // started, and metadata is not stored again.
    if (!profile.usable()) {
        write(analysisMessage_,
              QStringLiteral("Keine auswertbare Aufnahme. Oben den Eingangsstatus prüfen, dann "
                             "Analyse starten und mindestens eine Sekunde hörbares Audio in "
                             "der DAW abspielen. Das Plugin muss auf der hörbaren Spur oder dem "
                             "Stereo-Ausgang liegen."),
              &MasterModel::analysisMessageChanged);
        setStatus(QStringLiteral("Analyse ohne auswertbares Signal beendet – Hinweis in Feld 01."));
        return;
    }
    // Only a usable profile replaces the song. storeMetadata then runs after the messages are set.
    editSession([&](models::Session& s) { s.song = profile; });
    write(analysisMessage_,
          QStringLiteral("Analyse abgeschlossen. Der Klangvorschlag kann jetzt berechnet werden."),
          &MasterModel::analysisMessageChanged);
    setStatus(QStringLiteral("Signal aus der DAW analysiert. Vorschlag kann berechnet werden."));
    storeMetadata();
}

} // namespace kovix::workflow
