// The help texts the window's rows attach themselves: tooltips of pickers and checkboxes, and the
// texts that replace a titled button's table entry (buttonHelp) where the button is built.
#pragma once

namespace kovix::view::tooltip {

// Shown on the plug-in's role picker; the role it explains is stored at the role address as 1 for
// stem and 0 for master.
inline constexpr const char* kPluginRole =
    "Stem: auf eine Instrumentenspur oder einen Gruppen-Bus legen; EQ und Kompressor arbeiten "
    "ohne Master-Limiter. Master: auf den Stereo-Ausgang legen; zusätzlich werden Stereo-Breite "
    "und Spitzenbegrenzung verwendet. Die bisherigen Klangwerte bleiben beim Wechsel erhalten.";
// Explains the program's choice between editing one finished stereo mix and several stems played
// together.
inline constexpr const char* kWorkingMode =
    "Stereo: einen fertigen Mix bearbeiten. Stems: mehrere Instrumentengruppen gemeinsam "
    "abspielen und einzeln bearbeiten. Die Dateien brauchen denselben Startpunkt und dieselbe "
    "Abtastrate.";
inline constexpr const char* kOpenProject =
    "Öffnet ein gespeichertes Projekt mit allen enthaltenen Audiodateien und Einstellungen.";
// Saving copies the audio into the project, and opening copies it back out into a private
// temporary workspace.
inline constexpr const char* kSaveProject =
    "Speichert Einstellungen und Kopien aller geladenen Audiodateien zusammen in einem "
    "transportierbaren Projekt. Die Originaldateien bleiben erhalten.";
inline constexpr const char* kPluginComparison =
    "Vergleicht den Klang dieses Plugins mit seinem unveränderten Eingangssignal. Die Wiedergabe "
    "läuft über Logic weiter.";
// Undo counts a continuous slider movement as one step; both undo and redo leave playback running.
inline constexpr const char* kUndo =
    "Nimmt deine letzte Bearbeitung zurück. Eine zusammenhängende Reglerbewegung zählt als ein "
    "Schritt. Die Wiedergabe läuft weiter.";
inline constexpr const char* kRedo =
    "Stellt die zuletzt zurückgenommene Bearbeitung wieder her. Eine neue Bearbeitung beginnt "
    "einen neuen Verlauf.";
// Mono is for listening only, and the text states that the stereo export stays unchanged.
inline constexpr const char* kMonoListening =
    "Legt links und rechts nur zum Anhören zusammen. So merkst du, ob Töne verschwinden. Dein "
    "Stereo-Export bleibt unverändert.";

// For the banner over a chosen stem's controls; kMasterSum then selects the sum of all audible
// stems instead.
inline constexpr const char* kChannelBanner =
    "Die Frequenzpunkte und Klangregler darunter verändern nur diesen gewählten Kanal. Stereo und "
    "Export im Bereich 06 betreffen immer die Master-Summe.";
inline constexpr const char* kMasterSum =
    "Wählt die gemeinsame Summe aller hörbaren Stems für EQ, Kompressor und Limiter aus.";

} // namespace kovix::view::tooltip
