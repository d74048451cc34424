#pragma once

class QDateTime;

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

// Past sales of SR01's Market Counter, sold by the demo seller in closed shifts: 25 today (all
// before `now`) and a few on earlier days, paid by cash, card, KHQR and split, some with a
// loyalty customer, some with a garment variant and a line discount. Amounts are whole cents.
// Needs the SR01 catalogue of seedPosDemoData.
void seedPosSaleHistory(DocumentStore &documents, const QDateTime &now);

// Past sales of PP01's Front Counter, sold by the demo seller (its owner) in four closed shifts
// on earlier days whose drawers were counted over, right and short; one sale was refunded, one
// voided. Needs the PP01 catalogue of seedPosDemoData.
void seedPhnomPenhCounterHistory(DocumentStore &documents, const QDateTime &now);
inline constexpr int kPhnomPenhHistorySales = 11;

// How many sales the seed gives SR01 for today.
inline constexpr int kSiemReapSalesToday = 25;

} // namespace standin::seed
