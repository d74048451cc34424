/*
 * Turns the edit data into titled groups of label and value rows and shows them as boxes that take
 * no input. editReviewGroups does the deciding without touching a widget: it reads the JSON
 * through the small readers above it, which treat an absent key and JSON null alike.
 * ReviewEditStep::render compares that result with the groups it drew last and rebuilds the boxes
 * only when they differ. The constructor has to create the box layout before its first render,
 * since render fills it.
 */
#include "feature/product/presentation/edit/edit_review_step.h"

#include "core/enums/shared_enums.h"
#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "feature/product/data/product_json_readers.h"
#include "feature/product/presentation/detail/product_detail_format.h"
#include "feature/product/presentation/edit/edit_shipping_step.h"
#include "feature/product/presentation/product_edit_data.h"
#include "feature/product/presentation/widgets/product_card_values.h"

#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <cmath>

namespace product {

namespace edit_review_detail {

// Fills a row that stays even without a value, so the reader sees that the value is missing.
const QString kReviewMissing = QStringLiteral("\u2013");

// The entry under `key`; null when absent or JSON null.
const Json *reviewEntry(const Json &data, const char *key) {
    // find() gives end() when the data is no object, so null edit data reads as having no entries.
    // The returned pointer points into `data` and holds only while that stays alive and unchanged.
    const auto it = data.find(key);
    return it == data.end() || it->is_null() ? nullptr : &*it;
}

// An entry without a text form and an empty text both end as the dash, just like an absent key.
QString reviewTextOrMissing(const Json &data, const char *key) {
    const Json *value = reviewEntry(data, key);
    const QString text = value ? wire::textForm(*value).value_or(QString()) : QString();
    return text.isEmpty() ? kReviewMissing : text;
}

// A present amount; none when absent, or of no number's form.
std::optional<double> reviewAmount(const Json &data, const char *key) {
    const Json *value = reviewEntry(data, key);
    if (!value) return std::nullopt;
    double amount = 0.0;
    if (value->is_number()) {
        amount = value->get<double>();
    } else if (value->is_string()) {
        bool ok = false;
        // Amounts may be stored as text: " 12.5 " is trimmed and gives 12.5, while an empty text
        // or "abc" fails the conversion and counts as no amount.
        amount = json::qstr(value->get_ref<const std::string &>()).trimmed().toDouble(&ok);
        if (!ok) return std::nullopt;
    } else {
        return std::nullopt;
    }
    return std::isfinite(amount) ? std::optional<double>(amount) : std::nullopt;
}

QString reviewMoney(const std::optional<double> &amount) { return amount ? MoneyFormatter::formatUsd(*amount) : kReviewMissing; }

// Only the JSON boolean true counts; 1 or the text "true" reads as false.
bool reviewIsTrue(const Json &data, const char *key) {
    const Json *value = reviewEntry(data, key);
    return value && value->is_boolean() && value->get<bool>();
}

QString reviewYesNoText(bool on) { return i18n(on ? QStringLiteral("common.yes") : QStringLiteral("common.no")); }

// The edit data keeps the status as its wire text.
ProductStatus reviewStatusOf(const Json &data) {
    // The wire value is tried first, then the enum's code name. Absent, non-text and unknown
    // values all fall back to draft, so the status row always has a label.
    const Json *value = reviewEntry(data, "status");
    if (!value || !value->is_string()) return ProductStatus::draft;
    const QString text = json::qstr(value->get_ref<const std::string &>());
    if (const auto status = fromWireValue<ProductStatus>(text)) return *status;
    return fromCodeName<ProductStatus>(text).value_or(ProductStatus::draft);
}

ReviewItem reviewRow(const char *labelKey, QString value) { return {QString::fromLatin1(labelKey), std::move(value)}; }

} // namespace edit_review_detail

using namespace edit_review_detail;

// Basic info, pricing, inventory and shipping are always returned in this order; tags follow only
// when there are some. Within a group, some rows are fixed and others depend on the data.
QList<ReviewGroup> editReviewGroups(const Json &data) {
    QList<ReviewGroup> groups;

    ReviewGroup basic{QStringLiteral("product.edit.steps.basic_info"), {}};
    basic.items << reviewRow("product.edit.review.name", reviewTextOrMissing(data, "name"))
                << reviewRow("product.edit.review.sku", reviewTextOrMissing(data, "sku"))
                << reviewRow("product.edit.review.status", statusLabel(reviewStatusOf(data)));
    // Unlike name and SKU, these two get no dash: without text the row is left out.
    for (const auto &[labelKey, key] : {std::pair{"product.edit.review.barcode", "barcode"},
                                        std::pair{"product.edit.review.hs_code", "hs_code"}}) {
        const Json *value = reviewEntry(data, key);
        const QString text = value ? wire::textForm(*value).value_or(QString()) : QString();
        if (!text.isEmpty()) basic.items << reviewRow(labelKey, text);
    }
    groups << basic;

    ReviewGroup pricing{QStringLiteral("product.edit.steps.pricing"), {}};
    // A product sold in variants sells at its variants' prices, never at the base price.
    const auto variantRange = editDataVariantRange(data);
    // Leaving the base price empty here also drops the margin row below, which would otherwise be
    // worked out from a price the product does not sell at.
    const auto selling = variantRange ? std::nullopt : reviewAmount(data, "selling_price");
    const auto cost = reviewAmount(data, "cost_price");
    pricing.items << reviewRow("product.edit.review.selling_price",
                               variantRange ? card_values::rangeText(*variantRange, &card_values::moneyText) : reviewMoney(selling));
    // The row depends on the entry being present, not on it being readable: a cost stored as "abc"
    // shows the dash, an absent cost shows no row.
    if (reviewEntry(data, "cost_price")) pricing.items << reviewRow("product.edit.review.cost_price", reviewMoney(cost));
    // The margin is a share of the selling price, not of the cost: selling at 20 with a cost of 15
    // gives (20 - 15) / 20 * 100 = 25 percent. A cost above the price gives a negative margin, so
    // 10 against 15 gives -50. Requiring a price above zero also rules out a division by zero.
    if (selling && cost && *selling > 0 && *cost > 0)
        pricing.items << reviewRow("product.edit.review.margin",
                             MoneyFormatter::formatNumber((*selling - *cost) / *selling * 100.0, 1) + QLatin1Char('%'));
    if (reviewEntry(data, "compare_at_price"))
        pricing.items << reviewRow("product.edit.review.compare_at", reviewMoney(reviewAmount(data, "compare_at_price")));
    groups << pricing;

    // Tracking counts as on when the entry is absent or null, whereas backorder and variants count
    // as off. A present entry must be the boolean true to read as yes.
    const Json *tracking = reviewEntry(data, "track_inventory");
    groups << ReviewGroup{QStringLiteral("product.edit.steps.inventory"),
                          {reviewRow("product.edit.review.track_inventory", reviewYesNoText(!tracking || reviewIsTrue(data, "track_inventory"))),
                           reviewRow("product.edit.review.allow_backorder", reviewYesNoText(reviewIsTrue(data, "allow_backorder"))),
                           reviewRow("product.edit.review.has_variants", reviewYesNoText(reviewIsTrue(data, "has_variants")))}};

    ReviewGroup shipping{QStringLiteral("product.edit.steps.shipping"), {}};
    // A stored weight of 2 without a unit shows as "2.0 kg". A weight of 0 is still an entry and
    // keeps its row.
    if (const Json *weight = reviewEntry(data, "weight")) {
        const Json *unit = reviewEntry(data, "weight_unit");
        const QString unitText = unit ? wire::textForm(*unit).value_or(QString()) : QString();
        shipping.items << reviewRow("product.edit.review.weight", editNumberText(*weight) + QLatin1Char(' ') +
                                                                (unitText.isEmpty() ? QStringLiteral("kg") : unitText));
    }
    shipping.items << reviewRow("product.edit.review.fragile", reviewYesNoText(reviewIsTrue(data, "is_fragile")))
                   << reviewRow("product.edit.review.signature_required", reviewYesNoText(reviewIsTrue(data, "requires_signature")));
    groups << shipping;

    // An absent, null, empty or non-array entry adds no group at all.
    if (const Json *tags = reviewEntry(data, "tags"); tags && tags->is_array() && !tags->empty()) {
        QStringList texts;
        for (const auto &tag : *tags) texts << wire::textForm(tag).value_or(QString());
        groups << ReviewGroup{QStringLiteral("product.edit.review.tags_section"),
                              {reviewRow("product.edit.review.tags", texts.join(QStringLiteral(", ")))}};
    }
    return groups;
}

ReviewEditStep::ReviewEditStep(EditStepContext context, const Json &editData, QWidget *parent)
    : EditStep(std::move(context), parent) {
    auto *scroll = new EditStepScroll(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    auto *groupsBox = new QWidget(this);
    groupsBox->setObjectName(QStringLiteral("editReviewGroups"));
    groups_ = new QVBoxLayout(groupsBox);
    groups_->setContentsMargins(0, 0, 0, 12);  // with the column's own margin, the larger closing gap
    groups_->setSpacing(12);
    scroll->add(groupsBox);
    render(editData);
}

void ReviewEditStep::render(const Json &editData) {
    const QList<ReviewGroup> groups = editReviewGroups(editData);
    // `drawn_` holds no value before the first call and then equals no list, so the first render
    // always builds. Later calls with equal groups leave the existing boxes in place.
    if (drawn_ == groups) return;
    drawn_ = groups;
    // takeAt hands over the layout item but does not delete the widget it manages, so both are
    // deleted, the widget first because it is reached through the item.
    while (QLayoutItem *entry = groups_->takeAt(0)) {
        delete entry->widget();
        delete entry;
    }
    for (const ReviewGroup &group : groups) {
        const QList<ReviewItem> shown = group.shownItems();
        if (shown.isEmpty()) continue;  // a group without rows draws nothing
        groups_->addWidget(reviewGroupBox(group, shown, groups_->parentWidget()));
    }
}

QList<QWidget *> ReviewEditStep::groupBoxes() const {
    QList<QWidget *> boxes;
    // Reads the boxes back from the layout, so groups that render skipped for having no rows are
    // not in the result.
    for (int i = 0; i < groups_->count(); ++i)
        if (QWidget *box = groups_->itemAt(i)->widget()) boxes << box;
    return boxes;
}

EditStep *createReviewEditStep(EditStepContext context, const Json &editData, QWidget *parent) {
    return new ReviewEditStep(std::move(context), editData, parent);
}

} // namespace product

#include "moc_edit_review_step.cpp"
