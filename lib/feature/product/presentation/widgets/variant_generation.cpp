/*
 * Turns the axes a seller typed into variant rows. Combinations are built as JSON objects, those
 * an existing row already carries are dropped by a comparison that ignores name case and outer
 * blanks, and the rest become rows, either made here with fresh local ids or filled from a
 * server's answer. The functions keep no state and leave the lists they are given unchanged, so
 * the caller passes its current rows in and adds the result itself.
 */
#include "feature/product/presentation/widgets/variant_generation.h"

#include "feature/product/domain/product_variant.h"
#include "core/utils/typed_number.h"
#include "feature/product/presentation/price_input.h"

#include <QDateTime>
#include <QMap>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace product {

namespace variant_generation_detail {

// Attributes keyed the way the server keeps them: name trimmed and lower-cased, value trimmed.
// A value that is no scalar counts as absent.
QMap<QString, std::optional<QString>> normalisedAttributes(const Json &object) {
    // Names that become equal once trimmed and lower-cased overwrite each other, so Size and size
    // leave one entry. attributesMatchCombination notices this by the smaller count.
    QMap<QString, std::optional<QString>> out;
    for (const auto &[name, value] : object.items()) {
        std::optional<QString> text = json::scalarText(value);
        if (text) text = text->trimmed();
        out.insert(json::qstr(name).trimmed().toLower(), text);
    }
    return out;
}

} // namespace variant_generation_detail

using namespace variant_generation_detail;

QStringList parseAxisValues(const QString &text) {
    QStringList values;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString value = piece.trimmed();
        if (!value.isEmpty()) values.append(value);
    }
    return values;
}

qint64 axisCombinationCount(const QList<int> &valueCounts) {
    if (valueCounts.isEmpty()) return 0;
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    qint64 count = 1;
    for (const int values : valueCounts) {
        const qint64 factor = values > 0 ? values : 1;
        // Tested by division before the product is formed, so the multiplication cannot overflow.
        // Counts of 3, 0 and 4 give 3 x 1 x 4 = 12.
        if (count > most / factor) return most;
        count *= factor;
    }
    return count;
}

QList<Json> axisCombinations(const QList<VariantAxis> &axes) {
    if (axes.isEmpty()) return {};
    // The single empty object is the seed the first axis extends; an empty list would leave
    // nothing to multiply. An axis with two values makes 2 objects of it, a next one with three
    // values makes 6. An axis without values leaves no combination at all, although
    // axisCombinationCount counts it as 1.
    QList<Json> combinations{Json::object()};
    for (const VariantAxis &axis : axes) {
        QList<Json> next;
        next.reserve(combinations.size() * axis.values.size());
        const std::string name = json::str(axis.name);
        for (const Json &combination : combinations) {
            for (const QString &value : axis.values) {
                Json extended = combination;
                extended[name] = json::str(value);
                next.append(std::move(extended));
            }
        }
        combinations = std::move(next);
    }
    return combinations;
}

bool attributesMatchCombination(const std::optional<JsonValue> &rowAttributes, const Json &combination) {
    if (!rowAttributes || !(*rowAttributes)->is_object() || !combination.is_object()) return false;
    // A cheap refusal before both sides are rebuilt in normal form, as newCombinations may run
    // this for every pair of combination and row.
    if ((*rowAttributes)->size() != combination.size()) return false;
    const auto row = normalisedAttributes(**rowAttributes);
    // Two names of one side that differ only in case or blanks: not one combination.
    if (qsizetype(row.size()) != qsizetype((*rowAttributes)->size())) return false;
    return row == normalisedAttributes(combination);
}

QList<Json> newCombinations(const QList<Json> &combinations, const QList<VariantEditModel> &rows) {
    QList<Json> fresh;
    for (const Json &combination : combinations) {
        const bool known = std::any_of(rows.begin(), rows.end(), [&](const VariantEditModel &row) {
            return attributesMatchCombination(row.attributes, combination);
        });
        if (!known) fresh.append(combination);
    }
    return fresh;
}

QStringList uniqueLocalIds(const QList<VariantEditModel> &rows, int count, std::optional<qint64> nowMicros) {
    QSet<QString> taken;
    for (const VariantEditModel &row : rows) taken.insert(row.localId);
    // The clock gives milliseconds, hence the factor. Starting at 1000 with ids 1000 and 1001
    // taken, a count of 2 gives 1002 and 1003.
    qint64 next = nowMicros.value_or(QDateTime::currentMSecsSinceEpoch() * 1000);
    QStringList ids;
    while (ids.size() < count) {
        const QString id = QString::number(next++);
        if (taken.contains(id)) continue;
        taken.insert(id);
        ids.append(id);
    }
    return ids;
}

QList<VariantEditModel> localRowsForCombinations(const QList<VariantEditModel> &rows,
                                                 const QList<Json> &combinations, double price, double stock,
                                                 std::optional<qint64> nowMicros) {
    // One id per combination in the same order, so the index in the loop below fits both lists.
    const QStringList ids = uniqueLocalIds(rows, int(combinations.size()), nowMicros);
    QList<VariantEditModel> made;
    made.reserve(combinations.size());
    for (qsizetype i = 0; i < combinations.size(); ++i) {
        VariantEditModel row;
        row.localId = ids.at(i);
        row.price = price;
        row.stock = stock;
        row.attributes = JsonValue(combinations.at(i));
        row.imageIds = QStringList();
        made.append(std::move(row));
    }
    return made;
}

VariantEditModel rowFromGeneratedVariant(const ProductVariant &answer, const Json &combination, double defaultStock,
                                         const QList<VariantEditModel> &rows) {
    VariantEditModel row;
    if (answer.id.isEmpty()) {
        // row.id stays unset, so the row counts as a local one. In a batch, rows has to include
        // those already made, or two answers without an id could get the same number.
        row.localId = uniqueLocalIds(rows, 1).constFirst();
    } else {
        row.localId = answer.id;
        row.id = answer.id;
    }
    // A generation sends no SKU: the one answered is the server's.
    if (!answer.sku.isEmpty()) {
        row.sku = answer.sku;
        row.skuGenerated = true;
    }
    row.price = answer.price;
    row.stock = answer.stockQuantity.value_or(defaultStock);
    row.attributes = answer.options ? *answer.options : JsonValue(combination);
    row.imageIds = answer.imageIds.value_or(QStringList());
    // The first image also becomes the row's own picture; constFirst needs a non-empty list.
    if (!row.imageIds->isEmpty()) row.image = JsonValue(json::str(row.imageIds->constFirst()));
    return row;
}

std::optional<double> parseNonNegativeAmount(const QString &text) {
    return readTypedNumber(text, TypedNumberRule{}).value;
}

std::optional<double> parseAxisPriceToUsd(const QString &text, const PriceInputRule &rule) { return rule.parse(text); }

QString formatAxisPrice(double usd, const PriceInputRule &rule) {
    const QString text = rule.format(usd);
    if (!text.isEmpty()) return text;
    return rule.inRiel() ? QStringLiteral("0") : QStringLiteral("0.00");
}

} // namespace product
