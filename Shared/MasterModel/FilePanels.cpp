/*
 * Builds file name patterns that match letters in any case, for dialogs that filter by exact case.
 */
#include "FilePanels.h"

namespace kovix::workflow {

QString caseBlindPattern(const QString& pattern) {
    QString blind;
    for (const QChar c : pattern) {
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        // Characters without case, such as '*' and '.', pass unchanged.
        if (lower == upper)
            blind += c;
        else
            blind += QStringLiteral("[") + upper + lower + QStringLiteral("]");
    }
    return blind;
}

} // namespace kovix::workflow
