/*
 * Builds the content of a product label, keeps its design in the preference store and sends copies
 * to the label printer. Content and design both sit in the cubit's state: a product is first
 * reduced to label data, and the design is merged with that data only when a print starts. A print
 * run validates first, then publishes the printing state, reloads the printer's connection, and
 * prints copy by copy until the first failure. Each run that gets past the data check ends in the
 * success or the error state, unless the cubit is closed while the printer is working.
 */
#include "feature/product/presentation/label/product_label_cubit.h"

#include "core/errors/error_message.h"
#include "core/platform/preferences.h"
#include "core/state/detached.h"
#include "core/utils/json.h"
#include "core/utils/money_formatter.h"
#include "feature/pos/printing/printing_json.h"
#include "feature/pos/printing/thermal_printer_service.h"
#include "feature/product/domain/product.h"
#include "feature/product/presentation/label/label_log.h"


#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace product {

using pos::BarcodeLabelType;
using pos::ProductLabelConfig;
using pos::ProductLabelData;

namespace {

// Turns empty text into no value, so that the value_or fallbacks below also apply to a field that
// is set but blank.
std::optional<QString> presentText(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

// An engaged but empty result counts as valid here; validateLabelForPrint tests for emptiness
// itself.
bool validFor(const ProductLabelData &data, BarcodeLabelType type) { return data.effectiveBarcodeData(type).has_value(); }

// Counts digits wherever they stand, so "0 12345-67890 5" gives 12.
int digitCount(const QString &text) {
    int n = 0;
    for (const QChar c : text)
        if (c.isDigit()) ++n;
    return n;
}

} // namespace

// loadConfig and saveConfig must use the same key; a changed key leaves designs stored so far
// unread.
QString ProductLabelCubit::preferenceKey() { return QStringLiteral("product_label_config_v1"); }

ProductLabelData labelDataFromProduct(const Product &product) {
    ProductLabelData data;
    data.name = product.name;
    data.price = product.sellingPrice;
    // Sold in variants: what the variants sell at, never the base price.
    if (const auto range = product.variantPriceRange()) {
        // Variants selling at 5 to 8 give price 5 and priceTo 8. If all sell at 5, priceTo stays
        // unset and the label shows one amount.
        data.price = range->min;
        if (range->max != range->min) data.priceTo = range->max;
    }
    data.currencySymbol = QStringLiteral("$");
    data.sku = product.sku;
    // An unknown variant flag counts as not sold in variants.
    const bool soldInVariants = product.hasVariants.value_or(false);
    if (soldInVariants && !product.sku.isEmpty())
        data.barcode = product.sku;
    else
        data.barcode = presentText(product.barcode).value_or(product.sku);
    if (product.brand) data.brand = product.brand->name;
    data.origin = product.countryOfOrigin;
    data.imageUrl = product.imageUrl();
    // A missing, zero or negative weight leaves the weight text unset. Below 10 the number gets
    // two decimals, from 10 on none, and a missing or empty unit becomes "g".
    if (product.weight && *product.weight > 0) {
        const double weight = *product.weight;
        data.weightText = MoneyFormatter::formatNumber(weight, weight >= 10 ? 0 : 2) + QLatin1Char(' ') +
                          presentText(product.weightUnit).value_or(QStringLiteral("g"));
    }
    return data;
}

QString labelPriceText(const QString &currencySymbol, double price) {
    // The finite check matters because infinity equals its own floor and would otherwise count as
    // a whole amount.
    const bool whole = std::isfinite(price) && price == std::floor(price);
    return currencySymbol + MoneyFormatter::formatNumber(price, whole ? 0 : 2);
}

// Each end picks its own decimals: 5 to 8.5 reads "$5 - $8.50".
QString labelPriceText(const ProductLabelData &data) {
    const QString from = labelPriceText(data.currencySymbol, data.price);
    return data.priceTo ? from + QStringLiteral(" - ") + labelPriceText(data.currencySymbol, *data.priceTo) : from;
}

ProductLabelCubit::ProductLabelCubit(std::shared_ptr<pos::ThermalPrinterService> labelPrinter,
                                     std::shared_ptr<Preferences> preferences)
    : Cubit(ProductLabelState{}), labelPrinter_(std::move(labelPrinter)), preferences_(std::move(preferences)) {}

// New content drops the outcome of the previous print but leaves the design as it is.
void ProductLabelCubit::loadLabelData(ProductLabelData labelData) {
    emit(with(state(), [&](auto &s) {
        s.labelData = std::move(labelData);
        s.status = ProductLabelStatus::idle;
        s.isPrintSuccess = false;
    }));
}

void ProductLabelCubit::loadProduct(const Product &product) {
    loadLabelData(labelDataFromProduct(product));
    qCDebug(labelLog).noquote() << "[LabelCubit] Product loaded: " + product.name;
}

QCoro::Task<> ProductLabelCubit::loadConfig() {
    auto self = keepAlive();
    const std::optional<QString> stored = preferences_->getString(preferenceKey());
    // Nothing stored yet: the design already in the state stays.
    if (!stored) co_return;
    try {
        const Json value = json::parse(stored->toUtf8());
        // Text such as "[]" or "3" parses as JSON but holds no design. Throwing sends it down the
        // same path as a parse error.
        if (!value.is_object()) throw std::runtime_error("the stored label design is not a JSON object");
        ProductLabelConfig config = pos::productLabelConfigFromJson(value);
        emit(with(state(), [&](auto &s) { s.config = std::move(config); }));
    } catch (const std::exception &e) {
        qCWarning(labelLog).noquote() << "[LabelCubit] Failed to load config: " + QString::fromUtf8(e.what());
    }
}

void ProductLabelCubit::updateConfig(ProductLabelConfig config) {
    // Publish before saving: saveConfig takes the design from the state, not from an argument.
    emit(with(state(), [&](auto &s) { s.config = std::move(config); }));
    detached(saveConfig(), "[LabelCubit]");
}

QCoro::Task<> ProductLabelCubit::saveConfig() {
    auto self = keepAlive();
    const QString text = QString::fromUtf8(json::dump(pos::toJson(state().config)));
    if (!preferences_->setString(preferenceKey(), text))
        qCWarning(labelLog).noquote() << "[LabelCubit] Failed to save config: the preference store refused the write";
    co_return;
}

// Keeps the configured type if the data fits it, else tries the others in a fixed order. Twelve
// digits that do not fit the configured type go to UPC-A first and reach Code 128 only if UPC-A
// refuses them too. The QR code is the last resort and is returned unchecked.
BarcodeLabelType ProductLabelCubit::resolveBarcodeType(const ProductLabelConfig &config, const ProductLabelData &labelData) {
    if (!config.showBarcode) return config.barcodeType;
    if (validFor(labelData, config.barcodeType)) return config.barcodeType;
    const int digits = digitCount(labelData.barcode);
    if (digits == 12 && validFor(labelData, BarcodeLabelType::upcA)) return BarcodeLabelType::upcA;
    if (digits == 13 && validFor(labelData, BarcodeLabelType::ean13)) return BarcodeLabelType::ean13;
    if (validFor(labelData, BarcodeLabelType::code128)) return BarcodeLabelType::code128;
    if (validFor(labelData, BarcodeLabelType::code39)) return BarcodeLabelType::code39;
    return BarcodeLabelType::qrCode;
}

// Tests the configured type as it stands, without the substitution done by resolveBarcodeType.
// With the barcode hidden, only the data and the price are checked.
std::optional<QString> ProductLabelCubit::validateLabelForPrint() const {
    const auto &data = state().labelData;
    if (!data) return QStringLiteral("No product data");
    if (!std::isfinite(data->price)) return QStringLiteral("Product price is invalid");
    const ProductLabelConfig &config = state().config;
    if (!config.showBarcode) return std::nullopt;
    const std::optional<QString> effective = data->effectiveBarcodeData(config.barcodeType);
    if (!effective || effective->isEmpty())
        return QStringLiteral("Data \"") + data->barcode + QStringLiteral("\" is invalid for ") +
               pos::enumName(config.barcodeType).toUpper();
    // Refuses control characters, for example a tab (9) or a line feed (10) inside the barcode
    // text.
    for (const QChar c : *effective)
        if (c.unicode() < 32 || c.unicode() == 127) return QStringLiteral("Barcode contains unsupported characters");
    return std::nullopt;
}

// Fills in a copy; the design in the state, which is what gets saved, does not take on the
// product's texts.
ProductLabelConfig ProductLabelCubit::buildPrintConfig() const {
    const auto &data = state().labelData;
    if (!data) return state().config;
    const BarcodeLabelType type = resolveBarcodeType(state().config, *data);
    const std::optional<QString> barcode = data->effectiveBarcodeData(type);
    const QString price = labelPriceText(*data);
    qCDebug(labelLog).noquote() << "[LabelCubit] buildPrintConfig: barcode=" + barcode.value_or(QStringLiteral("null")) +
                              " price=" + price + " name=\"" + data->name + "\"";
    return with(state().config, [&](ProductLabelConfig &c) {
        c.barcodeType = type;
        c.barcodeData = barcode;
        c.priceText = price;
        c.productName = data->name;
    });
}

void ProductLabelCubit::fail(QString message) {
    emit(with(state(), [&](auto &s) {
        s.status = ProductLabelStatus::error;
        s.errorMessage = std::move(message);
        s.isPrintSuccess = false;
    }));
}

void ProductLabelCubit::enterPrinting() {
    emit(with(state(), [](auto &s) {
        s.status = ProductLabelStatus::printing;
        s.isPrintSuccess = false;
    }));
}

void ProductLabelCubit::succeed() {
    emit(with(state(), [](auto &s) {
        s.status = ProductLabelStatus::success;
        s.isPrintSuccess = true;
    }));
}

QCoro::Task<> ProductLabelCubit::printLabel() {
    auto self = keepAlive();
    if (!state().labelData) {
        qCWarning(labelLog).noquote() << "[LabelCubit] No label data to print";
        co_return;
    }
    auto printing = print(1, false);
    co_await std::move(printing);
}

// A count of zero or less ends here without a state change, so no success is reported for nothing
// printed.
QCoro::Task<> ProductLabelCubit::printLabels(int count) {
    auto self = keepAlive();
    if (!state().labelData || count <= 0) co_return;
    auto printing = print(count, true);
    co_await std::move(printing);
}

QCoro::Task<> ProductLabelCubit::print(int count, bool asCopies) {
    auto self = keepAlive();
    if (auto failure = validateLabelForPrint()) {
        fail(*failure);
        co_return;
    }
    // Validation has passed, so labelData is known to be set.
    const QString name = state().labelData->name;
    if (asCopies)
        qCDebug(labelLog).noquote() << "[LabelCubit] Printing " + QString::number(count) + " label(s) for: " + name;
    else
        qCDebug(labelLog).noquote() << "[LabelCubit] Printing label for: " + name;
    enterPrinting();
    std::optional<QString> thrown;
    try {
        // The label printer's connection may have been changed elsewhere since the last print.
        auto reloading = labelPrinter_->loadConfig();
        co_await std::move(reloading);
        // keepAlive holds the object across the wait, but the cubit can still be closed meanwhile.
        // The check is repeated after each wait so that nothing is emitted then.
        if (isClosed()) co_return;
        // Built once, after the reload, so all copies of a run are alike even if the design
        // changes while they print.
        const ProductLabelConfig printConfig = buildPrintConfig();
        for (int copy = 1; copy <= count; ++copy) {
            auto printing = labelPrinter_->printProductLabel(printConfig);
            const pos::PrintResult result = co_await std::move(printing);
            if (isClosed()) co_return;
            if (result.success) continue;
            const bool hasText = result.errorMessage && !result.errorMessage->isEmpty();
            if (!asCopies) {
                fail(hasText ? *result.errorMessage : QStringLiteral("Print failed"));
                co_return;
            }
            // Which copy failed matters as much as why: the copies before it are printed.
            QString message = QStringLiteral("Print failed on copy %1 of %2").arg(copy).arg(count);
            if (hasText) message += QStringLiteral(": ") + *result.errorMessage;
            fail(std::move(message));
            co_return;
        }
        succeed();
        if (asCopies) qCDebug(labelLog).noquote() << "[LabelCubit] Printed " + QString::number(count) + " label(s) successfully";
    } catch (...) {
        thrown = errorMessage(std::current_exception());
    }
    // An exception from the reload or the printer ends in the same error state as a refused print.
    if (thrown && !isClosed()) fail(*thrown);
}

} // namespace product
