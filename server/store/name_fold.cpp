/*
 * Folds names so that spellings differing only in letter case, spacing or certain zero-width
 * characters compare equal.
 */
#include "store/name_fold.h"

namespace standin {

QString foldedName(const QString &name) {
    QString folded;
    folded.reserve(name.size());
    bool blank = false;
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        if ((unit >= 0x200B && unit <= 0x200D) || unit == 0x2060 || unit == 0xFEFF) continue;
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        // A pending blank is written only before a later character, so blanks at the end vanish.
        if (blank && !folded.isEmpty()) folded += QLatin1Char(' ');
        blank = false;
        folded += c;
    }
    return folded.toCaseFolded();
}

} // namespace standin
