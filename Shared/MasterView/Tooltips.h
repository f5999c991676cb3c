// Every tooltip text of the views, in one table, exactly as the program shows it: the named texts
// grouped by the area of the window that shows them, and the rows of titled buttons that
// buttonHelp() looks up by title.
#pragma once

#include <QString>

#include <array>

namespace kovix::view {
namespace tooltip {

// The live meters, the stereo correlation and the plug-in's signal indicator.
namespace meters {

// Describes the peak being heard right now; unlike kTruePeak it claims no span since playback
// start.
inline constexpr const char* kOutputPeak = "Der gerade gehörte Spitzenpegel am Ausgang.";
// One of a pair with kReductionWithoutLimiter. This text counts compressor and limiter together,
// while the other names only the compressor and adds that the stem has no master limiter, so
// choose by whether the channel ends in a limiter.
inline constexpr const char* kReductionWithLimiter =
    "So stark werden laute Stellen gerade durch Kompressor und Limiter gebremst.";
inline constexpr const char* kReductionWithoutLimiter =
    "So stark werden laute Stellen durch den Kompressor gebremst. Dieser Stem hat keinen "
    "Master-Limiter.";
// Speaks of the processed signal since playback start, and warns that passages before a knob
// change stay in the average. profile::kStatRms is the analysis value that knobs never move.
inline constexpr const char* kRms =
    "Durchschnittlicher Pegel des bearbeiteten Signals seit Wiedergabestart. Nach "
    "Regleränderungen sind auch die vorherigen Stellen noch in dieser Messung enthalten.";
// Tells the user to restart the song to measure only the new settings, because this reading builds
// up from playback start like kRms.
inline constexpr const char* kLufs =
    "LUFS – wahrgenommene Lautheit des bearbeiteten Signals seit Wiedergabestart. Für eine "
    "Messung mit nur den neuen Einstellungen den Song neu starten.";
// Covers the running estimate including inter-sample values and promises an extra check of the
// exported WAV file, a promise finishing::kTruePeakApplication repeats.
inline constexpr const char* kTruePeak =
    "Die höchste geschätzte Spitze des bearbeiteten Masters einschließlich der Zwischenwerte "
    "seit Wiedergabestart. Der WAV-Export prüft die fertige Datei zusätzlich.";
// Explains the scale from +1 through 0 to negative values, and links only the negative range to
// possible loss in mono.
inline constexpr const char* kStereoCorrelation =
    "Zeigt, wie gut links und rechts zusammenpassen. +1: sehr ähnlich. Um 0: räumlich "
    "unterschiedlich. Negative Werte können bedeuten, dass in Mono etwas verloren geht.";
// Lists the indicator's states (green stream, silent input, paused, error code) and says it works
// independently of the analysis.
inline constexpr const char* kPluginSignal =
    "Zeigt unabhängig von der Analyse, ob die DAW Audio durch diese Plugin-Instanz schickt. "
    "Grün: der Audiostream läuft. Eingang still: Die DAW schickt Blöcke, aber kein hörbares "
    "Signal. Pausiert: Die DAW liefert gerade keine neuen Blöcke. Ein Fehlercode hilft bei der "
    "Diagnose der Verbindung.";

} // namespace meters

// The transport bar and the plug-in's role bar. The buttons' texts here replace what buttonHelp()
// gives their titles.
namespace transport {

// Contrasts the two roles: Stem runs EQ and compressor without the master limiter, and Master adds
// stereo width and peak limiting. Switching keeps the sound values.
inline constexpr const char* kPluginRole =
    "Stem: auf eine Instrumentenspur oder einen Gruppen-Bus legen; EQ und Kompressor arbeiten "
    "ohne Master-Limiter. Master: auf den Stereo-Ausgang legen; zusätzlich werden Stereo-Breite "
    "und Spitzenbegrenzung verwendet. Die bisherigen Klangwerte bleiben beim Wechsel erhalten.";
// The Stems half names the same start point and sample rate as requirements, as stems::kAddStems
// does.
inline constexpr const char* kWorkingMode =
    "Stereo: einen fertigen Mix bearbeiten. Stems: mehrere Instrumentengruppen gemeinsam "
    "abspielen und einzeln bearbeiten. Die Dateien brauchen denselben Startpunkt und dieselbe "
    "Abtastrate.";
inline constexpr const char* kOpenProject =
    "Öffnet ein gespeichertes Projekt mit allen enthaltenen Audiodateien und Einstellungen.";
// Says copies of every loaded audio file go into the project. The "Speichern" preset row says
// audio is not saved, so the two texts are not interchangeable.
inline constexpr const char* kSaveProject =
    "Speichert Einstellungen und Kopien aller geladenen Audiodateien zusammen in einem "
    "transportierbaren Projekt. Die Originaldateien bleiben erhalten.";
// Compares against the plug-in's unchanged input while playback stays with the DAW; this is the
// plug-in form of the Original/Master comparison.
inline constexpr const char* kPluginComparison =
    "Vergleicht den Klang dieses Plugins mit seinem unveränderten Eingangssignal. Die Wiedergabe "
    "läuft über die DAW weiter.";
// Promises that one continuous slider movement counts as a single undo step.
inline constexpr const char* kUndo =
    "Nimmt deine letzte Bearbeitung zurück. Eine zusammenhängende Reglerbewegung zählt als ein "
    "Schritt. Die Wiedergabe läuft weiter.";
// Tells the user that any fresh edit after undoing starts a new history.
inline constexpr const char* kRedo =
    "Stellt die zuletzt zurückgenommene Bearbeitung wieder her. Eine neue Bearbeitung beginnt "
    "einen neuen Verlauf.";
// Mono is for listening only; the text guarantees the stereo export stays unchanged.
inline constexpr const char* kMonoListening =
    "Legt links und rechts nur zum Anhören zusammen. So merkst du, ob Töne verschwinden. Dein "
    "Stereo-Export bleibt unverändert.";

} // namespace transport

// The channel banner above the equalizer.
namespace banner {

// Points out the split: controls below act on the chosen channel, while area 06 always acts on the
// master sum.
inline constexpr const char* kChannelBanner =
    "Die Frequenzpunkte und Klangregler darunter verändern nur diesen gewählten Kanal. Stereo und "
    "Export im Bereich 06 betreffen immer die Master-Summe.";
// Shares its name with stems::kMasterSum but has different text, so every use must name its
// namespace.
inline constexpr const char* kMasterSum =
    "Wählt die gemeinsame Summe aller hörbaren Stems für EQ, Kompressor und Limiter aus.";

} // namespace banner

// The profile cards (01, 02).
namespace profile {

// Analysis RMS of input or file; the text says knob moves leave it unchanged.
inline constexpr const char* kStatRms =
    "RMS – durchschnittlicher Signalpegel der Eingangs- oder Dateianalyse. Dieser Wert ändert "
    "sich beim Drehen der Regler nicht.";
// Says quiet pauses are left out of this reading and that a dash means no analysis has run yet.
inline constexpr const char* kStatLufs =
    "LUFS – wahrgenommene Lautheit über den analysierten Abschnitt. Leise Pausen werden bei "
    "dieser Messung ausgeblendet. Ein Strich bedeutet: erst eine Analyse durchführen.";
// Ties the peak to headroom: the closer to 0, the less room for extra loudness.
inline constexpr const char* kStatPeak =
    "Der lauteste einzelne Messwert der Eingangs- oder Dateianalyse. Je näher an 0, desto "
    "weniger Platz bleibt für zusätzliche Lautstärke.";
// Crest is the gap between average level and peaks; a larger gap usually means more contrast
// between quiet and loud parts.
inline constexpr const char* kStatCrest =
    "Abstand zwischen durchschnittlichem Pegel und Spitzen. Mehr Abstand bedeutet meist mehr "
    "Unterschied zwischen leisen und lauten Stellen.";
// Plug-in hint for the song card. It processes the channel whose audio-FX slot holds it, and the
// DAW project is never loaded into it.
inline constexpr const char* kSongPluginHint =
    "Das Plugin bearbeitet genau den Kanal, in dessen Audio-FX-Slot es liegt. Der gesamte "
    "DAW-Projektinhalt wird nicht in das Plugin geladen.";
// Plug-in hint for the reference card: the reference song is only analysed and is never played
// through the DAW track.
inline constexpr const char* kReferencePluginHint =
    "Der Vergleichssong dient nur zur Analyse. Er wird nicht über deine DAW-Spur abgespielt "
    "und ersetzt deinen Mix nicht.";
// Gives the measuring order: jump to the start in the DAW, press "Analyse starten", play, then
// press "Analyse beenden". Both titles are rows in buttons::kRows.
inline constexpr const char* kSongSteps =
    "Für einen Vorschlag zuerst messen. Am besten in der DAW zum Anfang springen, hier Analyse "
    "starten, den Song abspielen und danach hier Analyse beenden. EQ und Kompressor "
    "funktionieren auch ohne Analyse.";
// Reassures the user that controls and a suggestion both work without a reference.
inline constexpr const char* kReferenceSteps =
    "Ohne Referenz bleiben alle Regler nutzbar. Ein Vorschlag kann auch ohne Vergleichssong "
    "berechnet werden.";

} // namespace profile

// The suggestion card (03).
namespace suggestion {

// Slider direction: left gives little influence from the reference on bass and treble, right
// matches it more closely.
inline constexpr const char* kInfluence =
    "Wie stark sich Bass und Höhen an deinem Vergleichslied orientieren. Links: wenig Einfluss. "
    "Rechts: stärker angleichen.";
// Less negative targets make the suggestion louder. The target only takes effect while RMS is
// chosen in kLoudnessMode.
inline constexpr const char* kTargetRms =
    "RMS – durchschnittlicher Signalpegel. Ein weniger negativer Wert macht den Vorschlag "
    "lauter. Wirksam, wenn rechts RMS ausgewählt ist.";
// Gives −14 as an example target and sends peak limits to the separate peak-limit control.
inline constexpr const char* kTargetLufs =
    "LUFS – wahrgenommene Lautheit. Zum Beispiel −14 als Ziel eingeben. Wirksam, wenn rechts "
    "LUFS ausgewählt ist. Die maximale Spitze stellst du getrennt bei Peak-Grenze ein.";
// States that RMS and LUFS targets cannot both be forced, which is why exactly one drives the
// suggestion.
inline constexpr const char* kLoudnessMode =
    "Wähle, welcher Wert den Lautheitsvorschlag steuert: RMS für den durchschnittlichen Pegel "
    "oder LUFS für die wahrgenommene Lautheit. Beide Ziele lassen sich nicht unabhängig "
    "voneinander erzwingen.";
inline constexpr const char* kPreserveDynamics =
    "Lässt mehr Abstand zwischen leisen und lauten Stellen. Das Stück wirkt dadurch weniger "
    "zusammengedrückt.";

} // namespace suggestion

// The equalizer card (04).
namespace eq {

inline constexpr const char* kEQSymbol =
    "Grafischer Equalizer: Frequenzbereiche hinzufügen, auswählen und verändern.";
// With the box unticked, only the selected band's curve and the green sum stay visible.
inline constexpr const char* kSingleCurves =
    "Zeigt die farbigen Kurven aller aktiven Bänder übereinander. Ohne Haken bleibt nur die "
    "ausgewählte Einzelkurve und die grüne Summe sichtbar.";
// Restores six neutral start points and removes any extra points, leaving other mastering settings
// alone.
inline constexpr const char* kResetEQ =
    "Stellt die sechs neutralen Startpunkte wieder her und entfernt zusätzlich angelegte Punkte. "
    "Andere Mastering-Einstellungen bleiben erhalten.";
// "Wählt Frequenzpunkt " + n + kTabTail
inline constexpr const char* kTabHead = "Wählt Frequenzpunkt ";
// kTabHead ends with a space and this tail begins with one. Worked example: for point 3 the
// tooltip reads "Wählt Frequenzpunkt 3 aus. Seine Werte …".
inline constexpr const char* kTabTail = " aus. Seine Werte kannst du unten genau einstellen.";
// The limit of 16 points is literal text, repeated in kAddPoint, so both strings must change
// together.
inline constexpr const char* kPlotSurface =
    "Doppelklick auf eine freie Stelle fügt hier einen neuen Frequenzpunkt hinzu. Maximal 16 "
    "Punkte.";
// "Frequenzpunkt " + n + kPointTail
inline constexpr const char* kPointHead = "Frequenzpunkt ";
// Starts with a colon. For point 5, kPointHead + "5" + this tail gives "Frequenzpunkt 5:
// links/rechts …".
inline constexpr const char* kPointTail =
    ": links/rechts ändert die Frequenz. Bei einer Glocke ändert oben/unten den Pegel. Bei "
    "Schnitten und Kerben stellst du Steilheit oder Breite unten ein.";
// The filter kinds in code order: bell, high pass, low pass, notch.
inline constexpr const char* kKindHelp[4] = {
    "Glocke: hebt einen begrenzten Frequenzbereich an oder senkt ihn ab.",
    "Tiefenschnitt: senkt tiefe Töne unterhalb der gewählten Grenze zunehmend ab.",
    "Höhenschnitt: senkt hohe Töne oberhalb der gewählten Grenze zunehmend ab.",
    "Kerbfilter: blendet eine schmale Störfrequenz stark aus. Q bestimmt die Breite."};
// Begins with a space, so it reads correctly only after a sentence ending in a full stop, such as
// kKindHelp[1] for the low cut.
inline constexpr const char* kKindHelpTail =
    " Erneuter Klick auf den gewählten Typ schaltet diesen Filter aus oder wieder ein; die Werte "
    "bleiben erhalten.";
// The 25 Hz and 24 dB per octave are written into the text, so it describes the preset only while
// the preset uses those values.
inline constexpr const char* kRumblePreset =
    "Setzt das ausgewählte Band auf einen Tiefenschnitt bei 25 Hz und 24 dB pro Oktave. Ein "
    "Startpunkt gegen sehr tiefes Rumpeln; anschließend nach Gehör anpassen.";
// Nearly the same sentence as kBandActive. They are separate constants, so an edit to one does not
// reach the other.
inline constexpr const char* kFilterPower =
    "Schaltet nur den gewählten Frequenzpunkt ein oder aus. Seine Einstellungen bleiben erhalten.";
// Resets the point to a neutral bell but keeps its frequency.
inline constexpr const char* kResetPoint =
    "Stellt den gewählten Punkt auf eine neutrale Glocke. Die Frequenz bleibt erhalten.";
inline constexpr const char* kAddPoint =
    "Fügt einen neuen Punkt hinzu. Du kannst auch auf eine freie Stelle im Diagramm "
    "doppelklicken. Maximal 16 Punkte.";
// Promises that at least one point always remains.
inline constexpr const char* kRemovePoint =
    "Entfernt nur den ausgewählten Punkt. Mindestens ein Punkt bleibt erhalten.";
// The text gives 12 as gentle and 48 as very steep.
inline constexpr const char* kSlope =
    "Wie schnell der Pegel hinter der Grenze abfällt. 12 ist sanft, 48 sehr steil. Hohe Werte "
    "schneiden entschiedener ab und verändern den Klang stärker.";
inline constexpr const char* kFrequency =
    "Welche Töne du bearbeitest: links die tiefen Bässe, rechts die hohen Töne. Du kannst auch "
    "eine genaue Zahl eingeben.";
// 0 is neutral; positive values boost and negative values cut.
inline constexpr const char* kGain =
    "Wie stark diese Töne angehoben oder abgesenkt werden. 0 verändert nichts; positive Werte "
    "verstärken, negative senken ab.";
// Small Q means a wide, gentle change; large Q means a narrow change for single problem tones.
inline constexpr const char* kQ =
    "Wie viele benachbarte Töne mitverändert werden. Kleine Zahl: breiter Bereich und sanfter "
    "Eingriff. Große Zahl: schmaler Bereich für einzelne störende Töne.";
// Threshold of the dynamic EQ band. sound::kThreshold, with the same name, belongs to the
// compressor.
inline constexpr const char* kThreshold =
    "Ab welchem Pegel dieser Frequenzbereich gebremst wird. Weiter links bedeutet: Der Eingriff "
    "beginnt schon bei leiseren Tönen.";
// The text states that this limit matters only while dynamic lowering (kDynamicBand) is switched
// on.
inline constexpr const char* kMaxReduction =
    "Wie viel der automatische Eingriff höchstens wegnehmen darf. Kleine Werte sind sanfter. "
    "Greift nur bei aktivierter dynamischer Absenkung.";
inline constexpr const char* kBandActive =
    "Schaltet nur diesen Frequenzpunkt ein oder aus. Die eingestellten Werte bleiben erhalten.";
inline constexpr const char* kDynamicBand =
    "Senkt diesen Frequenzbereich nur ab, wenn er zu laut wird. Geeignet für dröhnenden Bass oder "
    "scharfe Höhen, die nur gelegentlich stören.";
// Shows the dynamic reduction happening now; the green curve stays the static setting.
inline constexpr const char* kDynamicReadout =
    "So viel nimmt die automatische Bearbeitung im ausgewählten Band gerade weg. Die grüne Kurve "
    "zeigt deine statischen Einstellungen.";

} // namespace eq

// The sound and dynamics card (05).
namespace sound {

// Input gain acts before processing, so it also changes how hard the compressor works.
inline constexpr const char* kInput =
    "Macht den Ton vor der Bearbeitung lauter oder leiser. Das beeinflusst auch, wie stark der "
    "Kompressor arbeitet.";
inline constexpr const char* kLow = "Links: weniger tiefe Töne. Rechts: mehr Bass und Wärme.";
inline constexpr const char* kHigh =
    "Links: weicher und dunkler. Rechts: heller, klarer und mehr Glanz.";
// Makeup acts before peak limiting; move right for more loudness.
inline constexpr const char* kMakeup =
    "Macht das bearbeitete Lied vor der Spitzenbegrenzung lauter oder leiser. Für mehr "
    "Lautstärke nach rechts bewegen.";
inline constexpr const char* kThreshold =
    "Ab diesem Pegel werden laute Stellen gebremst. Weiter links greift der Kompressor häufiger "
    "ein.";
// 1:1 leaves loud parts unchanged, and larger ratios squeeze harder.
inline constexpr const char* kRatio =
    "Wie stark laute Stellen gebremst werden. 1:1 lässt sie unverändert. Größere Werte drücken "
    "sie stärker zusammen.";
// Uses −0.1 dBFS as its example. With true peak on, the limit applies to the 4× estimated
// inter-sample peaks. kStemCeiling is the stem-role text.
inline constexpr const char* kCeiling =
    "Maximaler Spitzenpegel, zum Beispiel −0,1 dBFS. Bei aktivem True Peak gilt die Grenze für "
    "die 4× geschätzten Zwischen-Spitzen. Das ist etwas anderes als LUFS. Für −0,1 einfach das "
    "Zahlenfeld rechts anklicken und den Wert eingeben.";
// Mix runs from 0 percent (original) to 100 percent (fully processed).
inline constexpr const char* kMix =
    "Mischt Original und Bearbeitung. 0 Prozent: Original. 100 Prozent: vollständig bearbeitet.";
inline constexpr const char* kStemCeiling =
    "Dieser Stem hat keinen Master-Limiter. Die abschließende Begrenzung gehört in eine "
    "Master-Instanz auf den Stereo-Ausgang.";
// Limited to the compressor; the text excludes the limiter and dynamic EQ.
inline constexpr const char* kAttack =
    "Attack – wie schnell der Kompressor laute Stellen bremst. Kurze Zeit: Spitzen werden rasch "
    "gebremst. Längere Zeit: der erste Anschlag kommt stärker durch. Betrifft den Kompressor, "
    "nicht den Limiter oder dynamischen EQ.";
inline constexpr const char* kRelease =
    "Release – wie schnell die Lautstärke nach einem lauten Moment wieder freigegeben wird. "
    "Kurze Zeit: schnelle Erholung, kann hörbar pumpen. Längere Zeit: ruhiger, hält die "
    "Absenkung länger. Betrifft nur den Kompressor.";
inline constexpr const char* kMilliseconds = "Millisekunden: 1000 ms sind eine Sekunde.";
inline constexpr const char* kResetMeters =
    "Startet die Ausgangsmessung für RMS, LUFS und True Peak neu. Du hörst ohne Unterbrechung "
    "weiter. Klangregler, Wiedergabeposition und die Analyse in Feld 01 bleiben erhalten. LUFS "
    "erscheinen nach mindestens 0,4 Sekunden neuem Audiosignal.";
// Covers attack and release too, keeps profiles, and points to Undo for recovery.
inline constexpr const char* kResetSound =
    "Stellt EQ und Kompressor des gewählten Kanals auf die Ausgangswerte zurück, einschließlich "
    "Reaktions- und Erholungszeit. Profile bleiben erhalten. Mit Rückgängig kannst du die "
    "Klangwerte wiederherstellen.";
// Stereo mode only; in stem mode Original/Master covers all stems and the sum together.
inline constexpr const char* kMatchLoudness =
    "Senkt im Stereo-Modus das lautere Vergleichssignal ab. Im Stem-Modus ist diese Funktion "
    "nicht verfügbar; dort gilt Original/Master für alle Stems und die Summe zusammen.";

} // namespace sound

// The finishing card (06).
namespace finishing {

// 0 percent is mono, 100 percent keeps the original width, and higher values widen, to be checked
// in mono.
inline constexpr const char* kWidth =
    "0 Prozent: links und rechts gleich. 100 Prozent: ursprüngliche Breite. Höhere Werte "
    "verbreitern das Bild; anschließend in Mono vergleichen.";
// Application text: it promises a re-check of the exported file. kTruePeakPlugin says the DAW
// bounces the file and no such check happens.
inline constexpr const char* kTruePeakApplication =
    "Berücksichtigt auch Spitzen zwischen den digitalen Messpunkten. Beim WAV-Export wird die "
    "fertige Datei erneut geprüft und bei Bedarf etwas abgesenkt.";
inline constexpr const char* kTruePeakPlugin =
    "Begrenzt in der Master-Rolle auch geschätzte Spitzen zwischen den digitalen Messpunkten. "
    "Die endgültige Datei wird durch die DAW gebounct; hier findet keine zusätzliche Dateiprüfung "
    "statt.";
// Offers 24 or 16 bit and keeps the source's sample rate.
inline constexpr const char* kBitDepth =
    "24 Bit für hochwertige Weiterverarbeitung; 16 Bit zum Beispiel für eine Audio-CD. Die "
    "Abtastrate bleibt wie in deiner Quelldatei.";
inline constexpr const char* kDither =
    "Fügt beim letzten Schritt ein sehr leises Rauschen hinzu. Das hilft, feine leise Details "
    "bei der Umwandlung auf 16 oder 24 Bit sauber zu erhalten.";
// Normalising may render several times. The peak limit wins, and an unreachable target is
// reported.
inline constexpr const char* kNormalize =
    "Berechnet den Master bei Bedarf mehrfach, um dein gewähltes RMS- oder LUFS-Ziel zu "
    "erreichen. Die Spitzen-Grenze hat Vorrang; ein zu hohes Ziel wird im Ergebnis gemeldet.";

} // namespace finishing

// The presets and export card (07).
namespace presets {

inline constexpr const char* kPresetPicker =
    "Wähle eine gespeicherte Einstellung aus und klicke anschließend auf Laden.";
// Saving under an existing name overwrites that preset.
inline constexpr const char* kPresetName =
    "Gib deiner Einstellung einen Namen. Speichern aktualisiert auch ein vorhandenes Preset mit "
    "diesem Namen.";

} // namespace presets

// The stem console.
namespace stems {

// All stems start together at 0:00, the longest sets the song length, and they need the same
// sample rate.
inline constexpr const char* kAddStems =
    "Lädt mehrere Instrumentengruppen. Alle beginnen gleichzeitig bei 0:00. Kürzere Stems enden "
    "früher; die längste Datei bestimmt die Songlänge. Gleiche Abtastrate erforderlich.";
inline constexpr const char* kMasterSum =
    "Bearbeitet alle hörbaren Stems gemeinsam. Der letzte Limiter sitzt hier.";
// Wraps a stem name. Worked example: for a stem named Drums the tooltip reads "Wählt Drums zur
// Bearbeitung in Bereich 04 und 05 aus. …".
inline constexpr const char* kSelectStemBefore = "Wählt ";
inline constexpr const char* kSelectStemAfter =
    " zur Bearbeitung in Bereich 04 und 05 aus. Die anderen Stems bleiben hörbar; zum alleinigen "
    "Abhören Solo verwenden.";
inline constexpr const char* kStemLevel =
    "Lautstärke dieses Stems nach EQ und Kompressor. 0 dB lässt sie unverändert. Die gemeinsame "
    "Master-Summe kann weiterhin Spitzen begrenzen.";
// The range −60 to +12 dB is literal text.
inline constexpr const char* kStemLevelField =
    "Lautstärke dieses Stems in dB, von −60 bis +12. Eine Zahl eingeben oder den Schieber "
    "verwenden.";
inline constexpr const char* kStemPan =
    "Verschiebt die Balance nach links oder rechts. Bei einem Stereo-Stem wird jeweils die "
    "gegenüberliegende Seite leiser; in der Mitte bleibt das Original-Stereobild erhalten.";
// Clicking the caption recentres the balance.
inline constexpr const char* kStemPanCaption =
    "Zeigt die Panorama-Position. Ein Klick stellt die Balance wieder in die Mitte.";
inline constexpr const char* kStemMute =
    "Schaltet diesen Stem stumm. Seine Einstellungen und sein Platz auf der Zeitachse bleiben "
    "erhalten. Gilt auch beim Export.";
// Several stems can be soloed, mute beats solo, and both apply to the export.
inline constexpr const char* kStemSolo =
    "Hört nur die mit Solo markierten Stems. Mehrere Solo-Stems sind möglich. Stumm hat "
    "Vorrang. Solo und Stumm gelten auch beim Export.";
// Removal is undoable and leaves the source file on disk.
inline constexpr const char* kStemRemove =
    "Entfernt diesen Stem aus dem Projekt. Die Originaldatei bleibt erhalten. Rückgängig holt "
    "den Stem wieder zurück.";

} // namespace stems

// The titled buttons (buttonHelp()).
namespace buttons {

// Both the last row of kRows and the fallback in buttonHelp() use this text, so editing it changes
// both.
inline constexpr const char* kWavExport =
    "Speichert das bearbeitete Lied als 24-Bit-WAV. Die Originaldatei bleibt erhalten. Der "
    "Hörvergleich beeinflusst diesen Export nicht.";

// One tooltip entry, matched against a button title.
struct Row {
    // Compared exactly and case-sensitively after UTF-8 conversion.
    const char* title;
    const char* alternativeTitle; // a second title the row also matches, or null
    // When true, the row is skipped outside stem mode. Worked example: "Master" with stemMode true
    // matches row two through alternativeTitle; with false, it falls through to the plain "Master"
    // row further down.
    bool onlyInStemMode;
    // UTF-8 text returned as the tooltip.
    const char* help;
};

// Compared in this order; the first matching row gives the text.
inline constexpr std::array kRows{
    Row{"Summe analysieren", nullptr, false,
        "Misst die hörbaren Stems mit ihren aktuellen EQ-, Kompressor- und "
        "Mischpult-Einstellungen vor der Master-Bearbeitung. Danach kann der Vorschlag neu "
        "berechnet werden."},
    Row{"Original", "Master", true,
        "Vergleicht die gesamte Stem- und Master-Klangbearbeitung an derselben Stelle. Fader, "
        "Panorama, Stumm und Solo bleiben unverändert."},
    Row{"Analyse starten", nullptr, false,
        "Beginnt die Messung des echten Eingangssignals aus der DAW. Danach in der DAW abspielen "
        "und am Ende hier Analyse beenden. Es muss keine Projektdatei geladen werden."},
    Row{"Analyse beenden", nullptr, false,
        "Beendet die Eingangsmessung und übernimmt die Messwerte in Feld 01. Danach lässt "
        "sich der Klangvorschlag berechnen."},
    Row{"Start", nullptr, false,
        "Startet den gewählten Original-/Master-Modus oder setzt die Wiedergabe fort. Im Plugin "
        "steuert die DAW die Wiedergabe."},
    Row{"Stereo normal", nullptr, false, "Setzt die Stereobreite auf 100 Prozent zurück."},
    Row{"Song laden", nullptr, false,
        "Öffnet dein Lied und misst dessen Pegel, Lautheit und Klang. Die Originaldatei bleibt "
        "unverändert."},
    Row{"Referenz laden", nullptr, false,
        "Öffnet ein Vergleichslied, dessen Klang dir gefällt. Es dient als Orientierung für "
        "Bass und Höhen."},
    Row{"Vorschlag berechnen", nullptr, false,
        "Stellt Klang und Lautstärke passend zu deiner Referenz und dem ausgewählten RMS- oder "
        "LUFS-Ziel ein. Danach kannst du alles nach Gehör ändern."},
    Row{"Original", nullptr, false,
        "Hört das unveränderte Lied. Während der Wiedergabe bleibt die aktuelle Stelle "
        "erhalten."},
    Row{"Master", nullptr, false,
        "Hört das Lied mit deinen Einstellungen. Regleränderungen werden direkt hörbar."},
    Row{"Pause", nullptr, false,
        "Unterbricht die Wiedergabe an der aktuellen Stelle. Fortsetzen spielt dort weiter."},
    Row{"Fortsetzen", nullptr, false, "Spielt an der Stelle weiter, an der du pausiert hast."},
    Row{"Stopp", nullptr, false, "Beendet die Wiedergabe und springt zum Anfang des Liedes."},
    Row{"Laden", nullptr, false,
        "Übernimmt die Einstellung, die du links in der Preset-Liste ausgewählt hast."},
    Row{"Speichern", nullptr, false,
        "Speichert deine aktuellen Einstellungen und Analyseprofile unter dem eingegebenen "
        "Namen. Audiodateien werden nicht mitgespeichert."},
    Row{"Importieren", nullptr, false,
        "Lädt eine Preset-Datei, die du früher exportiert hast, zum Beispiel von einem "
        "anderen Rechner."},
    Row{"Exportieren", nullptr, false,
        "Speichert deine Einstellungen als Preset-Datei zum Weitergeben oder Sichern. Dies ist "
        "noch keine Musikdatei."},
    // Named, so its text stays its own whatever becomes of the last row.
    Row{"WAV exportieren", nullptr, false, kWavExport},
};

} // namespace buttons
} // namespace tooltip

// The tooltip of a titled button, chosen by its exact title from tooltip::buttons::kRows, first
// match first. In stem mode "Original" and "Master" compare the whole stem and master processing,
// so they get the stem text. A title the rows do not know gets the text of "WAV exportieren"; every
// other button that reaches it carries a help text of its own from where it is built.
QString buttonHelp(const QString& title, bool stemMode);

} // namespace kovix::view
