// The tooltips of cards 01 to 07 and the stem console, exactly as the program shows them.
#pragma once

namespace kovix::view::tooltip {

// Profile cards (01, 02).
inline constexpr const char* kStatRms =
    "RMS – durchschnittlicher Signalpegel der Eingangs- oder Dateianalyse. Dieser Wert ändert "
    "sich beim Drehen der Regler nicht.";
// The text tells the user that quiet pauses are left out of the measurement and that a dash means
// no analysis has been run yet.
inline constexpr const char* kStatLufs =
    "LUFS – wahrgenommene Lautheit über den analysierten Abschnitt. Leise Pausen werden bei "
    "dieser Messung ausgeblendet. Ein Strich bedeutet: erst eine Analyse durchführen.";
// The closer this peak is to 0, the less room the text says remains for more loudness.
inline constexpr const char* kStatPeak =
    "Der lauteste einzelne Messwert der Eingangs- oder Dateianalyse. Je näher an 0, desto "
    "weniger Platz bleibt für zusätzliche Lautstärke.";
// Describes the crest factor as the gap between average level and peaks.
inline constexpr const char* kStatCrest =
    "Abstand zwischen durchschnittlichem Pegel und Spitzen. Mehr Abstand bedeutet meist mehr "
    "Unterschied zwischen leisen und lauten Stellen.";
// States that the plug-in processes only the channel whose slot it sits in, never the whole
// project.
inline constexpr const char* kSongPluginHint =
    "Das Plugin bearbeitet genau den Kanal, in dessen Audio-FX-Slot es liegt. Der gesamte "
    "Logic-Projektinhalt wird nicht in das Plugin geladen.";
// The reference song is for analysis only and is not played on the user's track.
inline constexpr const char* kReferencePluginHint =
    "Der Vergleichssong dient nur zur Analyse. Er wird nicht über deine Logic-Spur abgespielt "
    "und ersetzt deinen Mix nicht.";
// Tells the user to measure before asking for a suggestion, and that EQ and compressor work
// without any analysis.
inline constexpr const char* kSongSteps =
    "Für einen Vorschlag zuerst messen. Am besten in Logic zum Anfang springen, hier Analyse "
    "starten, den Song abspielen und danach hier Analyse beenden. EQ und Kompressor "
    "funktionieren auch ohne Analyse.";
// No reference is needed for the controls or for a suggestion.
inline constexpr const char* kReferenceSteps =
    "Ohne Referenz bleiben alle Regler nutzbar. Ein Vorschlag kann auch ohne Vergleichssong "
    "berechnet werden.";

// Suggestion card (03).
inline constexpr const char* kInfluence =
    "Wie stark sich Bass und Höhen an deinem Vergleichslied orientieren. Links: wenig Einfluss. "
    "Rechts: stärker angleichen.";
// A less negative value makes the suggestion louder. It applies only while RMS is the chosen mode.
inline constexpr const char* kTargetRms =
    "RMS – durchschnittlicher Signalpegel. Ein weniger negativer Wert macht den Vorschlag "
    "lauter. Wirksam, wenn rechts RMS ausgewählt ist.";
// Gives −14 as an example target. It applies only in LUFS mode, and the peak limit is set
// elsewhere.
inline constexpr const char* kTargetLufs =
    "LUFS – wahrgenommene Lautheit. Zum Beispiel −14 als Ziel eingeben. Wirksam, wenn rechts "
    "LUFS ausgewählt ist. Die maximale Spitze stellst du getrennt bei Peak-Grenze ein.";
// The text rules out forcing both RMS and LUFS targets at once.
inline constexpr const char* kLoudnessMode =
    "Wähle, welcher Wert den Lautheitsvorschlag steuert: RMS für den durchschnittlichen Pegel "
    "oder LUFS für die wahrgenommene Lautheit. Beide Ziele lassen sich nicht unabhängig "
    "voneinander erzwingen.";
// Explains keeping dynamics as leaving more distance between quiet and loud passages.
inline constexpr const char* kPreserveDynamics =
    "Lässt mehr Abstand zwischen leisen und lauten Stellen. Das Stück wirkt dadurch weniger "
    "zusammengedrückt.";

// Sound and dynamics card (05).
inline constexpr const char* kInput =
    "Macht den Ton vor der Bearbeitung lauter oder leiser. Das beeinflusst auch, wie stark der "
    "Kompressor arbeitet.";
// Left means less low end, right means more bass.
inline constexpr const char* kLow = "Links: weniger tiefe Töne. Rechts: mehr Bass und Wärme.";
// Left means softer and darker, right means brighter.
inline constexpr const char* kHigh =
    "Links: weicher und dunkler. Rechts: heller, klarer und mehr Glanz.";
// Make-up gain acts before the peak limiting, according to this text.
inline constexpr const char* kMakeup =
    "Macht das bearbeitete Lied vor der Spitzenbegrenzung lauter oder leiser. Für mehr "
    "Lautstärke nach rechts bewegen.";
// Further left, the compressor steps in more often.
inline constexpr const char* kThreshold =
    "Ab diesem Pegel werden laute Stellen gebremst. Weiter links greift der Kompressor häufiger "
    "ein.";
// A ratio of 1:1 leaves loud passages unchanged; larger ratios compress harder.
inline constexpr const char* kRatio =
    "Wie stark laute Stellen gebremst werden. 1:1 lässt sie unverändert. Größere Werte drücken "
    "sie stärker zusammen.";
// Gives −0.1 dBFS as an example ceiling. With true peak active, the limit covers 4× estimated
// inter-sample peaks.
inline constexpr const char* kCeiling =
    "Maximaler Spitzenpegel, zum Beispiel −0,1 dBFS. Bei aktivem True Peak gilt die Grenze für "
    "die 4× geschätzten Zwischen-Spitzen. Das ist etwas anderes als LUFS. Für −0,1 einfach das "
    "Zahlenfeld rechts anklicken und den Wert eingeben.";
// At 0 percent the output is the original; at 100 percent it is fully processed.
inline constexpr const char* kMix =
    "Mischt Original und Bearbeitung. 0 Prozent: Original. 100 Prozent: vollständig bearbeitet.";
// A stem has no master limiter; the final limiting belongs on a master instance.
inline constexpr const char* kStemCeiling =
    "Dieser Stem hat keinen Master-Limiter. Die abschließende Begrenzung gehört in eine "
    "Master-Instanz auf den Stereo-Ausgang.";
// Attack affects only the compressor, not the limiter or dynamic EQ.
inline constexpr const char* kAttack =
    "Attack – wie schnell der Kompressor laute Stellen bremst. Kurze Zeit: Spitzen werden rasch "
    "gebremst. Längere Zeit: der erste Anschlag kommt stärker durch. Betrifft den Kompressor, "
    "nicht den Limiter oder dynamischen EQ.";
// Release also affects only the compressor. The text warns that short times can pump.
inline constexpr const char* kRelease =
    "Release – wie schnell die Lautstärke nach einem lauten Moment wieder freigegeben wird. "
    "Kurze Zeit: schnelle Erholung, kann hörbar pumpen. Längere Zeit: ruhiger, hält die "
    "Absenkung länger. Betrifft nur den Kompressor.";
// The unit note: 1000 ms make one second.
inline constexpr const char* kMilliseconds = "Millisekunden: 1000 ms sind eine Sekunde.";
// Tells the user that LUFS shows again only after at least 0.4 s of new signal, and that controls,
// position and the field 01 analysis are kept.
inline constexpr const char* kResetMeters =
    "Startet die Ausgangsmessung für RMS, LUFS und True Peak neu. Du hörst ohne Unterbrechung "
    "weiter. Klangregler, Wiedergabeposition und die Analyse in Feld 01 bleiben erhalten. LUFS "
    "erscheinen nach mindestens 0,4 Sekunden neuem Audiosignal.";
// Resets EQ and compressor of the chosen channel, including attack and release. Profiles stay, and
// the text says undo restores the values.
inline constexpr const char* kResetSound =
    "Stellt EQ und Kompressor des gewählten Kanals auf die Ausgangswerte zurück, einschließlich "
    "Reaktions- und Erholungszeit. Profile bleiben erhalten. Mit Rückgängig kannst du die "
    "Klangwerte wiederherstellen.";
// Describes a level match that works only in stereo mode, not in stem mode.
inline constexpr const char* kMatchLoudness =
    "Senkt im Stereo-Modus das lautere Vergleichssignal ab. Im Stem-Modus ist diese Funktion "
    "nicht verfügbar; dort gilt Original/Master für alle Stems und die Summe zusammen.";

// Finishing card (06).
inline constexpr const char* kWidth =
    "0 Prozent: links und rechts gleich. 100 Prozent: ursprüngliche Breite. Höhere Werte "
    "verbreitern das Bild; anschließend in Mono vergleichen.";
// The application's true peak text: a WAV export is checked again and lowered if needed.
inline constexpr const char* kTruePeakApplication =
    "Berücksichtigt auch Spitzen zwischen den digitalen Messpunkten. Beim WAV-Export wird die "
    "fertige Datei erneut geprüft und bei Bedarf etwas abgesenkt.";
// The plug-in's true peak text: it applies in the master role, and the bounce is left to Logic
// with no further file check.
inline constexpr const char* kTruePeakPlugin =
    "Begrenzt in der Master-Rolle auch geschätzte Spitzen zwischen den digitalen Messpunkten. "
    "Die endgültige Datei wird durch Logic gebounct; hier findet keine zusätzliche Dateiprüfung "
    "statt.";
// 24 or 16 bit; the sample rate follows the source file.
inline constexpr const char* kBitDepth =
    "24 Bit für hochwertige Weiterverarbeitung; 16 Bit zum Beispiel für eine Audio-CD. Die "
    "Abtastrate bleibt wie in deiner Quelldatei.";
// Describes dither as very quiet noise added at the final word-length step.
inline constexpr const char* kDither =
    "Fügt beim letzten Schritt ein sehr leises Rauschen hinzu. Das hilft, feine leise Details "
    "bei der Umwandlung auf 16 oder 24 Bit sauber zu erhalten.";
// Normalising may render the master more than once. The peak limit takes priority, and an
// unreachable target is reported.
inline constexpr const char* kNormalize =
    "Berechnet den Master bei Bedarf mehrfach, um dein gewähltes RMS- oder LUFS-Ziel zu "
    "erreichen. Die Spitzen-Grenze hat Vorrang; ein zu hohes Ziel wird im Ergebnis gemeldet.";

// Presets and export card (07).
inline constexpr const char* kPresetPicker =
    "Wähle eine gespeicherte Einstellung aus und klicke anschließend auf Laden.";
// Saving under an existing name updates that preset, according to this text.
inline constexpr const char* kPresetName =
    "Gib deiner Einstellung einen Namen. Speichern aktualisiert auch ein vorhandenes Preset mit "
    "diesem Namen.";

// Stem console.
inline constexpr const char* kAddStems =
    "Lädt mehrere Instrumentengruppen. Alle beginnen gleichzeitig bei 0:00. Kürzere Stems enden "
    "früher; die längste Datei bestimmt die Songlänge. Gleiche Abtastrate erforderlich.";
// The master sum processes all audible stems together and holds the last limiter.
inline constexpr const char* kMasterSum =
    "Bearbeitet alle hörbaren Stems gemeinsam. Der letzte Limiter sitzt hier.";
// The first half of a two-part text meant to enclose a stem's name. It ends with a space, and the
// second half begins with one.
inline constexpr const char* kSelectStemBefore = "Wählt ";
// Other stems stay audible while one is selected; solo is the way to hear it alone.
inline constexpr const char* kSelectStemAfter =
    " zur Bearbeitung in Bereich 04 und 05 aus. Die anderen Stems bleiben hörbar; zum alleinigen "
    "Abhören Solo verwenden.";
// Stem level applies after EQ and compressor, and 0 dB leaves it unchanged.
inline constexpr const char* kStemLevel =
    "Lautstärke dieses Stems nach EQ und Kompressor. 0 dB lässt sie unverändert. Die gemeinsame "
    "Master-Summe kann weiterhin Spitzen begrenzen.";
// States the field's range as −60 to +12 dB.
inline constexpr const char* kStemLevelField =
    "Lautstärke dieses Stems in dB, von −60 bis +12. Eine Zahl eingeben oder den Schieber "
    "verwenden.";
// On a stereo stem, panning lowers the opposite side; at the centre, the original stereo image is
// kept.
inline constexpr const char* kStemPan =
    "Verschiebt die Balance nach links oder rechts. Bei einem Stereo-Stem wird jeweils die "
    "gegenüberliegende Seite leiser; in der Mitte bleibt das Original-Stereobild erhalten.";
// A click on the caption sets the balance back to the centre.
inline constexpr const char* kStemPanCaption =
    "Zeigt die Panorama-Position. Ein Klick stellt die Balance wieder in die Mitte.";
// Mute keeps the stem's settings and timeline place, and applies to export too.
inline constexpr const char* kStemMute =
    "Schaltet diesen Stem stumm. Seine Einstellungen und sein Platz auf der Zeitachse bleiben "
    "erhalten. Gilt auch beim Export.";
// Several stems may be soloed, and mute takes priority over solo, also in export.
inline constexpr const char* kStemSolo =
    "Hört nur die mit Solo markierten Stems. Mehrere Solo-Stems sind möglich. Stumm hat "
    "Vorrang. Solo und Stumm gelten auch beim Export.";
// Removing a stem leaves the original file in place, and undo brings the stem back.
inline constexpr const char* kStemRemove =
    "Entfernt diesen Stem aus dem Projekt. Die Originaldatei bleibt erhalten. Rückgängig holt "
    "den Stem wieder zurück.";

} // namespace kovix::view::tooltip
