#pragma once

#include "feature/pos/printing/print_enum_names.h"

#include <QString>

#include <optional>

namespace pos {

// Label stock sizes.
enum class LabelSize { size50x80, size3x2, size48x48, size38x25, size32x25, size50x25, size32x19 };
enum class BarcodeLabelType { code128, code39, ean13, upcA, qrCode };
enum class LabelLayout { standard, compact, detailed };
enum class LabelFontWeight { normal, bold, extraBold };
enum class LabelTextAlign { left, center, right };
enum class LabelVerticalAlign { top, center, bottom };

template <>
struct PrintEnumNames<LabelSize> {
    static constexpr const char *type = "LabelSize";
    static constexpr std::array<const char *, 7> names{"size50x80", "size3x2",   "size48x48", "size38x25",
                                                       "size32x25", "size50x25", "size32x19"};
};
template <>
struct PrintEnumNames<BarcodeLabelType> {
    static constexpr const char *type = "BarcodeLabelType";
    static constexpr std::array<const char *, 5> names{"code128", "code39", "ean13", "upcA", "qrCode"};
};
template <>
struct PrintEnumNames<LabelLayout> {
    static constexpr const char *type = "LabelLayout";
    static constexpr std::array<const char *, 3> names{"standard", "compact", "detailed"};
};
template <>
struct PrintEnumNames<LabelFontWeight> {
    static constexpr const char *type = "LabelFontWeight";
    static constexpr std::array<const char *, 3> names{"normal", "bold", "extraBold"};
};
template <>
struct PrintEnumNames<LabelTextAlign> {
    static constexpr const char *type = "LabelTextAlign";
    static constexpr std::array<const char *, 3> names{"left", "center", "right"};
};
template <>
struct PrintEnumNames<LabelVerticalAlign> {
    static constexpr const char *type = "LabelVerticalAlign";
    static constexpr std::array<const char *, 3> names{"top", "center", "bottom"};
};

double labelWidthMm(LabelSize size);
double labelHeightMm(LabelSize size);
// "50×80 mm" and the like.
QString labelDisplayText(LabelSize size);
// 1.0 mm on labels taller than 25 mm, else 0.5 mm.
double defaultMarginMm(LabelSize size);
// The largest margin the label drivers use on this size; none when uncapped.
std::optional<double> recommendedMarginCapMm(LabelSize size);
// The smaller of the configured margin and the size's cap.
double effectiveMarginMm(LabelSize size, double marginMm);

// What one label says about one product.
struct ProductLabelData {
    QString name;
    double price = 0.0;
    // The top of the range of a product whose variants sell at different prices; `price` is its foot.
    std::optional<double> priceTo;
    QString currencySymbol = QStringLiteral("$");
    QString barcode;
    std::optional<QString> sku;
    std::optional<QString> brand;
    std::optional<QString> weightText;
    std::optional<QString> origin;
    std::optional<QString> storeName;
    std::optional<QString> imageUrl;

    // A new barcode and SKU (each kept when not given); the currency symbol becomes "$".
    ProductLabelData copyWith(std::optional<QString> newBarcode = std::nullopt,
                              std::optional<QString> newSku = std::nullopt) const;

    // The barcode text valid for `type`, or none when it cannot be printed in that symbology.
    std::optional<QString> effectiveBarcodeData(BarcodeLabelType type) const;

    bool operator==(const ProductLabelData &) const = default;
};

// How labels are designed. The last three fields are filled for one print job only and take no
// part in equality or JSON.
struct ProductLabelConfig {
    LabelSize size = LabelSize::size50x80;
    BarcodeLabelType barcodeType = BarcodeLabelType::qrCode;
    LabelLayout layout = LabelLayout::standard;
    bool showBarcode = true;
    bool showBarcodeText = false;
    bool showPrice = true;
    bool showUsdPrice = true;
    bool showKhrPrice = false;
    double usdToKhrRate = 4100.0;
    bool showSku = false;
    bool showWeight = false;
    bool showStoreName = false;
    bool showExpiry = false;
    bool showOrigin = false;
    bool showAlignmentGuides = false;
    double marginMm = 2.0;
    int barcodeHeightDots = 80;
    bool showProductName = true;
    LabelFontWeight priceFontWeight = LabelFontWeight::bold;
    LabelTextAlign priceTextAlign = LabelTextAlign::right;
    LabelFontWeight nameFontWeight = LabelFontWeight::normal;
    LabelTextAlign nameTextAlign = LabelTextAlign::left;
    int nameMaxLines = 2;
    LabelTextAlign globalHorizontalAlign = LabelTextAlign::center;
    LabelVerticalAlign globalVerticalAlign = LabelVerticalAlign::center;
    bool useManualAlignment = false;
    double manualHorizontalOffsetMm = 0.0;
    double manualVerticalOffsetMm = 0.0;
    std::optional<QString> barcodeData;
    std::optional<QString> priceText;
    std::optional<QString> productName;

    struct Changes {
        std::optional<LabelSize> size{};
        std::optional<BarcodeLabelType> barcodeType{};
        std::optional<LabelLayout> layout{};
        std::optional<bool> showBarcode{};
        std::optional<bool> showBarcodeText{};
        std::optional<bool> showPrice{};
        std::optional<bool> showUsdPrice{};
        std::optional<bool> showKhrPrice{};
        std::optional<double> usdToKhrRate{};
        std::optional<bool> showSku{};
        std::optional<bool> showWeight{};
        std::optional<bool> showStoreName{};
        std::optional<bool> showExpiry{};
        std::optional<bool> showOrigin{};
        std::optional<bool> showAlignmentGuides{};
        std::optional<double> marginMm{};
        std::optional<int> barcodeHeightDots{};
        std::optional<bool> showProductName{};
        std::optional<LabelFontWeight> priceFontWeight{};
        std::optional<LabelTextAlign> priceTextAlign{};
        std::optional<LabelFontWeight> nameFontWeight{};
        std::optional<LabelTextAlign> nameTextAlign{};
        std::optional<int> nameMaxLines{};
        std::optional<LabelTextAlign> globalHorizontalAlign{};
        std::optional<LabelVerticalAlign> globalVerticalAlign{};
        std::optional<bool> useManualAlignment{};
        std::optional<double> manualHorizontalOffsetMm{};
        std::optional<double> manualVerticalOffsetMm{};
        // Outer none keeps the text; an inner none clears it.
        std::optional<std::optional<QString>> barcodeData{};
        std::optional<std::optional<QString>> priceText{};
        std::optional<std::optional<QString>> productName{};
    };
    ProductLabelConfig copyWith(const Changes &changes) const;

    // Over the 28 persisted fields.
    bool operator==(const ProductLabelConfig &other) const;
};

} // namespace pos
