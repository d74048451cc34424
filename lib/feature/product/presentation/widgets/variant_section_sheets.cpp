// The variant section's rows made or changed through a sheet: generated from attribute axes,
// added one at a time, or edited.

#include "feature/product/presentation/widgets/variant_management_section.h"

#include "core/i18n/i18n.h"
#include "core/widgets/app_message.h"
#include "feature/product/domain/product_repository.h"
#include "feature/product/domain/product_variant.h"
#include "feature/product/presentation/widgets/edit_variant_sheet.h"
#include "feature/product/presentation/widgets/variant_axis_sheet.h"
#include "feature/product/presentation/widgets/variant_generation.h"
#include "feature/product/presentation/widgets/variant_section_internal.h"

#include <QDebug>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <exception>

namespace product {

namespace variant_section_sheets_detail {

void showCreateFailed(QWidget *section, const std::exception_ptr &failure) {
    const QString text = variant_section_detail::failureText(failure);
    qWarning().noquote() << "[VariantSection] a variant was not created:" << text;
    AppMessage::error(section, i18n(QStringLiteral("product.edit.variants.create_failed"),
                                    {{QStringLiteral("error"), text}}));
}

// A server id already used as another row's key gets a fresh key, so two rows never share one.
void keepLocalIdUnique(VariantEditModel &row, const QList<VariantEditModel> &rows) {
    for (const VariantEditModel &other : rows)
        if (other.localId == row.localId) {
            row.localId = uniqueLocalIds(rows, 1).constFirst();
            return;
        }
}

std::optional<QString> nonEmptyText(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

// The sent attributes as the server keeps their names (lower case), with the answer's over them;
// an answer naming them as sent does not give a row two entries for one attribute.
Json addedAttributes(const Json &sent, const std::optional<JsonValue> &answered) {
    Json out = Json::object();
    const auto lowered = [](const std::string &name) { return json::str(json::qstr(name).toLower()); };
    for (const auto &[name, value] : sent.items()) out[lowered(name)] = value;
    if (answered && answered->get().is_object())
        for (const auto &[name, value] : answered->get().items()) out[lowered(name)] = value;
    return out;
}

// The row for the server's answer to an added variant; what the server does not answer stays
// as the sheet set it.
VariantEditModel rowFromAddedVariant(const ProductVariant &answer, const VariantEditModel &entered, const Json &sent,
                                     const QList<VariantEditModel> &rows) {
    VariantEditModel row;
    row.localId = answer.id;
    if (!answer.id.isEmpty()) row.id = answer.id;
    else row.localId = uniqueLocalIds(rows, 1).constFirst();
    keepLocalIdUnique(row, rows);
    if (!answer.sku.isEmpty()) row.sku = answer.sku;
    // Sent without a SKU, the variant has the server's.
    row.skuGenerated = !answer.sku.isEmpty() && entered.sku.value_or(QString()).trimmed().isEmpty();
    row.barcode = answer.barcode && !answer.barcode->isEmpty() ? answer.barcode : entered.barcode;
    row.price = answer.price;
    row.stock = answer.stockQuantity.value_or(entered.stock);
    row.attributes = JsonValue(addedAttributes(sent, answer.options));
    row.imageIds = answer.imageIds.value_or(QStringList());
    if (!row.imageIds->isEmpty()) row.image = JsonValue(json::str(row.imageIds->constFirst()));
    row.imageFile = entered.imageFile;
    row.coinPrice = entered.coinPrice;
    row.coinEnabled = entered.coinEnabled;
    row.cashEnabled = entered.cashEnabled;
    row.hsCode = entered.hsCode;
    row.isActive = entered.isActive;
    row.sortOrder = entered.sortOrder;
    return row;
}

// A row after its edit sheet: the sheet's values where it has them, the row's own keys and
// upload state always.
VariantEditModel mergedEdit(const VariantEditModel &row, const VariantEditModel &result) {
    VariantEditModel merged = row;
    merged.price = result.price;
    merged.stock = result.stock;
    if (result.attributes) merged.attributes = result.attributes;
    if (result.sku) {
        if (result.sku != row.sku) merged.skuGenerated = false;  // the seller's own now
        merged.sku = result.sku;
    }
    if (result.barcode) merged.barcode = result.barcode;
    if (result.imageIds) merged.imageIds = result.imageIds;
    if (result.imageFile) merged.imageFile = result.imageFile;
    if (result.coinPrice) merged.coinPrice = result.coinPrice;
    if (result.coinEnabled) merged.coinEnabled = result.coinEnabled;
    if (result.cashEnabled) merged.cashEnabled = result.cashEnabled;
    if (result.hsCode) merged.hsCode = result.hsCode;
    if (result.sortOrder) merged.sortOrder = result.sortOrder;
    merged.isActive = result.isActive;
    return merged;
}

std::optional<PickedFile> pickedImageOf(const VariantEditModel &row) {
    if (!row.imageFile) return std::nullopt;
    return pickedFileFromJson(row.imageFile->get());
}

} // namespace variant_section_sheets_detail

QCoro::Task<> VariantManagementSection::openAxisSheet() {
    QPointer<VariantManagementSection> self(this);
    auto asking = VariantAxisSheet::ask(this);
    auto choice = co_await std::move(asking);
    if (!self || !choice) co_return;
    auto generating = generateVariants(std::move(choice->axes), choice->defaultPrice, choice->defaultStock);
    co_await std::move(generating);
}

QCoro::Task<> VariantManagementSection::generateVariants(QList<VariantAxis> axes, double defaultPrice,
                                                         double defaultStock) {
    namespace detail = variant_section_sheets_detail;
    if (axes.isEmpty()) co_return;
    // Only the rows there before this generation count: equal combinations of one run are all made.
    const QList<Json> fresh = newCombinations(axisCombinations(axes), rows_);
    if (fresh.isEmpty()) co_return;

    if (!apiMode()) {
        appendRows(localRowsForCombinations(rows_, fresh, defaultPrice, defaultStock));
        propagate();
        co_return;
    }
    if (!inputs_.repository) co_return;

    QPointer<VariantManagementSection> self(this);
    auto repository = inputs_.repository;
    const QString productId = inputs_.productId;
    setBusy(true);
    // One after another, in combination order; each answer is a row at once.
    for (const Json &combination : fresh) {
        std::optional<ProductVariant> answer;
        std::exception_ptr failure;
        try {
            auto creating = repository->createVariant(productId, JsonValue(combination), defaultPrice, defaultStock, {});
            answer = co_await std::move(creating);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
        if (failure) {
            detail::showCreateFailed(this, failure);
            continue;
        }
        VariantEditModel row = rowFromGeneratedVariant(*answer, combination, defaultStock, rows_);
        detail::keepLocalIdUnique(row, rows_);
        appendRows({row});
        propagate();
    }
    setBusy(false);
}

QCoro::Task<> VariantManagementSection::openAddSheet() {
    namespace detail = variant_section_sheets_detail;
    QPointer<VariantManagementSection> self(this);
    const bool api = apiMode() && inputs_.repository;
    auto showing = EditVariantSheet::show(this, std::nullopt, api ? inputs_.productId : QString(),
                                          api ? inputs_.repository : nullptr, *services_);
    std::optional<VariantEditModel> result = co_await std::move(showing);
    if (!self || !result) co_return;

    if (!apiMode()) {
        VariantEditModel row = *result;
        row.localId = uniqueLocalIds(rows_, 1).constFirst();
        row.imageIds = QStringList();
        appendRows({row});
        propagate();
        if (const auto file = detail::pickedImageOf(row); file && inputs_.onPhoto) inputs_.onPhoto(row.localId, *file);
        co_return;
    }
    if (!inputs_.repository) co_return;

    auto repository = inputs_.repository;
    const QString productId = inputs_.productId;
    const Json attributes =
        result->attributes && result->attributes->get().is_object() ? result->attributes->get() : Json::object();
    NewVariantFields fields;
    fields.sku = detail::nonEmptyText(result->sku);
    fields.barcode = detail::nonEmptyText(result->barcode);
    fields.coinPrice = result->coinPrice;
    fields.coinEnabled = result->coinEnabled;
    fields.cashEnabled = result->cashEnabled;
    fields.hsCode = result->hsCode;
    fields.inventoryCount = result->inventoryCount;
    setAdding(true);
    std::optional<ProductVariant> answer;
    std::exception_ptr failure;
    try {
        auto creating = repository->createVariant(productId, JsonValue(attributes), result->price, result->stock,
                                                  std::move(fields));
        answer = co_await std::move(creating);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        detail::showCreateFailed(this, failure);
        setAdding(false);
        co_return;
    }
    const VariantEditModel row = detail::rowFromAddedVariant(*answer, *result, attributes, rows_);
    appendRows({row});
    propagate();
    if (!self) co_return;
    if (const auto file = detail::pickedImageOf(row)) {
        // Addressed by its key: rows before it may go while the photo uploads. A photo that
        // cannot be read fails the add; the variant itself is saved and stays.
        std::exception_ptr unread;
        try {
            auto uploading = uploadImage(row.localId, *file);
            co_await std::move(uploading);
        } catch (...) {
            unread = std::current_exception();
        }
        if (!self) co_return;
        if (unread) detail::showCreateFailed(this, unread);
    }
    setAdding(false);
}

QCoro::Task<> VariantManagementSection::openEditSheet(QString localId) {
    namespace detail = variant_section_sheets_detail;
    QPointer<VariantManagementSection> self(this);
    const int before = indexOf(localId);
    if (before < 0) co_return;
    const bool api = apiMode() && inputs_.repository;
    auto showing = EditVariantSheet::show(this, rows_[before], api ? inputs_.productId : QString(),
                                          api ? inputs_.repository : nullptr, *services_);
    std::optional<VariantEditModel> result = co_await std::move(showing);
    if (!self || !result) co_return;
    // Found again by its key: rows before it may have gone, and a row deleted meanwhile takes nothing.
    const int index = indexOf(localId);
    if (index < 0) co_return;
    rows_[index] = detail::mergedEdit(rows_[index], *result);
    rewriteFields(localId, true, true);
    refreshCard(localId);
    propagate();
    if (!self) co_return;  // the host may have let the section go

    const auto file = detail::pickedImageOf(*result);
    if (!file) co_return;
    if (apiMode() && !variant_section_detail::backendId(rows_[index]).isEmpty()) {
        std::exception_ptr unread;
        try {
            auto uploading = uploadImage(localId, *file);
            co_await std::move(uploading);
        } catch (...) {
            unread = std::current_exception();
        }
        if (self && unread)
            AppMessage::error(this, QStringLiteral("Upload failed: ") + variant_section_detail::failureText(unread));
    } else if (inputs_.onPhoto && !localId.isEmpty()) {
        inputs_.onPhoto(localId, *file);
    }
}

} // namespace product
