#pragma once

#include <QString>

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

// The counter's demo data: terminals (PP01 also has a retired one and the second cashier's open
// shift on its Back Counter), a sellable catalogue, loyalty customers and active
// promotions for PP01 (the full set) and smaller sets for SR01 and BB01. Deterministic ids,
// names, SKUs and EAN-13 barcodes, so tests and screenshots can name them.
// `phnomPenhProductCount` above 0: PP01 gets that many generated plain products in its eight
// categories in place of its demo catalogue (for timing the counter against a large store).
void seedPosDemoData(DocumentStore &documents, int phnomPenhProductCount = 0);

// The ids the seed gives: `store` 1 is PP01, 2 SR01, 3 BB01; `kind` one of the constants below.
QString posSeedId(int store, int kind, int number);
inline constexpr int kPosTerminalKind = 1;
inline constexpr int kPosProductKind = 2;
inline constexpr int kPosVariantKind = 3;
inline constexpr int kPosCustomerKind = 4;
inline constexpr int kPosPromotionKind = 5;
inline constexpr int kPosCategoryKind = 6;
inline constexpr int kPosWarehouseKind = 7;
inline constexpr int kPosShiftKind = 8;
inline constexpr int kPosSaleKind = 9;
inline constexpr int kPosMovementKind = 10;

// The seeded EAN-13 code of product `number` (from 1) of `store`; variants count on from 5001.
QString posSeedBarcode(int store, int number);
// The check digit of the first twelve digits of an EAN-13 code.
int ean13CheckDigit(const QString &twelveDigits);

// How many products PP01 has in its catalogue.
inline constexpr int kPhnomPenhProductCount = 222;
// How many of them the counter sells: the product seed makes products 4 to 7 and 9 of every store
// a draft, inactive, archived, under review or rejected.
inline constexpr int kNotOnSaleProductCount = 5;
inline constexpr int kPhnomPenhOnSaleCount = kPhnomPenhProductCount - kNotOnSaleProductCount;

} // namespace standin::seed
