// Every tooltip text of the views, in one place, exactly as the program shows it.
#pragma once

namespace kovix::view::tooltip {

inline constexpr const char* kOutputPeak = "Der gerade gehörte Spitzenpegel am Ausgang.";
inline constexpr const char* kReductionWithLimiter =
    "So stark werden laute Stellen gerade durch Kompressor und Limiter gebremst.";
inline constexpr const char* kReductionWithoutLimiter =
    "So stark werden laute Stellen durch den Kompressor gebremst. Dieser Stem hat keinen "
    "Master-Limiter.";
inline constexpr const char* kRms =
    "Durchschnittlicher Pegel des bearbeiteten Signals seit Wiedergabestart. Nach "
    "Regleränderungen sind auch die vorherigen Stellen noch in dieser Messung enthalten.";
inline constexpr const char* kLufs =
    "LUFS – wahrgenommene Lautheit des bearbeiteten Signals seit Wiedergabestart. Für eine "
    "Messung mit nur den neuen Einstellungen den Song neu starten.";
inline constexpr const char* kTruePeak =
    "Die höchste geschätzte Spitze des bearbeiteten Masters einschließlich der Zwischenwerte "
    "seit Wiedergabestart. Der WAV-Export prüft die fertige Datei zusätzlich.";
inline constexpr const char* kStereoCorrelation =
    "Zeigt, wie gut links und rechts zusammenpassen. +1: sehr ähnlich. Um 0: räumlich "
    "unterschiedlich. Negative Werte können bedeuten, dass in Mono etwas verloren geht.";
inline constexpr const char* kPluginSignal =
    "Zeigt unabhängig von der Analyse, ob Logic Audio durch diese Plugin-Instanz schickt. "
    "Grün: der Audiostream läuft. Eingang still: Logic schickt Blöcke, aber kein hörbares "
    "Signal. Pausiert: Logic liefert gerade keine neuen Blöcke. Ein Fehlercode hilft bei der "
    "Diagnose der Verbindung.";

} // namespace kovix::view::tooltip
