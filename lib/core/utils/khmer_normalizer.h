#pragma once

#include <QString>

// Rewrites every Khmer syllable into one canonical order of its marks and one spelling of a few
// vowel and subscript sequences, so equal words become equal code-point sequences before they
// are laid out. Text without Khmer letters comes back unchanged (and shared, not copied).
// Everything outside syllables, lone surrogates included, is kept as it is.
QString normalizeKhmer(const QString &text);

// True when the text holds a subscript sign (U+17D2).
bool hasCoeng(const QString &text);
