/*
 * Turns a product and the currency settings into the texts, colours and figures that the detail
 * body shows. The functions keep no state, so the same input gives the same result apart from the
 * language i18n uses. Labels go through i18n and dollar amounts through MoneyFormatter, while
 * figures with nothing sensible to show come back as an empty optional for the caller to leave
 * out. Some rules build on others here: variantCoins on coinOfferActive and coinForPrice,
 * sectionVisibility on trimmedVideoUrl, and the marketplace texts on listingCase.
 */
#include "feature/product/presentation/detail/product_detail_format.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "feature/product/presentation/widgets/product_card_values.h"

#include <QLocale>

#include <cmath>

namespace product {

QString statusLabel(ProductStatus status) {
    return i18n(QStringLiteral("product.status.") + codeName(status));
}

QColor statusColor(ProductStatus status) {
    // The switch has no default label, so a compiler with switch warnings can point out a status
    // that has no colour yet. The grey after it covers such a value at run time.
    switch (status) {
    case ProductStatus::active: return QColor(0x2E7D32);
    case ProductStatus::inactive: return QColor(0x616161);
    case ProductStatus::draft: return QColor(0xE65100);
    case ProductStatus::archived: return QColor(0x4527A0);
    case ProductStatus::pendingReview: return QColor(0x1565C0);
    case ProductStatus::rejected:
    case ProductStatus::outOfStock: return QColor(0xC62828);
    case ProductStatus::discounted: return QColor(0x00838F);
    }
    return QColor(0x616161);
}

EcommerceStatusVisual ecommerceStatusVisual(EcommerceStatus status) {
    // Worked out before the switch, so even the grey fallback below carries a label.
    const QString label = i18n(QStringLiteral("product.marketplace.status.") + codeName(status));
    switch (status) {
    case EcommerceStatus::pending:
    case EcommerceStatus::requested: return {label, QColor(0xFF9800), QColor(0xF57C00)};
    case EcommerceStatus::public_: return {label, QColor(0x4CAF50), QColor(0x388E3C)};
    case EcommerceStatus::rejected: return {label, QColor(0xF44336), QColor(0xD32F2F)};
    case EcommerceStatus::suspended: return {label, QColor(0xFF5722), QColor(0xE64A19)};
    }
    return {label, QColor(0x9E9E9E), QColor(0x616161)};
}

QString formatDollars(double usd) { return MoneyFormatter::formatUsd(usd); }

QString plainWholeNumber(double value) {
    // Casting NaN or an infinity to an integer is undefined, so those are shown as 0. Finite
    // values lose their fraction toward zero: 12.9 gives "12" and -12.9 gives "-12".
    if (!std::isfinite(value)) return QStringLiteral("0");
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

std::optional<int> discountPercent(const Product &product) {
    if (product.variantPriceRange()) return std::nullopt;
    // Written as a negated "less than" so that a NaN price also ends here, because every ordered
    // comparison with NaN is false. Equal prices give no discount either.
    if (!product.compareAtPrice || !(product.sellingPrice < *product.compareAtPrice)) return std::nullopt;
    // Selling at 7.50 against a compare-at price of 10.00 gives (1 - 0.75) * 100 = 25.
    const double percent = (1.0 - product.sellingPrice / *product.compareAtPrice) * 100.0;
    return static_cast<int>(MoneyFormatter::roundTo(percent, 0));
}

std::optional<double> marginPercent(const Product &product) {
    if (product.variantPriceRange()) return std::nullopt;
    // The selling price is the divisor below, so it must be above 0. A selling price under the
    // cost is still accepted and gives a negative margin: selling at 10 with a cost of 12 gives
    // -20.
    if (!product.costPrice || !(*product.costPrice > 0) || !(product.sellingPrice > 0)) return std::nullopt;
    return (product.sellingPrice - *product.costPrice) / product.sellingPrice * 100.0;
}

QColor marginColor(double marginPercent) {
    // Exactly 30 already counts as green; anything lower, including a negative margin, is orange.
    return marginPercent >= 30.0 ? QColor(0x2E7D32) : QColor(0xF57C00);
}

QString marginText(double marginPercent) {
    return i18n(QStringLiteral("product.edit.pricing.margin_chip"),
                {{QStringLiteral("pct"), MoneyFormatter::formatNumber(marginPercent, 1)}});
}

PriceBlock priceBlock(const Product &product, const pos::CurrencySettingsEntity &settings) {
    PriceBlock block;
    // Riel needs both the setting and a valid rate. Without them rielFirst stays false too,
    // whatever currency prices are entered in.
    block.rielShown = settings.khrEnabled && settings.hasValidUsdToKhrRate();
    block.rielFirst = block.rielShown && settings.priceInputCurrency == pos::SupportedCurrency::khr;
    // A product sold in variants costs what its variants cost, as its card and the counter say.
    const PriceRange range = product.variantPriceRange().value_or(PriceRange{product.sellingPrice, product.sellingPrice});
    // A single price was turned into a range with equal ends above, so both kinds of product share
    // the same formatting path.
    const QString dollars = card_values::rangeText(range, &formatDollars);
    if (!block.rielShown) {
        // Only the dollar line is filled; secondary and rateLine stay empty, which tells the
        // caller to draw no second line and no rate.
        block.primary = dollars;
        return block;
    }
    // Each end of the range is converted to riel first and then formatted.
    const QString riel =
        card_values::rangeText(range, [&settings](double usd) { return settings.formatAmount(settings.rielForUsd(usd)); });
    block.primary = block.rielFirst ? riel : dollars;
    block.secondary = block.rielFirst ? dollars : riel;
    block.rateLine = QStringLiteral("1 USD = ") + MoneyFormatter::formatNumber(settings.usdToKhrRate, 0) +
                     QStringLiteral(" ៛");
    return block;
}

bool coinOfferActive(const Product &product) {
    return product.coinConfig && product.coinConfig->coinEnabled && product.coinConfig->coinPrice > 0;
}

qint64 coinForPrice(const ProductCoinConfig &config, double price) {
    // The configured pair sets the exchange rate: with a cash price of 5 and a coin price of 400,
    // a price of 2.50 becomes 2.50 * 80 = 200 coins. When either figure is not above 0, a dollar
    // counts as 100 coins, so 2.50 becomes 250; this also keeps the division away from zero.
    const double coins = config.cashPrice > 0 && config.coinPrice > 0 ? price * (config.coinPrice / config.cashPrice)
                                                                     : price * 100.0;
    return static_cast<qint64>(MoneyFormatter::roundTo(coins, 0));
}

std::optional<qint64> variantCoins(const Product &product, const ProductVariant &variant) {
    // The variant's own switch wins in both directions: it can turn coins on while the product's
    // offer is off, or off while it is on. Only a variant that says nothing follows the product.
    const bool enabled = variant.coinEnabled ? *variant.coinEnabled : coinOfferActive(product);
    const double coinPrice = variant.coinPrice ? *variant.coinPrice
                                               : (product.coinConfig ? product.coinConfig->coinPrice : 0.0);
    if (!enabled || !(coinPrice > 0)) return std::nullopt;
    // A coin price set on the variant is used as it stands, cut to a whole number. Otherwise the
    // variant's dollar price is converted: at 400 coins for 5 dollars, a variant at 7.50 shows
    // 600.
    if (variant.coinPrice) return static_cast<qint64>(std::trunc(*variant.coinPrice));
    // A product without a configuration has a coin price of 0, so it never reaches here.
    return coinForPrice(*product.coinConfig, variant.price);
}

qint64 totalStock(const Product &product) {
    // Summed as a double and cut once at the end, so fractions from several warehouses add up: 1.5
    // and 1.5 give 3, where cutting each entry first would give 2.
    double sum = 0.0;
    if (product.inventories)
        for (const auto &entry : *product.inventories) sum += entry.quantity;
    return std::isfinite(sum) ? static_cast<qint64>(std::trunc(sum)) : 0;
}

StockBadgeLook stockBadgeLook(qint64 quantity) {
    // Negative stock reads as out of stock, just like zero.
    if (quantity <= 0) return {i18n(QStringLiteral("product.detail.inventory.out_of_stock")), QColor(0xE53935)};
    const QString text =
        i18n(QStringLiteral("product.detail.inventory.units"), {{QStringLiteral("qty"), QString::number(quantity)}});
    // From 1 to 5 units the badge is orange, from 6 on green.
    return {text, quantity > 5 ? QColor(0x43A047) : QColor(0xFB8C00)};
}

QString unitText(const UnitEmbed &unit) {
    if (!unit.symbol) return unit.name;
    return unit.name + QStringLiteral(" (") + *unit.symbol + QLatin1Char(')');
}

namespace {
bool hasEntries(const std::optional<QString> &text) { return text && !text->isEmpty(); }
bool hasEntries(const std::optional<QStringList> &list) { return list && !list->isEmpty(); }
} // namespace

// Decides section by section from the data alone. Inventory also appears for a product with
// variants that has no warehouse entries, a blank video address does not open the media section,
// and one known dimension or a weight is enough for shipping.
DetailSectionVisibility sectionVisibility(const Product &product) {
    DetailSectionVisibility v;
    v.listing = product.status != ProductStatus::draft;
    v.description = hasEntries(product.description);
    v.media = !product.images.isEmpty() || trimmedVideoUrl(product).has_value();
    v.inventory = (product.inventories && !product.inventories->isEmpty()) || product.hasVariants.value_or(false);
    v.shipping = product.weight.has_value() || product.dimensions.has_value();
    v.additional = hasEntries(product.tags) || hasEntries(product.keyFeatures) || product.seo.has_value();
    return v;
}

bool marketplaceListingOn(const Product &product) {
    if (!product.ecommerceStatus) return false;
    const auto status = *product.ecommerceStatus;
    return status == EcommerceStatus::public_ || status == EcommerceStatus::requested ||
           status == EcommerceStatus::pending;
}

namespace {
enum class ListingCase { live, pending, suspended, rejected, off };

// Folds the optional status into the cases the texts tell apart: requested and pending read the
// same, and a product with no marketplace status counts as off.
ListingCase listingCase(const Product &product) {
    if (!product.ecommerceStatus) return ListingCase::off;
    switch (*product.ecommerceStatus) {
    case EcommerceStatus::public_: return ListingCase::live;
    case EcommerceStatus::requested:
    case EcommerceStatus::pending: return ListingCase::pending;
    case EcommerceStatus::suspended: return ListingCase::suspended;
    case EcommerceStatus::rejected: return ListingCase::rejected;
    }
    return ListingCase::off;
}
} // namespace

QString marketplaceSubtitleKey(const Product &product) {
    switch (listingCase(product)) {
    case ListingCase::live: return QStringLiteral("product.marketplace.subtitle.live");
    case ListingCase::pending: return QStringLiteral("product.marketplace.subtitle.pending");
    case ListingCase::suspended: return QStringLiteral("product.marketplace.subtitle.suspended");
    case ListingCase::rejected: return QStringLiteral("product.marketplace.subtitle.rejected");
    case ListingCase::off: break;
    }
    return QStringLiteral("product.marketplace.subtitle.off");
}

QString marketplaceSwitchHelperKey(const Product &product) {
    // Whether the product is active matters only for the rejected and off cases, where the hint
    // depends on whether it can be submitted. The other cases answer from the marketplace status
    // alone.
    const bool active = product.status == ProductStatus::active;
    switch (listingCase(product)) {
    case ListingCase::live: return QStringLiteral("product.marketplace.helper.live");
    case ListingCase::pending: return QStringLiteral("product.marketplace.helper.pending");
    case ListingCase::suspended: return QStringLiteral("product.marketplace.helper.suspended");
    case ListingCase::rejected:
        return active ? QStringLiteral("product.marketplace.helper.resubmit")
                      : QStringLiteral("product.marketplace.helper.inactive");
    case ListingCase::off: break;
    }
    return active ? QStringLiteral("product.marketplace.helper.submit")
                  : QStringLiteral("product.marketplace.helper.inactive");
}

bool announcesListingRequest(const std::optional<EcommerceStatus> &previous,
                             const std::optional<EcommerceStatus> &current) {
    // An unknown previous status gives false, so a first load announces nothing. A move from
    // requested to pending counts as a change and is announced, while pending to public is not.
    return previous && current && *previous != *current &&
           (*current == EcommerceStatus::requested || *current == EcommerceStatus::pending);
}

QString shippingNumber(double value) {
    // The 'f' format avoids exponents, and the shortest precision gives "2.5" for 2.5 but a bare
    // "2" for 2, which the next step turns into "2.0". Infinity and NaN are left without the ".0".
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

QString weightText(double weight, const std::optional<QString> &unit) {
    return shippingNumber(weight) + QLatin1Char(' ') + (unit ? *unit : QStringLiteral("kg"));
}

QString dimensionsText(const DimensionsEmbed &d) {
    // A missing side keeps its place as a dash: 10, none and 2.5 without a unit read "10.0 × – ×
    // 2.5 cm".
    const auto part = [](const std::optional<double> &n) { return n ? shippingNumber(*n) : QStringLiteral("–"); };
    return part(d.length) + QStringLiteral(" × ") + part(d.width) + QStringLiteral(" × ") + part(d.height) +
           QLatin1Char(' ') + (d.unit ? *d.unit : QStringLiteral("cm"));
}

bool descriptionNeedsToggle(const QString &description) {
    return description.size() > kDescriptionToggleLength;
}

int selectedImageIndex(int remembered, int imageCount) {
    // An index that no longer fits falls back to the first image rather than the last: 3
    // remembered with 3 images gives 0. With no images the result is also 0, so callers must check
    // for an empty list before using it.
    return remembered >= 0 && remembered < imageCount ? remembered : 0;
}

QString imagesCountText(int count) {
    return i18n(QStringLiteral("product.detail.media.images_count"),
                {{QStringLiteral("count"), QString::number(count)},
                 {QStringLiteral("suffix"), count == 1 ? QString() : QStringLiteral("s")}});
}

std::optional<QString> trimmedVideoUrl(const Product &product) {
    if (!product.videoUrl) return std::nullopt;
    // Trimmed before the empty check, so an address made only of blanks counts as no video.
    const QString url = product.videoUrl->trimmed();
    if (url.isEmpty()) return std::nullopt;
    return url;
}

std::optional<QString> uploadedVideoName(const Product &product) {
    if (!product.videoFileName) return std::nullopt;
    const QString name = product.videoFileName->trimmed();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

} // namespace product
