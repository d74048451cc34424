#pragma once

#include <QString>

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

// The platform's global units (kilogram, gram, litre, piece, box) and a few custom units of PP01
// and SR01; some of the counter's products are counted in them (their "unit_id").
void seedUnits(DocumentStore &documents);

// Seeded unit ids: `store` 0 for the global units, else as the counter's seed numbers stores.
QString unitSeedId(int store, int number);

// Global unit numbers, and PP01's custom ones.
inline constexpr int kUnitKilogram = 1;
inline constexpr int kUnitGram = 2;
inline constexpr int kUnitLitre = 3;
inline constexpr int kUnitPiece = 4;
inline constexpr int kUnitBox = 5;
inline constexpr int kUnitDozen = 1;   // PP01, used by three products
inline constexpr int kUnitSack = 2;    // PP01, used by one product
inline constexpr int kUnitBundle = 3;  // PP01, unused
inline constexpr int kUnitCup = 4;     // PP01, unused, no Khmer name

} // namespace standin::seed
