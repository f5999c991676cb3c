// Every text of the equalizer card: tooltips, titles and captions, exactly as the program shows
// them.
#pragma once

namespace kovix::view::tooltip {

// German user-facing strings; EQPlot and DynamicControls show several of them via
// QString::fromUtf8, which keeps the umlauts intact.
inline constexpr const char* kEQSymbol =
    "Grafischer Equalizer: Frequenzbereiche hinzufügen, auswählen und verändern.";
// Tells the user that unchecking hides all but the selected curve and the green sum.
inline constexpr const char* kSingleCurves =
    "Zeigt die farbigen Kurven aller aktiven Bänder übereinander. Ohne Haken bleibt nur die "
    "ausgewählte Einzelkurve und die grüne Summe sichtbar.";
// Promises a reset to six neutral start points that keeps other mastering settings.
inline constexpr const char* kResetEQ =
    "Stellt die sechs neutralen Startpunkte wieder her und entfernt zusätzlich angelegte Punkte. "
    "Andere Mastering-Einstellungen bleiben erhalten.";
// "Wählt Frequenzpunkt " + n + kTabTail
inline constexpr const char* kTabHead = "Wählt Frequenzpunkt ";
// Ends the tab tooltip begun by kTabHead and the tab's 1-based number.
inline constexpr const char* kTabTail = " aus. Seine Werte kannst du unten genau einstellen.";
// EQPlot shows this tooltip when the pointer is over no point.
inline constexpr const char* kPlotSurface =
    "Doppelklick auf eine freie Stelle fügt hier einen neuen Frequenzpunkt hinzu. Maximal 16 "
    "Punkte.";
// "Frequenzpunkt " + n + kPointTail
inline constexpr const char* kPointHead = "Frequenzpunkt ";
// EQPlot appends this to kPointHead plus the point's 1-based number, the same number painted on
// the point.
inline constexpr const char* kPointTail =
    ": links/rechts ändert die Frequenz. Bei einer Glocke ändert oben/unten den Pegel. Bei "
    "Schnitten und Kerben stellst du Steilheit oder Breite unten ein.";

// The filter kinds in code order: bell, high pass, low pass, notch.
inline constexpr const char* kKindHelp[4] = {
    "Glocke: hebt einen begrenzten Frequenzbereich an oder senkt ihn ab.",
    "Tiefenschnitt: senkt tiefe Töne unterhalb der gewählten Grenze zunehmend ab.",
    "Höhenschnitt: senkt hohe Töne oberhalb der gewählten Grenze zunehmend ab.",
    "Kerbfilter: blendet eine schmale Störfrequenz stark aus. Q bestimmt die Breite."};
// Says a second click on the chosen type toggles the filter off or on and keeps its values.
inline constexpr const char* kKindHelpTail =
    " Erneuter Klick auf den gewählten Typ schaltet diesen Filter aus oder wieder ein; die Werte "
    "bleiben erhalten.";
// Longer explanations in the same kind order as kKindHelp: bell, high pass, low pass, notch.
inline constexpr const char* kKindExplanation[4] = {
    "Glocke: verändert einen begrenzten Bereich um den Punkt herum. Alle Kurven liegen gemeinsam "
    "im Diagramm.",
    "Tiefenschnitt (Hochpass): senkt Töne unter der gewählten Grenze ab. Für sehr tiefes Rumpeln "
    "kannst du z. B. bei 20–30 Hz beginnen.",
    "Höhenschnitt (Tiefpass): senkt Töne oberhalb der gewählten Grenze ab.",
    "Kerbfilter: blendet eine schmale Störfrequenz aus, z. B. einen Brummton. Hohe Q-Werte machen "
    "die Kerbe schmaler."};
// Icon names by kind in that order; both cuts share one icon.
inline constexpr const char* kKindIcon[4] = {"waveform.path", "line.diagonal", "line.diagonal",
                                             "line.3.horizontal.decrease"};
// Describes setting the selected band to a cut at 25 Hz with 24 dB per octave.
inline constexpr const char* kRumblePreset =
    "Setzt das ausgewählte Band auf einen Tiefenschnitt bei 25 Hz und 24 dB pro Oktave. Ein "
    "Startpunkt gegen sehr tiefes Rumpeln; anschließend nach Gehör anpassen.";
inline constexpr const char* kFilterPower =
    "Schaltet nur den gewählten Frequenzpunkt ein oder aus. Seine Einstellungen bleiben erhalten.";
inline constexpr const char* kResetPoint =
    "Stellt den gewählten Punkt auf eine neutrale Glocke. Die Frequenz bleibt erhalten.";
inline constexpr const char* kAddPoint =
    "Fügt einen neuen Punkt hinzu. Du kannst auch auf eine freie Stelle im Diagramm "
    "doppelklicken. Maximal 16 Punkte.";
// States that at least one point always remains.
inline constexpr const char* kRemovePoint =
    "Entfernt nur den ausgewählten Punkt. Mindestens ein Punkt bleibt erhalten.";
// Describes slopes from 12 (gentle) to 48 (very steep).
inline constexpr const char* kSlope =
    "Wie schnell der Pegel hinter der Grenze abfällt. 12 ist sanft, 48 sehr steil. Hohe Werte "
    "schneiden entschiedener ab und verändern den Klang stärker.";

inline constexpr const char* kFrequency =
    "Welche Töne du bearbeitest: links die tiefen Bässe, rechts die hohen Töne. Du kannst auch "
    "eine genaue Zahl eingeben.";
inline constexpr const char* kGain =
    "Wie stark diese Töne angehoben oder abgesenkt werden. 0 verändert nichts; positive Werte "
    "verstärken, negative senken ab.";
inline constexpr const char* kQ =
    "Wie viele benachbarte Töne mitverändert werden. Kleine Zahl: breiter Bereich und sanfter "
    "Eingriff. Große Zahl: schmaler Bereich für einzelne störende Töne.";
// Tooltip of the threshold control in DynamicControls.
inline constexpr const char* kThreshold =
    "Ab welchem Pegel dieser Frequenzbereich gebremst wird. Weiter links bedeutet: Der Eingriff "
    "beginnt schon bei leiseren Tönen.";
// Tooltip of the maximum-reduction control in DynamicControls; notes it acts only while dynamic
// reduction is on.
inline constexpr const char* kMaxReduction =
    "Wie viel der automatische Eingriff höchstens wegnehmen darf. Kleine Werte sind sanfter. "
    "Greift nur bei aktivierter dynamischer Absenkung.";
inline constexpr const char* kBandActive =
    "Schaltet nur diesen Frequenzpunkt ein oder aus. Die eingestellten Werte bleiben erhalten.";
// Tooltip of the dynamic checkbox in DynamicControls.
inline constexpr const char* kDynamicBand =
    "Senkt diesen Frequenzbereich nur ab, wenn er zu laut wird. Geeignet für dröhnenden Bass oder "
    "scharfe Höhen, die nur gelegentlich stören.";
// Tooltip of DynamicBandReadout.
inline constexpr const char* kDynamicReadout =
    "So viel nimmt die automatische Bearbeitung im ausgewählten Band gerade weg. Die grüne Kurve "
    "zeigt deine statischen Einstellungen.";

// The ±18 dB it names matches kGainRange in EQResponse.h.
inline constexpr const char* kEQCaption =
    "Grün: Summe. Farbig: Einzelkurven (Anzeige ±18 dB). Grau: Live-Spektrum vor dem Punkt-EQ "
    "(−90 bis 0 dBFS). Bass/Höhen im nächsten Bereich wirken zusätzlich.";

} // namespace kovix::view::tooltip
