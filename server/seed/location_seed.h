#pragma once

#include <QString>

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

// Twenty-five store addresses of PP01 (number 1 the default, 5, 10 and 15 without coordinates,
// 7 pending) and one of SR01.
void seedLocations(DocumentStore &documents);

// Seeded location ids: `store` as the counter's seed numbers stores.
QString locationSeedId(int store, int number);

inline constexpr int kLocationCount = 25;
inline constexpr int kLocationDefault = 1;
inline constexpr int kLocationPending = 7;

} // namespace standin::seed
