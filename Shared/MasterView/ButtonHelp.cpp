/*
 * Picks a button's tooltip by scanning a fixed table in order. The first row whose title or
 * alternative title equals the given title, and whose stem-mode condition holds, supplies the
 * text. A title no row accepts falls back to the WAV export text. All texts are stored as UTF-8
 * literals and converted on each call.
 */
#include "ButtonHelp.h"

#include <array>

namespace kovix::view {
namespace {

// Kept as a named constant because both the table's last row and the fallback return it.
constexpr const char* kWavExportHelp =
    "Speichert das bearbeitete Lied als 24-Bit-WAV. Die Originaldatei bleibt erhalten. Der "
    "Hörvergleich beeinflusst diesen Export nicht.";

struct HelpRow {
    const char* title;
    // Compared only when non-null.
    const char* alternativeTitle; // a second title the row also matches, or null
    // When true, the row is passed over outside stem mode, so the same title falls through to a
    // later row.
    bool onlyInStemMode;
    const char* help;
};

// Compared in this order; the first matching row gives the text.
constexpr std::array kRows{
    HelpRow{"Summe analysieren", nullptr, false,
            "Misst die hörbaren Stems mit ihren aktuellen EQ-, Kompressor- und "
            "Mischpult-Einstellungen vor der Master-Bearbeitung. Danach kann der Vorschlag neu "
            "berechnet werden."},
    HelpRow{"Original", "Master", true,
            "Vergleicht die gesamte Stem- und Master-Klangbearbeitung an derselben Stelle. Fader, "
            "Panorama, Stumm und Solo bleiben unverändert."},
    HelpRow{"Analyse starten", nullptr, false,
            "Beginnt die Messung des echten Eingangssignals aus Logic. Danach in Logic abspielen "
            "und am Ende hier Analyse beenden. Es muss keine Projektdatei geladen werden."},
    HelpRow{"Analyse beenden", nullptr, false,
            "Beendet die Eingangsmessung und übernimmt die Messwerte in Feld 01. Danach lässt "
            "sich der Klangvorschlag berechnen."},
    HelpRow{"Start", nullptr, false,
            "Startet den gewählten Original-/Master-Modus oder setzt die Wiedergabe fort. In Logic "
            "wird die Wiedergabe durch Logic gesteuert."},
    HelpRow{"Stereo normal", nullptr, false, "Setzt die Stereobreite auf 100 Prozent zurück."},
    HelpRow{"Song laden", nullptr, false,
            "Öffnet dein Lied und misst dessen Pegel, Lautheit und Klang. Die Originaldatei bleibt "
            "unverändert."},
    HelpRow{"Referenz laden", nullptr, false,
            "Öffnet ein Vergleichslied, dessen Klang dir gefällt. Es dient als Orientierung für "
            "Bass und Höhen."},
    HelpRow{"Vorschlag berechnen", nullptr, false,
            "Stellt Klang und Lautstärke passend zu deiner Referenz und dem ausgewählten RMS- oder "
            "LUFS-Ziel ein. Danach kannst du alles nach Gehör ändern."},
    HelpRow{"Original", nullptr, false,
            "Hört das unveränderte Lied. Während der Wiedergabe bleibt die aktuelle Stelle "
            "erhalten."},
    HelpRow{"Master", nullptr, false,
            "Hört das Lied mit deinen Einstellungen. Regleränderungen werden direkt hörbar."},
    HelpRow{"Pause", nullptr, false,
            "Unterbricht die Wiedergabe an der aktuellen Stelle. Fortsetzen spielt dort weiter."},
    HelpRow{"Fortsetzen", nullptr, false, "Spielt an der Stelle weiter, an der du pausiert hast."},
    HelpRow{"Stopp", nullptr, false, "Beendet die Wiedergabe und springt zum Anfang des Liedes."},
    HelpRow{"Laden", nullptr, false,
            "Übernimmt die Einstellung, die du links in der Preset-Liste ausgewählt hast."},
    HelpRow{"Speichern", nullptr, false,
            "Speichert deine aktuellen Einstellungen und Analyseprofile unter dem eingegebenen "
            "Namen. Audiodateien werden nicht mitgespeichert."},
    HelpRow{"Importieren", nullptr, false,
            "Lädt eine Preset-Datei, die du früher exportiert hast, zum Beispiel von einem "
            "anderen Mac."},
    HelpRow{"Exportieren", nullptr, false,
            "Speichert deine Einstellungen als Preset-Datei zum Weitergeben oder Sichern. Dies ist "
            "noch keine Musikdatei."},
    // Named, so its text stays its own whatever becomes of the last row.
    HelpRow{"WAV exportieren", nullptr, false, kWavExportHelp},
};

} // namespace

// Example: "Master" in stem mode matches the second row through its alternative title and returns
// the stem text. Outside stem mode, that row is skipped and the later "Master" row answers.
QString buttonHelp(const QString& title, bool stemMode) {
    for (const HelpRow& row : kRows) {
        const bool titleMatches =
            title == QString::fromUtf8(row.title) ||
            (row.alternativeTitle && title == QString::fromUtf8(row.alternativeTitle));
        // The title must match exactly. Case or surrounding spaces make a title unknown, and it
        // gets the fallback.
        if (titleMatches && (!row.onlyInStemMode || stemMode)) return QString::fromUtf8(row.help);
    }
    // This is reached only when no row accepted the title, including stem-only rows skipped
    // outside stem mode.
    return QString::fromUtf8(kWavExportHelp);
}

} // namespace kovix::view
