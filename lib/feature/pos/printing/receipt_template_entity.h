#pragma once

#include "feature/pos/printing/print_enum_names.h"

#include <QList>
#include <QString>

#include <optional>

namespace pos {

// What a template element prints.
enum class ReceiptElementType {
    logo, storeName, storeNameKhmer, address, addressKhmer, phone, taxId, divider, itemsList, subtotal,
    discountLine, taxLine, totalLine, khrTotalLine, paymentMethodLine, cashReceivedLine, changeLine,
    loyaltyInfo, barcode, qrCode, customImage, customText, footer, blankLine, receiptNumber,
    transactionDate, transactionId, cashierName
};
// justify prints as left.
enum class TextAlignLabel { left, center, right, justify };
// Only bold prints differently from solid.
enum class LineStyle { solid, dashed, dotted, bold };
// Stored and shown by the editor; the printed QR takes inputValue or the sale id.
enum class QrDataSource { transactionId, receiptNumber, storeUrl, custom };

template <>
struct PrintEnumNames<ReceiptElementType> {
    static constexpr const char *type = "ReceiptElementType";
    static constexpr std::array<const char *, 28> names{
        "logo",         "storeName",        "storeNameKhmer",    "address",          "addressKhmer",
        "phone",        "taxId",            "divider",           "itemsList",        "subtotal",
        "discountLine", "taxLine",          "totalLine",         "khrTotalLine",     "paymentMethodLine",
        "cashReceivedLine", "changeLine",   "loyaltyInfo",       "barcode",          "qrCode",
        "customImage",  "customText",       "footer",            "blankLine",        "receiptNumber",
        "transactionDate", "transactionId", "cashierName"};
};
template <>
struct PrintEnumNames<TextAlignLabel> {
    static constexpr const char *type = "TextAlignLabel";
    static constexpr std::array<const char *, 4> names{"left", "center", "right", "justify"};
};
template <>
struct PrintEnumNames<LineStyle> {
    static constexpr const char *type = "LineStyle";
    static constexpr std::array<const char *, 4> names{"solid", "dashed", "dotted", "bold"};
};
template <>
struct PrintEnumNames<QrDataSource> {
    static constexpr const char *type = "QrDataSource";
    static constexpr std::array<const char *, 4> names{"transactionId", "receiptNumber", "storeUrl", "custom"};
};

// One element of the seller's receipt layout.
struct ReceiptTemplateElement {
    ReceiptElementType type = ReceiptElementType::customText;
    bool visible = true;
    std::optional<QString> inputValue;
    std::optional<QString> customText;
    std::optional<QString> imagePath;
    TextAlignLabel alignment = TextAlignLabel::left;
    bool bold = false;
    bool doubleHeight = false;
    int order = 0;
    std::optional<double> fontSize;      // text printed as an image; clamped to 12..34 when printing
    std::optional<QString> fontFamily;   // editor preview only
    std::optional<QString> fontColor;    // editor preview only
    std::optional<double> letterSpacing; // editor preview only
    std::optional<double> lineSpacing;   // editor preview only
    LineStyle lineStyle = LineStyle::solid;
    QrDataSource qrDataSource = QrDataSource::transactionId;
    double qrSizeMm = 25.0;
    std::optional<QString> qrCustomData;
    std::optional<double> imageWidthMm;
    std::optional<double> imageHeightMm;

    ReceiptTemplateElement() = default;
    explicit ReceiptTemplateElement(ReceiptElementType type) : type(type) {}

    // False for the nine types every receipt needs.
    bool isDeletable() const;

    struct Changes {
        std::optional<bool> visible{};
        std::optional<std::optional<QString>> inputValue{};
        std::optional<std::optional<QString>> customText{};
        std::optional<std::optional<QString>> imagePath{};
        std::optional<TextAlignLabel> alignment{};
        std::optional<bool> bold{};
        std::optional<bool> doubleHeight{};
        std::optional<int> order{};
        std::optional<std::optional<double>> fontSize{};
        std::optional<std::optional<QString>> fontFamily{};
        std::optional<std::optional<QString>> fontColor{};
        std::optional<std::optional<double>> letterSpacing{};
        std::optional<std::optional<double>> lineSpacing{};
        std::optional<LineStyle> lineStyle{};
        std::optional<QrDataSource> qrDataSource{};
        std::optional<double> qrSizeMm{};
        std::optional<std::optional<QString>> qrCustomData{};
        std::optional<std::optional<double>> imageWidthMm{};
        std::optional<std::optional<double>> imageHeightMm{};
    };
    // The outer optional tells "not given" (keep) from "given as none" (clear).
    ReceiptTemplateElement copyWith(const Changes &changes) const;

    bool operator==(const ReceiptTemplateElement &) const = default;
};

// The seller's arrangement of a printed receipt. `order`, not list position, is the print order.
struct ReceiptTemplateEntity {
    QList<ReceiptTemplateElement> elements;
    bool showLogo = false; // decides the logo instead of that element's `visible`
    double logoHeightMm = 20.0;

    static ReceiptTemplateEntity defaults();
    // Ensures the receipt number, date, sale id (hidden) and cashier rows before the first items list.
    ReceiptTemplateEntity withMandatoryMetaHeaders() const;
    ReceiptTemplateEntity copyWith(QList<ReceiptTemplateElement> newElements) const;

    bool operator==(const ReceiptTemplateEntity &) const = default;
};

} // namespace pos
