/*
 * Recomputes a counter sale from the stored products, flash sales and coupons, and refuses a body
 * whose figures differ. Each line is priced and checked first, which gives the subtotal, the line
 * discounts and the units taken at flash-sale prices; the body's totals are then compared with the
 * sale with and without its coupon. Pricing writes nothing. The flash-sale units it gathers are
 * counted in a separate step, which must follow pricing and share the transaction that stores the
 * sale.
 */
#include "routes/counter_sale_pricing.h"

#include "backend.h"
#include "routes/promotion_routes.h"
#include "routes/router.h"
#include "seed/promotion_seed.h"
#include "store/ids.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace standin {

namespace {

const QString kPricedProducts = QStringLiteral("pos_products");

HttpError pricingRefused(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

// Integer division drops the sign when the whole part is zero, so it is put back by hand: -50
// gives "-0.50", while -150 already gives "-1.50" from its whole part of -1.
QString pricingMoney(qint64 cents) {
    const qint64 whole = cents / 100, part = std::llabs(cents % 100);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 && whole == 0 ? QStringLiteral("-") : QString())
        .arg(whole)
        .arg(part, 2, 10, QLatin1Char('0'));
}

// Answers -1 for a missing or unreadable time, which the coupon check takes as no bound on that
// side.
qint64 pricingInstantMs(const Json &document, const char *key) {
    const auto at = QDateTime::fromString(textOf(document, key), Qt::ISODateWithMs);
    return at.isValid() ? at.toMSecsSinceEpoch() : -1;
}

// A number the body may leave out; one that is there must be a finite number.
std::optional<double> pricingNumber(const Json &object, const char *key, const QString &where) {
    // An explicit null counts as left out, so a body may name a figure without claiming a value
    // for it.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_number() || !std::isfinite(it->get<double>()))
        throw pricingRefused(QStringLiteral("%1%2 must be a number").arg(where, QLatin1String(key)));
    return it->get<double>();
}

// The flash sale running now on the product, by the status the promotions answer with. One that
// is sold out still runs: a unit at its price is refused for what it has left, not its price.
std::optional<Json> flashSaleInForce(Backend &backend, const QString &store, const QString &productId) {
    // The lookup is by product alone, so the store and the running status are checked here; the
    // first sale that passes both decides the price.
    for (auto &sale : backend.documents().findBy(seed::kFlashSales, QStringLiteral("product_id"), str(productId)))
        if (textOf(sale, "store_id") == store && flashSaleStatus(backend, sale) == QLatin1String("active"))
            return std::move(sale);
    return std::nullopt;
}

// What a flash sale has left to sell; none when it sells without a limit.
std::optional<qint64> flashUnitsLeft(const Json &flashSale) {
    // An empty answer means unlimited and 0 means sold out, so callers must keep the two apart. A
    // limit of 10 with 12 sold gives 0, not -2.
    const Json &limit = flashSale.value("quantity_limit", Json());
    if (!limit.is_number()) return std::nullopt;
    return std::max<qint64>(limit.get<qint64>() - flashSale.value("quantity_sold", qint64{0}), 0);
}

// Prices are in cents. The flash price can be empty while the sale's id is set, when the running
// sale lacks the figure this kind of line needs: a sale price for a product, a percentage for a
// variant.
struct LinePrice {
    qint64 regular = 0;
    std::optional<qint64> flash;
    Json flashSaleId;
};

// What the line may be sold at: its variant's price or its product's, or the flash sale's price
// (a variant at the flash sale's percentage off its own price).
LinePrice priceOfLine(Backend &backend, const QString &store, const Json &product, const Json &variantId) {
    LinePrice price;
    std::optional<Json> variant;
    if (!variantId.is_null())
        for (const auto &candidate : product.value("variants", Json::array()))
            if (candidate.is_object() && candidate.value("_id", Json()) == variantId) variant = candidate;
    // A product's "selling_price" goes before its "price". A price that is not a number counts as
    // 0, so only a unit price of 0 agrees with it.
    const Json &own = variant ? variant->value("price", Json()) : product.value("selling_price", product.value("price", Json()));
    price.regular = own.is_number() ? counterCents(own.get<double>()) : 0;
    // For a variant at 12.50 with 20 percent off, 1250 / 100 * 80 / 100 is 10.00, so the flash
    // price is 1000 cents. The product's fixed sale price is not used for a variant, whose own
    // price may differ.
    if (const auto flash = flashSaleInForce(backend, store, textOf(product, "_id"))) {
        price.flashSaleId = flash->at("_id");
        if (!variant && flash->value("sale_price", Json()).is_number())
            price.flash = counterCents(flash->at("sale_price").get<double>());
        else if (variant && flash->value("discount_percentage", Json()).is_number())
            price.flash = counterCents(double(price.regular) / 100.0 *
                                       (100.0 - flash->at("discount_percentage").get<double>()) / 100.0);
    }
    return price;
}

// The coupon's discount on `base` (the lines' total after their own discounts) when the store's
// coupon of that code can be used now; nothing otherwise.
std::optional<std::pair<Json, qint64>> couponDiscountOf(Backend &backend, const QString &store, const QString &code,
                                                        qint64 base) {
    // Several coupons may share a code, in other stores or in another letter case, so an unusable
    // one is skipped and the search goes on to the next.
    for (const auto &coupon : backend.documents().findByTextIgnoringCase(seed::kCoupons, QStringLiteral("code"), code)) {
        if (textOf(coupon, "store_id") != store || textOf(coupon, "status") != QLatin1String("active")) continue;
        const qint64 now = backend.clockMs();
        const qint64 start = pricingInstantMs(coupon, "start_at"), end = pricingInstantMs(coupon, "end_at");
        // Both ends are inclusive: a coupon still works at the exact millisecond of its start or
        // end.
        if ((start >= 0 && start > now) || (end >= 0 && end < now)) continue;
        const Json &limit = coupon.value("usage_limit", Json());
        if (limit.is_number() && coupon.value("used_count", qint64{0}) >= limit.get<qint64>()) continue;
        const Json &least = coupon.value("min_order_total", Json());
        if (least.is_number() && base < counterCents(least.get<double>())) continue;
        const double amount = coupon.value("amount", 0.0);
        // With a base of 2000 cents, 15 percent is 20.00 * 15 / 100 = 3.00, so 300 cents; any
        // other discount type takes the amount as money.
        qint64 off = textOf(coupon, "discount_type") == QLatin1String("percent")
                         ? counterCents(double(base) / 100.0 * amount / 100.0)
                         : counterCents(amount);
        // Keeps the sale's total from going below zero: a coupon of 50.00 on a base of 20.00 takes
        // off 20.00.
        off = std::clamp<qint64>(off, 0, base);
        return std::pair{coupon.at("_id"), off};
    }
    return std::nullopt;
}

struct SaleFigures {
    qint64 discount = 0;
    qint64 total = 0;
};

// The figure the body names under `key` against the stand-in's; empty when it agrees or is not named.
QString disagreement(const Json &body, const char *key, qint64 expected) {
    // The comparison is in cents, so 10.001 agrees with 1000. A figure that is present but not a
    // number throws here and does not come back as a disagreement.
    const auto given = pricingNumber(body, key, QString());
    if (!given || counterCents(*given) == expected) return {};
    return QStringLiteral("%1 %2 does not match the sale's %3")
        .arg(QLatin1String(key), pricingMoney(counterCents(*given)), pricingMoney(expected));
}

} // namespace

// Reads each flash sale again, since its count may have moved after pricing. A later entry can
// throw when an earlier one is already updated, so the caller's transaction has to undo the whole
// step.
void takeFlashSaleUnits(Backend &backend, const PricedCounterSale &priced) {
    for (const auto &taken : priced.flashUnits) {
        const QString id = qstr(taken.flashSaleId.get<std::string>());
        const auto flashSale = backend.documents().get(seed::kFlashSales, id);
        if (!flashSale)
            throw HttpError(409, taken.line + QStringLiteral(": the flash sale has gone"), QStringLiteral("flash_sale_gone"));
        const auto left = flashUnitsLeft(*flashSale);
        // An empty `left` means the sale has no limit, so any number of units passes.
        if (left && taken.units > *left)
            throw HttpError(409,
                            QStringLiteral("%1: %2 left at the flash-sale price %3, not %4")
                                .arg(taken.line)
                                .arg(*left)
                                .arg(pricingMoney(taken.priceCents))
                                .arg(taken.units),
                            QStringLiteral("flash_sale_sold_out"));
        // The new count is built from the value read above; without one transaction around both, a
        // sale in between could be overwritten.
        backend.documents().update(seed::kFlashSales, id,
                                   {{"quantity_sold", flashSale->value("quantity_sold", qint64{0}) + taken.units}});
    }
}

// Printing 15 significant digits removes binary noise before rounding: 1.005 * 100 is held as
// 100.49999999999999, which becomes 100.5 and then 101 cents instead of 100. Halves round away
// from zero.
qint64 counterCents(double amount) { return std::llround(QString::number(amount * 100.0, 'g', 15).toDouble()); }

// Expects each line to carry a whole "quantity", which is read without a fallback. The first line
// that disagrees ends the pricing with its number and product name. `store` picks the flash sales
// and coupons; the products are not checked against it here.
PricedCounterSale priceCounterSale(Backend &backend, const Json &body, const Json &lines, const QString &store) {
    PricedCounterSale priced;
    qint64 subtotal = 0, lineDiscounts = 0;
    int number = 0;
    for (const auto &line : lines) {
        ++number;
        const auto product = backend.documents().get(kPricedProducts, textOf(line, "product_id"));
        if (!product) throw pricingRefused(QStringLiteral("Unknown product %1").arg(textOf(line, "product_id")));
        const QString where = QStringLiteral("Line %1 (%2): ").arg(number).arg(textOf(*product, "name"));
        const qint64 quantity = line.at("quantity").get<qint64>();
        const auto unit = pricingNumber(line, "unit_price", where);
        if (!unit) throw pricingRefused(where + QStringLiteral("unit_price is required"));
        const LinePrice price = priceOfLine(backend, store, *product, line.value("variant_id", Json()));
        const qint64 unitCents = counterCents(*unit);
        // The unit price must equal the regular or the flash price to the cent; which of the two
        // it equals later decides whether the line counts against the flash sale.
        if (unitCents != price.regular && (!price.flash || unitCents != *price.flash))
            throw pricingRefused(where + QStringLiteral("unit_price %1 is not its price %2%3")
                                             .arg(pricingMoney(unitCents), pricingMoney(price.regular),
                                                  price.flash ? QStringLiteral(" or its flash-sale price %1")
                                                                    .arg(pricingMoney(*price.flash))
                                                              : QString()));
        const double percent = pricingNumber(line, "item_discount_pct", where).value_or(0.0);
        if (percent < 0.0 || percent > 100.0)
            throw pricingRefused(where + QStringLiteral("item_discount_pct must be from 0 to 100"));
        // The counter's own rounding: the gross to the cent, then the discount taken off it.
        const qint64 gross = quantity * unitCents;
        // Three units at 3.33 with 10 percent off: the gross is 999 cents, 9.99 - 0.999 is 8.991,
        // and the line total is 899. The line's discount is then the difference, 100 cents, so
        // gross, discount and total add up exactly.
        const qint64 lineTotal = std::max<qint64>(counterCents(double(gross) / 100.0 - percent / 100.0 * double(gross) / 100.0), 0);
        if (const auto given = pricingNumber(line, "line_total", where); given && counterCents(*given) != lineTotal)
            throw pricingRefused(where + QStringLiteral("line_total %1 does not match %2")
                                             .arg(pricingMoney(counterCents(*given)), pricingMoney(lineTotal)));
        // The catalogue carries no tax, so a line has none.
        if (const auto tax = pricingNumber(line, "tax_amount", where); tax && counterCents(*tax) != 0)
            throw pricingRefused(where + QStringLiteral("tax_amount must be 0: the product carries no tax"));
        // Starts from the caller's line so that its other keys, such as the product name, are
        // stored too; the checked figures then replace those of the body.
        Json item = line;
        // A unit at the regular price is one, even when a flash sale happens to ask the same.
        if (unitCents != price.regular) {
            item["flash_sale_id"] = price.flashSaleId;
            // Lines on the same flash sale share one entry, so their units are checked together:
            // with 5 left, lines of 3 and 4 would each fit alone, but their 7 are refused.
            auto taken = std::find_if(priced.flashUnits.begin(), priced.flashUnits.end(),
                                      [&](const auto &units) { return units.flashSaleId == price.flashSaleId; });
            if (taken == priced.flashUnits.end())
                taken = priced.flashUnits.insert(priced.flashUnits.end(), {price.flashSaleId, 0, unitCents, {}});
            taken->units += quantity;
            taken->line = where.chopped(2);
        }
        item["unit_price"] = double(unitCents) / 100.0;
        item["item_discount_pct"] = percent;
        item["line_total"] = double(lineTotal) / 100.0;
        item["tax_amount"] = 0.0;
        priced.items.push_back(std::move(item));
        subtotal += gross;
        lineDiscounts += gross - lineTotal;
    }

    // The cart applies no coupon itself, so a sale that names one may take its discount or leave it.
    std::vector<SaleFigures> choices;
    std::optional<std::pair<Json, qint64>> coupon;
    const QString code = textOf(body, "coupon_code").trimmed();
    // The coupon works on what remains after the line discounts, and its minimum order is tested
    // against that same amount.
    if (!code.isEmpty()) coupon = couponDiscountOf(backend, store, code, subtotal - lineDiscounts);
    // The coupon's figures are tried first, so a body that names a usable coupon but no totals
    // gets the discount. With a subtotal of 20.00 and 3.00 off, a total of 17.00 takes the coupon
    // and 20.00 leaves it.
    if (coupon && coupon->second > 0)
        choices.push_back({lineDiscounts + coupon->second, subtotal - lineDiscounts - coupon->second});
    choices.push_back({lineDiscounts, subtotal - lineDiscounts});

    QString first;
    for (const auto &choice : choices) {
        QString refusal;
        // Only figures the body names are compared, and the discount and the tax may each come
        // under either of two keys. Tax is expected to be 0.
        for (const auto &[key, expected] : {std::pair{"subtotal", subtotal}, std::pair{"discount_total", choice.discount},
                                            std::pair{"discount_amount", choice.discount}, std::pair{"tax_total", qint64{0}},
                                            std::pair{"tax_amount", qint64{0}}, std::pair{"total", choice.total}}) {
            refusal = disagreement(body, key, expected);
            if (!refusal.isEmpty()) break;
        }
        if (refusal.isEmpty()) {
            // The discount alone tells the choices apart, because the coupon's choice is added
            // only when it takes off more than 0.
            const bool tookCoupon = choice.discount != lineDiscounts;
            priced.subtotal = double(subtotal) / 100.0;
            priced.discount = double(choice.discount) / 100.0;
            priced.couponDiscount = tookCoupon ? double(coupon->second) / 100.0 : 0.0;
            priced.total = double(choice.total) / 100.0;
            priced.couponId = tookCoupon ? coupon->first : Json();
            return priced;
        }
        // When no choice fits, the answer gives the first one's mismatch, which is measured
        // against the coupon's figures if the coupon could be used.
        if (first.isEmpty()) first = refusal;
    }
    throw pricingRefused(first);
}

} // namespace standin
