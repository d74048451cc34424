#pragma once

#include <QString>

namespace standin {

// A name as two names are compared when one must not repeat another: zero-width marks (U+200B to
// U+200D, U+2060, U+FEFF) dropped, each run of blanks of any kind (U+00A0, U+202F, U+3000, tabs
// and line breaks among them) one space, none at either end, and letter case folded. Two names
// are the same name when their folds are equal.
QString foldedName(const QString &name);

} // namespace standin
