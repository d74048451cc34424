#pragma once

// Turning attribute axes into variant rows: the values typed for an axis, every combination of
// them, which of those a list of rows already has, and local ids for rows made here.

#include "core/utils/json.h"
#include "core/utils/json_value.h"
#include "feature/product/data/variant_edit_model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace product {

class PriceInputRule;
struct ProductVariant;

// One attribute axis: its name and its values, in the order typed.
struct VariantAxis {
    QString name;
    QStringList values;

    bool operator==(const VariantAxis &) const = default;
};

// The values of a comma-separated line, trimmed, empty pieces dropped; repeats and case kept.
QStringList parseAxisValues(const QString &text);

// The number of combinations of rows with these value counts: 0 without rows, a row without
// values counting as 1. Saturates instead of overflowing.
qint64 axisCombinationCount(const QList<int> &valueCounts);

// Every combination, the first axis varying slowest: Size (S, M) x Color (Red, Blue) gives
// S/Red, S/Blue, M/Red, M/Blue. Each is a JSON object in axis order. No axes: none.
QList<Json> axisCombinations(const QList<VariantAxis> &axes);

// Whether a row's attributes are this combination: the same number of names, names trimmed and
// without regard to case (the server keeps them lower-cased), values trimmed and with case.
bool attributesMatchCombination(const std::optional<JsonValue> &rowAttributes, const Json &combination);

// The combinations none of `rows` has yet, in order. Two equal combinations of one list are
// both kept: only the rows count.
QList<Json> newCombinations(const QList<Json> &combinations, const QList<VariantEditModel> &rows);

// `count` local ids none of `rows` carries and distinct from each other: the time in
// microseconds since the epoch (`nowMicros` when given), moved on past any id taken.
QStringList uniqueLocalIds(const QList<VariantEditModel> &rows, int count,
                           std::optional<qint64> nowMicros = std::nullopt);

// The rows of a generation without a server: one per combination, after `rows`' ids.
QList<VariantEditModel> localRowsForCombinations(const QList<VariantEditModel> &rows,
                                                 const QList<Json> &combinations, double price, double stock,
                                                 std::optional<qint64> nowMicros = std::nullopt);

// The row for the server's answer to a generated variant: keyed by its id; the stock and the
// attributes fall back to the default stock and the combination sent when the answer has none.
// An answer without an id gets a fresh local id among `rows`, so it cannot take another row's.
VariantEditModel rowFromGeneratedVariant(const ProductVariant &answer, const Json &combination, double defaultStock,
                                         const QList<VariantEditModel> &rows);

// A number typed for a default, by the one reader of typed amounts ("1,250" is 1250); none when
// blank, unreadable or negative.
std::optional<double> parseNonNegativeAmount(const QString &text);

// The default price in dollars, read as every price field reads it: "," groups thousands in
// dollars and riel, riel become dollars to the cent. None when blank, unreadable or negative, or
// in riel without a usable rate.
std::optional<double> parseAxisPriceToUsd(const QString &text, const PriceInputRule &rule);

// The price field's text for a dollar amount: "0" / "0.00" for none above 0 (and "0" in riel
// without a usable rate), else as every price field writes it ("2.50", "10300").
QString formatAxisPrice(double usd, const PriceInputRule &rule);

} // namespace product
