/*
 * Picks a button's tooltip by scanning tooltip::buttons::kRows in order: the first row whose title
 * fits and whose stem-mode rule allows it wins, otherwise the WAV-export text.
 */
#include "Tooltips.h"

namespace kovix::view {

QString buttonHelp(const QString& title, bool stemMode) {
    for (const tooltip::buttons::Row& row : tooltip::buttons::kRows) {
        const bool titleMatches =
            title == QString::fromUtf8(row.title) ||
            (row.alternativeTitle && title == QString::fromUtf8(row.alternativeTitle));
        if (titleMatches && (!row.onlyInStemMode || stemMode)) return QString::fromUtf8(row.help);
    }
    return QString::fromUtf8(tooltip::buttons::kWavExport);
}

} // namespace kovix::view
