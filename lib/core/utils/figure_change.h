#pragma once

#include "core/utils/money_formatter.h"

// How a compared figure moved. A per-cent of nothing says nothing: a figure the previous period did
// not have (to the cent) is new, and there is no change at all when the current period lacks it too.
// Every comparison the program shows follows this one rule.
enum class FigureChange { percent, fresh, none };

inline FigureChange changeOf(double previous, double current) {
    if (MoneyFormatter::roundToCents(previous) != 0) return FigureChange::percent;
    return MoneyFormatter::roundToCents(current) == 0 ? FigureChange::none : FigureChange::fresh;
}
