#include "routes/pos_sale_routes.h"

#include "backend.h"
#include "routes/bakong_routes.h"
#include "routes/counter_sale_pricing.h"
#include "routes/drawer_money.h"
#include "routes/inventory_routes.h"
#include "routes/pos_route_parts.h"
#include "routes/router.h"
#include "seed/promotion_seed.h"
#include "store/ids.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <optional>

namespace standin {

namespace {

using counter::invalid;
using counter::kCustomers;
using counter::kProducts;
using counter::kShifts;
using counter::kTerminals;
using counter::ofStore;
using counter::onSale;
using counter::ownDocument;
using counter::page;
using counter::requireSalesView;
using counter::requireSelling;
using counter::storeOf;
using drawer::kRefunds;
using drawer::kSales;
using drawer::methodOf;
using drawer::numberOf;
using drawer::refundedQuantityOf;
using drawer::refundOfSale;
using drawer::SaleRefund;
using drawer::utcOf;

// The stock a counter sells from: its terminal's warehouse, else the store's default one (else its
// first); null when the store has none.
Json counterWarehouseOf(Backend &backend, const std::optional<Json> &terminal, const QString &store) {
    if (terminal && !textOf(*terminal, "warehouse_id").isEmpty()) return terminal->at("warehouse_id");
    const auto warehouses = backend.documents().findBy(QStringLiteral("warehouses"), QStringLiteral("store_id"), str(store));
    for (const auto &warehouse : warehouses)
        if (boolOf(warehouse, "is_default")) return warehouse.at("_id");
    return warehouses.empty() ? Json() : warehouses.front().at("_id");
}

// Whether a refunded line has stock to go back to: its product is still there and, for a
// variant, the product still has that variant.
bool hasStockRowFor(Backend &backend, const Json &item) {
    const auto product = backend.documents().get(kProducts, textOf(item, "product_id"));
    if (!product) return false;
    const Json variantId = item.value("variant_id", Json());
    if (variantId.is_null()) return true;
    const Json variants = product->value("variants", Json::array());
    return std::any_of(variants.begin(), variants.end(),
                       [&](const Json &variant) { return variant.is_object() && variant.value("_id", Json()) == variantId; });
}

// A sale takes its lines out of the warehouse it sold from and a refund puts its lines back there,
// each line with its movement in the stock history. A refunded line whose product or variant was
// deleted since goes back to no stock; those lines are answered, in words.
QStringList restock(Backend &backend, const Json &sale, const Json &lines, int direction, const QString &userId) {
    Json warehouse = sale.value("warehouse_id", Json());
    if (!warehouse.is_string())
        warehouse = counterWarehouseOf(backend, backend.documents().get(kTerminals, textOf(sale, "terminal_id")),
                                       textOf(sale, "store_id"));
    QStringList unstocked;
    for (const auto &item : lines) {
        const qint64 quantity = item.value("quantity", qint64{0});
        if (direction > 0 && !hasStockRowFor(backend, item)) {
            const QString variant = textOf(item, "variant_name");
            const QString name = variant.isEmpty() ? textOf(item, "product_name")
                                                   : QStringLiteral("%1 (%2)").arg(textOf(item, "product_name"), variant);
            unstocked << QStringLiteral("%1 x %2").arg(quantity).arg(name);
            continue;
        }
        moveCounterStock(backend, {textOf(sale, "store_id"), userId, textOf(item, "product_id"),
                                   item.value("variant_id", Json()), warehouse, direction * quantity,
                                   textOf(sale, "receipt_number")});
    }
    return unstocked;
}

bool counterMethod(const QString &method) {
    return method == QLatin1String("cash") || method == QLatin1String("card") || method == QLatin1String("qr") ||
           method == QLatin1String("split");
}

// Checks the lines of a sale against the catalogue; gives them with the names the receipt shows.
Json checkedItems(Backend &backend, const Json &body, const QString &store) {
    const auto it = body.find("items");
    if (it == body.end() || !it->is_array() || it->empty()) throw invalid(QStringLiteral("items must hold at least one line"));
    Json items = Json::array();
    for (const auto &line : *it) {
        if (!line.is_object()) throw invalid(QStringLiteral("items must be objects"));
        const QString productId = textOf(line, "product_id");
        if (productId.isEmpty()) throw invalid(QStringLiteral("product_id is required"));
        const auto product = backend.documents().get(kProducts, productId);
        if (!product || textOf(*product, "store_id") != store) throw invalid(QStringLiteral("Unknown product %1").arg(productId));
        if (!onSale(*product))
            throw invalid(QStringLiteral("%1 is not on sale (%2)").arg(textOf(*product, "name"), textOf(*product, "status")));
        const auto quantity = line.find("quantity");
        if (quantity == line.end() || !quantity->is_number_integer() || quantity->get<qint64>() <= 0)
            throw invalid(QStringLiteral("quantity must be a whole number above 0"));
        // A line keeps what the counter sends of it; the rest (refunds, promotions) is the stand-in's.
        Json item{{"product_id", str(productId)}};
        const Json &variantId = line.value("variant_id", Json());
        if (!variantId.is_null()) item["variant_id"] = variantId;
        item["quantity"] = *quantity;
        for (const char *key : {"unit_price", "item_discount_pct", "line_total", "tax_amount"})
            if (const auto it = line.find(key); it != line.end()) item[key] = *it;
        item["product_name"] = product->value("name", Json());
        if (!variantId.is_null()) {
            // value() hands out a copy, so the match is kept by value rather than pointing into it.
            std::optional<Json> variant;
            for (const auto &candidate : product->value("variants", Json::array()))
                if (candidate.is_object() && candidate.value("_id", Json()) == variantId) variant = candidate;
            if (!variant) throw invalid(QStringLiteral("Unknown variant of product %1").arg(productId));
            item["variant_name"] = variant->value("name", Json());
        }
        items.push_back(std::move(item));
    }
    return items;
}

QString receiptNumber(Backend &backend, const QString &store) {
    const auto storeDocument = backend.documents().get(QStringLiteral("stores"), store);
    QString code = storeDocument ? textOf(*storeDocument, "code") : QString();
    if (code.isEmpty()) code = QStringLiteral("POS");
    // Sales are never deleted, so the count gives a number no earlier sale of the store has.
    const auto count = ofStore(backend, kSales, store).size();
    return QStringLiteral("%1-%2").arg(code).arg(static_cast<qulonglong>(count + 1), 6, 10, QLatin1Char('0'));
}

// A person as the sale screens show one; null when the user is unknown.
Json personOf(Backend &backend, const QString &userId) {
    const auto user = backend.documents().get(QStringLiteral("users"), userId);
    if (!user) return nullptr;
    return {{"_id", user->at("_id")},
            {"first_name", user->value("first_name", Json())},
            {"last_name", user->value("last_name", Json())},
            {"user_name", user->value("user_name", Json())},
            {"phone_number", user->value("phone_number", Json())}};
}

// Half away from zero at the cent, the value read at 15 significant digits as the counter rounds.
double saleCents(double amount) {
    return std::round(QString::number(amount * 100.0, 'g', 15).toDouble()) / 100.0;
}

// A sold line as charged: the quantity at its price, less its line discount, to the cent.
double discountedLineTotal(qint64 quantity, double unitPrice, double discountPct) {
    const double gross = saleCents(double(quantity) * unitPrice);
    return std::max(saleCents(gross - discountPct / 100.0 * gross), 0.0);
}

// The sold lines with their product and variant filled in from the catalogue.
Json populatedLines(Backend &backend, const Json &sale) {
    Json lines = Json::array();
    for (const auto &item : sale.value("items", Json::array())) {
        if (!item.is_object()) continue;
        const auto product = backend.documents().get(kProducts, textOf(item, "product_id"));
        Json productMap = {{"_id", item.value("product_id", Json())},
                           {"name", product ? product->value("name", Json()) : item.value("product_name", Json())},
                           {"sku", product ? product->value("sku", Json()) : Json()},
                           {"thumbnail_url", product ? product->value("thumbnail_url", Json()) : Json()}};
        Json variantMap = nullptr;
        const Json variantId = item.value("variant_id", Json());
        if (!variantId.is_null() && product)
            for (const auto &variant : product->value("variants", Json::array()))
                if (variant.is_object() && variant.value("_id", Json()) == variantId)
                    variantMap = {{"_id", variantId},
                                  {"name", variant.value("name", Json())},
                                  {"sku", variant.value("sku", Json())},
                                  {"price", variant.value("price", Json())},
                                  {"options", variant.value("attributes", Json::object())}};
        const qint64 quantity = item.value("quantity", Json()).is_number() ? item.at("quantity").get<qint64>() : 1;
        const Json lineTotal = item.value("line_total", Json()).is_number()
                                   ? item.at("line_total")
                                   : Json(discountedLineTotal(quantity, numberOf(item, "unit_price"),
                                                              numberOf(item, "item_discount_pct")));
        lines.push_back({{"product_id", std::move(productMap)},
                         {"variant_id", std::move(variantMap)},
                         {"product_name", item.value("product_name", Json())},
                         {"variant_name", item.value("variant_name", Json())},
                         {"quantity", quantity},
                         {"unit_price", item.value("unit_price", Json())},
                         {"line_total", lineTotal},
                         {"item_discount_pct", item.value("item_discount_pct", Json(0.0))},
                         {"refunded_quantity", refundedQuantityOf(sale, item)}});
    }
    return lines;
}

// The sale as stored, without its raw lines (they come populated beside it).
Json saleHead(const Json &sale) {
    Json head = sale;
    head.erase("items");
    return head;
}

// The sale's customer, read within the sale's store.
Json customerOf(Backend &backend, const Json &sale) {
    const auto customer = backend.documents().get(kCustomers, textOf(sale, "customer_id"));
    if (!customer || textOf(*customer, "store_id") != textOf(sale, "store_id")) return nullptr;
    // The loyalty record keeps one name; the sale screens read a person's first and last name.
    const QString name = textOf(*customer, "name").trimmed();
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    return {{"_id", customer->at("_id")},
            {"name", customer->value("name", Json())},
            {"first_name", str(blank < 0 ? name : name.left(blank))},
            {"last_name", str(blank < 0 ? QString() : name.mid(blank + 1))},
            {"phone_number", customer->value("phone", Json())},
            {"tier", customer->value("tier", Json())}};
}

// Refunds belong to the counter's day: a sale of an earlier (or later) Phnom Penh day stays.
bool soldToday(const Json &sale) {
    const QTimeZone zone("Asia/Phnom_Penh");
    return utcOf(sale, "created_at").toTimeZone(zone).date() == QDateTime::currentDateTimeUtc().toTimeZone(zone).date();
}

// Cash received covers the total, wherever the body names it.
void checkCashReceived(const Json &body, const QString &method, double total) {
    if (method != QLatin1String("cash")) return;
    const Json payment = body.value("payment", Json::object());
    for (const Json *holder : {&body, &payment}) {
        if (!holder->is_object()) continue;
        const auto it = holder->find("cash_received");
        if (it == holder->end() || it->is_null()) continue;
        if (!it->is_number() || !std::isfinite(it->get<double>()) || counterCents(it->get<double>()) < counterCents(total))
            throw invalid(QStringLiteral("cash_received must be a number of at least the total of %1").arg(total, 0, 'f', 2));
    }
}

// A split tender is the total in cash and card, to the cent.
void checkSplit(const Json &body, const QString &method, double total) {
    if (method != QLatin1String("split")) return;
    const auto cash = body.find("split_cash"), card = body.find("split_card");
    if (cash == body.end() || card == body.end() || !cash->is_number() || !card->is_number() ||
        !std::isfinite(cash->get<double>()) || !std::isfinite(card->get<double>()) || cash->get<double>() < 0 ||
        card->get<double>() < 0)
        throw invalid(QStringLiteral("A split sale needs split_cash and split_card of at least 0"));
    if (counterCents(cash->get<double>()) + counterCents(card->get<double>()) != counterCents(total))
        throw invalid(QStringLiteral("split_cash and split_card must add up to the total of %1").arg(total, 0, 'f', 2));
}

// The KHQR code a QR sale names: its payment block's, else the Bakong answer it carries.
QString khqrMd5Of(const Json &body) {
    const QString fromPayment = textOf(body.value("payment", Json::object()), "md5");
    return fromPayment.isEmpty() ? textOf(body.value("qr_data", Json::object()), "md5") : fromPayment;
}

constexpr qsizetype kMaxClientReference = 64;
// What each "client_reference" was made from: the store, the sale and the request as it came.
const QString kSaleRequests = QStringLiteral("pos_sale_requests");

// A body's "client_reference" without blanks round it, which is the one form that is checked,
// looked up and stored; none when the body names none.
std::optional<QString> clientReferenceOf(const Json &body) {
    const auto reference = optionalText(body, "client_reference");
    if (!reference) return std::nullopt;
    const QString trimmed = reference->trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kMaxClientReference)
        throw invalid(QStringLiteral("client_reference must be a text of 1 to %1 characters").arg(kMaxClientReference));
    return trimmed;
}

// Whether two JSON values say the same: objects key by key in any order, numbers by value (4 and
// 4.0 are one amount), everything else as it is.
bool sameJson(const Json &a, const Json &b) {
    if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !sameJson(it.value(), *other)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameJson(a.at(i), b.at(i))) return false;
        return true;
    }
    return a == b;
}

// What a reference names: the whole request but the reference itself (counter, shift, lines with
// their discounts, tender, split, coupon, customer, points, card code, QR payment and totals).
Json requestOf(const Json &body) {
    Json request = body;
    request.erase("client_reference");
    return request;
}

// Whether a body posts the request a reference was first made with, so a changed tender is
// another sale.
bool sameSale(const Json &storedRequest, const Json &body) { return sameJson(storedRequest, requestOf(body)); }

// The sale a body's "client_reference" already made in the store; 409 when it was made from
// another request.
std::optional<Json> earlierSaleOf(Backend &backend, const Json &body, const QString &store) {
    const auto reference = clientReferenceOf(body);
    if (!reference) return std::nullopt;
    for (const auto &made : backend.documents().findBy(kSaleRequests, QStringLiteral("client_reference"), str(*reference))) {
        if (textOf(made, "store_id") != store) continue;
        auto sale = backend.documents().get(kSales, textOf(made, "sale_id"));
        if (!sale) continue;
        if (!sameSale(made.value("request", Json()), body))
            throw HttpError(409,
                            QStringLiteral("client_reference %1 already made sale %2 from another request (its lines, "
                                           "tender, customer or totals differ); check the sale history")
                                .arg(*reference, textOf(*sale, "receipt_number")),
                            QStringLiteral("client_reference_conflict"));
        return sale;
    }
    return std::nullopt;
}

void countCouponUse(Backend &backend, const Json &couponId) {
    const QString id = qstr(couponId.get<std::string>());
    if (const auto coupon = backend.documents().get(seed::kCoupons, id))
        backend.documents().update(seed::kCoupons, id, {{"used_count", coupon->value("used_count", qint64{0}) + 1}});
}

// A coupon with a "per_user_limit" of 1 or more goes to one customer that many times at the
// counter; 409 in words for the next. A sale without a customer is no one's use.
void checkCouponPerCustomer(Backend &backend, const Json &couponId, const Json &customerId, const QString &store) {
    if (customerId.is_null()) return;
    const auto coupon = backend.documents().get(seed::kCoupons, qstr(couponId.get<std::string>()));
    const Json limit = coupon ? coupon->value("per_user_limit", Json()) : Json();
    if (!limit.is_number_integer() || limit.get<qint64>() < 1) return;
    qint64 used = 0;
    for (const auto &sale : backend.documents().findBy(kSales, QStringLiteral("coupon_id"), couponId))
        if (textOf(sale, "store_id") == store && sale.value("customer_id", Json()) == customerId &&
            textOf(sale, "status") != QLatin1String("voided"))
            ++used;
    if (used >= limit.get<qint64>())
        throw HttpError(409,
                        QStringLiteral("Coupon %1 is used up for this customer: %2 of %3 uses per customer")
                            .arg(textOf(*coupon, "code"))
                            .arg(used)
                            .arg(limit.get<qint64>()),
                        QStringLiteral("coupon_limit_reached"));
}

// The customer a sale names: one of the store's counter customers, or none.
Json saleCustomerOf(Backend &backend, const Json &body, const QString &store) {
    const auto it = body.find("customer_id");
    if (it == body.end() || it->is_null()) return nullptr;
    const QString id = it->is_string() ? qstr(it->get<std::string>()).trimmed() : QString();
    if (id.isEmpty()) throw invalid(QStringLiteral("customer_id must be the id of a customer of the store"));
    const auto customer = backend.documents().get(kCustomers, id);
    if (!customer || textOf(*customer, "store_id") != store) throw invalid(QStringLiteral("Unknown customer %1").arg(id));
    return customer->at("_id");
}

// Coins a sale earns its customer by the store's loyalty rules ("loyalty_rules" {"coins_per_dollar",
// "min_total"} on the store; a coin for each whole dollar of any total without them). None
// without a customer.
qint64 coinsEarnedBy(Backend &backend, const QString &store, const Json &customerId, double total) {
    if (customerId.is_null()) return 0;
    const auto storeDocument = backend.documents().get(QStringLiteral("stores"), store);
    const Json rules = storeDocument ? storeDocument->value("loyalty_rules", Json::object()) : Json::object();
    const double perDollar = rules.is_object() && rules.value("coins_per_dollar", Json()).is_number()
                                 ? std::max(rules.at("coins_per_dollar").get<double>(), 0.0)
                                 : 1.0;
    if (total < numberOf(rules, "min_total")) return 0;
    return static_cast<qint64>(std::floor(double(counterCents(total)) * perDollar / 100.0 + 1e-9));
}

// Points a sale spends come off its customer's balance in the sale's own transaction: only a
// customer of the store spends them, and never more than they hold.
void spendLoyaltyPoints(Backend &backend, const Json &sale, const QString &store) {
    const qint64 points = sale.value("loyalty_points_used", qint64{0});
    if (points <= 0) return;
    const QString customerId = textOf(sale, "customer_id");
    if (customerId.isEmpty())
        throw invalid(QStringLiteral("loyalty_points_used needs a customer: %1 points cannot be spent by no one").arg(points));
    const auto customer = backend.documents().get(kCustomers, customerId);
    if (!customer || textOf(*customer, "store_id") != store) throw invalid(QStringLiteral("Unknown customer %1").arg(customerId));
    const Json &held = customer->value("loyalty_points", Json());
    const qint64 balance = held.is_number() ? static_cast<qint64>(std::floor(held.get<double>())) : 0;
    if (points > balance)
        throw invalid(QStringLiteral("%1 holds %2 loyalty points; %3 cannot be spent")
                          .arg(textOf(*customer, "name"))
                          .arg(std::max<qint64>(balance, 0))
                          .arg(points));
    Json changes{{"loyalty_points", balance - points}};
    // What a point is worth stays as it was.
    if (const Json &value = customer->value("points_value", Json()); value.is_number() && balance > 0)
        changes["points_value"] = saleCents(value.get<double>() * double(balance - points) / double(balance));
    backend.documents().update(kCustomers, customerId, changes);
}

// What a sale keeps of its body: where it was sold, its reference and note; its figures, people,
// payment and everything else the stand-in works out itself.
Json saleOfBody(const Json &body, const QString &terminalId, const QString &shiftId) {
    Json sale{{"terminal_id", str(terminalId)}, {"shift_id", str(shiftId)}};
    if (const auto it = body.find("client_reference"); it != body.end()) sale["client_reference"] = *it;
    for (const char *key : {"note", "notes"})
        if (const auto text = optionalText(body, key)) sale[key] = str(*text);
    if (const auto it = body.find("loyalty_points_used"); it != body.end() && !it->is_null()) {
        if (!it->is_number_integer() || it->get<qint64>() < 0)
            throw invalid(QStringLiteral("loyalty_points_used must be a whole number of at least 0"));
        sale["loyalty_points_used"] = *it;
    }
    return sale;
}

// The payment block of a sale: its method and the tender of that method. A QR sale's details
// come from the KHQR payment it settles.
Json paymentOfSale(const Json &body, const QString &method, double total) {
    Json given = body.value("payment", Json::object());
    if (!given.is_object()) given = Json::object();
    const auto number = [&](const char *key) {
        const Json &value = given.value(key, Json()).is_number() ? given.at(key) : body.value(key, Json());
        return value.is_number() ? std::optional<double>(value.get<double>()) : std::nullopt;
    };
    Json payment{{"method", str(method)}};
    if (method == QLatin1String("cash")) {
        const double received = number("cash_received").value_or(total);
        payment["cash_received"] = received;
        payment["change_given"] = double(counterCents(received) - counterCents(total)) / 100.0;
    } else if (method == QLatin1String("card")) {
        for (const char *key : {"card_last4", "card_auth_code"}) {
            const QString text = textOf(given, key).isEmpty() ? textOf(body, key) : textOf(given, key);
            if (!text.trimmed().isEmpty()) payment[key] = str(text.trimmed());
        }
    } else if (method == QLatin1String("split")) {
        payment["split_payments"] = Json::array({{{"method", "cash"}, {"amount", numberOf(body, "split_cash")}},
                                                 {{"method", "card"}, {"amount", numberOf(body, "split_card")}}});
    }
    return payment;
}

void addKhqrDetails(Json &payment, const Json &khqr) {
    payment["bakong_payment_id"] = khqr.at("_id");
    payment["bakong_transaction_id"] = khqr.value("transaction_id", Json());
    payment["md5"] = khqr.value("md5", Json());
    payment["paid_amount"] = khqr.value("amount", Json());
    payment["paid_currency"] = khqr.value("currency", Json());
    payment["payment_status"] = "paid";
}

// The open shift of the signed-in user in the store, the newest when they hold more than one.
std::optional<Json> openShiftOf(Backend &backend, const QString &store, const QString &userId) {
    std::optional<Json> found;
    for (auto &shift : backend.documents().findBy(kShifts, QStringLiteral("cashier_id"), str(userId)))
        if (textOf(shift, "store_id") == store && textOf(shift, "status") == QLatin1String("open")) found = std::move(shift);
    return found;
}

} // namespace

void addPosSaleRoutes(Router &router, Backend &backend) {
    auto *b = &backend;
    const Access session = Access::of(Caller::session);

    router.add(QStringLiteral("POST"), QStringLiteral("pos/sales"), session, [b](const Request &request) {
        requireSelling(*b, request);
        const QString store = storeOf(request);
        const auto body = request.jsonBody();
        // A retry of a sale already made (its answer was lost) gets that sale back.
        if (const auto earlier = earlierSaleOf(*b, body, store)) return envelope(*earlier, QStringLiteral("Sale already recorded"));
        const QString terminalId = requireText(body, "terminal_id").trimmed();
        const QString shiftId = requireText(body, "shift_id").trimmed();
        const auto terminal = ownDocument(*b, kTerminals, terminalId, store, QStringLiteral("terminal"));
        const auto shift = ownDocument(*b, kShifts, shiftId, store, QStringLiteral("shift"));
        if (textOf(shift, "status") != QLatin1String("open"))
            throw HttpError(409, QStringLiteral("Shift %1 is closed").arg(shiftId), QStringLiteral("shift_closed"));
        if (textOf(shift, "terminal_id") != terminalId)
            throw invalid(QStringLiteral("Shift %1 is not open on this terminal").arg(shiftId));
        // What is sold goes into the seller's own drawer: another cashier's shift is theirs to sell on.
        if (textOf(shift, "cashier_id") != request.session.userId)
            throw HttpError(403, QStringLiteral("Shift %1 belongs to another cashier: sell on a shift of your own").arg(shiftId),
                            QStringLiteral("forbidden"));
        const QString method = methodOf(body);
        if (!counterMethod(method)) throw invalid(QStringLiteral("payment method must be cash, card, qr or split"));
        if (!body.value("total", Json()).is_number()) throw invalid(QStringLiteral("total must be a number"));
        const Json customerId = saleCustomerOf(*b, body, store);
        const PricedCounterSale priced = priceCounterSale(*b, body, checkedItems(*b, body, store), store);
        checkSplit(body, method, priced.total);
        checkCashReceived(body, method, priced.total);
        Json sale = saleOfBody(body, terminalId, shiftId);
        sale["items"] = priced.items;
        if (!customerId.is_null()) sale["customer_id"] = customerId;
        sale["subtotal"] = priced.subtotal;
        sale["discount_total"] = priced.discount;
        sale["coupon_id"] = priced.couponId;
        if (!priced.couponId.is_null()) sale["coupon_code"] = str(textOf(body, "coupon_code").trimmed());
        sale["coupon_discount"] = priced.couponDiscount;
        sale["tax_total"] = priced.tax;
        sale["total"] = priced.total;
        sale["store_id"] = str(store);
        sale["cashier_id"] = str(request.session.userId);
        sale["payment_method"] = str(method);
        sale["payment"] = paymentOfSale(body, method, priced.total);
        if (method == QLatin1String("cash")) sale["cash_received"] = sale["payment"]["cash_received"];
        if (method == QLatin1String("split")) {
            sale["split_cash"] = body.at("split_cash");
            sale["split_card"] = body.at("split_card");
        }
        sale["exchange_rate"] = storeRielRate(*b, store);
        sale["coins_earned"] = coinsEarnedBy(*b, store, customerId, priced.total);
        sale["status"] = "completed";
        sale["warehouse_id"] = counterWarehouseOf(*b, terminal, store);
        const auto reference = clientReferenceOf(body);
        if (reference) sale["client_reference"] = str(*reference);
        Json created;
        // The payment, the stock, the promotions and the sale move together or not at all.
        b->database().transaction([&] {
            spendLoyaltyPoints(*b, sale, store);
            const Json khqr =
                method == QLatin1String("qr") ? khqrPaymentForSale(*b, khqrMd5Of(body), store, priced.total) : Json();
            if (khqr.is_object()) addKhqrDetails(sale["payment"], khqr);
            if (!priced.couponId.is_null()) checkCouponPerCustomer(*b, priced.couponId, customerId, store);
            takeFlashSaleUnits(*b, priced);
            sale["receipt_number"] = str(receiptNumber(*b, store));
            created = b->documents().create(kSales, std::move(sale));
            restock(*b, created, created.at("items"), -1, request.session.userId);
            if (khqr.is_object()) settleKhqrPayment(*b, textOf(khqr, "_id"), textOf(created, "_id"));
            if (!priced.couponId.is_null()) countCouponUse(*b, priced.couponId);
            if (reference)
                b->documents().create(kSaleRequests, {{"store_id", str(store)},
                                                      {"client_reference", str(*reference)},
                                                      {"sale_id", created.at("_id")},
                                                      {"request", requestOf(body)}});
        });
        return envelope(created, QStringLiteral("Sale created"), 201);
    });

    router.add(QStringLiteral("GET"), QStringLiteral("pos/reports/sales"), session, [b](const Request &request) {
        requireSalesView(*b, request);
        // The day is the caller's: its zone by IANA name or as an offset such as "+07:00".
        const QString tzName = request.queryValue(QStringLiteral("tz")).trimmed();
        QTimeZone zone(tzName.isEmpty() ? QByteArrayLiteral("Asia/Phnom_Penh") : tzName.toUtf8());
        const bool offsetShape = tzName.size() == 6 && (tzName[0] == QLatin1Char('+') || tzName[0] == QLatin1Char('-')) &&
                                 tzName[3] == QLatin1Char(':') && tzName[1].isDigit() && tzName[2].isDigit() &&
                                 tzName[4].isDigit() && tzName[5].isDigit();
        if (offsetShape) {
            const int hours = tzName.mid(1, 2).toInt(), minutes = tzName.mid(4, 2).toInt();
            if (hours <= 14 && minutes < 60)
                zone = QTimeZone((tzName[0] == QLatin1Char('-') ? -1 : 1) * (hours * 3600 + minutes * 60));
        }
        if (!zone.isValid()) throw invalid(QStringLiteral("Unknown time zone %1").arg(tzName));
        const QString dateText = request.queryValue(QStringLiteral("date")).trimmed();
        QDate day = QDateTime::currentDateTimeUtc().toTimeZone(zone).date();
        if (!dateText.isEmpty()) {
            day = QDate::fromString(dateText, Qt::ISODate);
            if (!day.isValid()) throw invalid(QStringLiteral("date must be yyyy-MM-dd"));
        }
        const QDateTime from(day, QTime(0, 0), zone);
        const QDateTime to(day.addDays(1), QTime(0, 0), zone);
        std::vector<Json> found;
        for (auto &sale : ofStore(*b, kSales, storeOf(request))) {
            if (textOf(sale, "status") == QLatin1String("refunded")) continue;
            const auto at = utcOf(sale, "created_at");
            if (at >= from && at < to) found.push_back(std::move(sale));
        }
        std::reverse(found.begin(), found.end());  // newest first
        return page(found, request);
    });

    router.add(QStringLiteral("GET"), QStringLiteral("pos/sales/:id"), session, [b](const Request &request) {
        requireSalesView(*b, request);
        const auto sale = ownDocument(*b, kSales, request.params.value(QStringLiteral("id")), storeOf(request),
                                      QStringLiteral("sale"));
        const auto terminal = b->documents().get(kTerminals, textOf(sale, "terminal_id"));
        const auto shift = b->documents().get(kShifts, textOf(sale, "shift_id"));
        Json payment = sale.value("payment", Json::object());
        if (!payment.is_object()) payment = Json::object();
        if (!payment.contains("method")) payment["method"] = str(methodOf(sale));
        return envelope({{"sale", saleHead(sale)},
                         {"lines", populatedLines(*b, sale)},
                         {"cashier", personOf(*b, textOf(sale, "cashier_id"))},
                         {"terminal", terminal ? Json{{"_id", terminal->at("_id")},
                                                      {"name", terminal->value("name", Json())},
                                                      {"code", terminal->value("code", Json())}}
                                               : Json()},
                         {"shift", shift ? Json{{"_id", shift->at("_id")},
                                                {"status", shift->value("status", Json())},
                                                {"opened_at", shift->value("opened_at", Json())}}
                                         : Json()},
                         {"customer", customerOf(*b, sale)},
                         {"payment", std::move(payment)}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("pos/sales/:id/receipt"), session, [b](const Request &request) {
        requireSalesView(*b, request);
        const QString store = storeOf(request);
        const QString format = request.queryValue(QStringLiteral("format")).trimmed();
        if (!format.isEmpty() && format != QLatin1String("json")) throw invalid(QStringLiteral("format must be json"));
        const auto sale = ownDocument(*b, kSales, request.params.value(QStringLiteral("id")), store, QStringLiteral("sale"));
        const auto storeDocument = b->documents().get(QStringLiteral("stores"), store);
        const auto terminal = b->documents().get(kTerminals, textOf(sale, "terminal_id"));
        // The sale with its people filled in; the lines beside it.
        Json head = saleHead(sale);
        head["cashier_id"] = personOf(*b, textOf(sale, "cashier_id"));
        head["customer"] = customerOf(*b, sale);
        return envelope({{"sale", std::move(head)},
                         {"lines", populatedLines(*b, sale)},
                         {"store", {{"name", storeDocument ? storeDocument->value("name", Json()) : Json()},
                                    {"code", storeDocument ? storeDocument->value("code", Json()) : Json()}}},
                         {"terminal", terminal ? terminal->value("name", Json()) : Json()}});
    });

    router.add(QStringLiteral("POST"), QStringLiteral("pos/sales/:id/refund"), session, [b](const Request &request) {
        requireSelling(*b, request);
        const QString store = storeOf(request);
        const auto sale = ownDocument(*b, kSales, request.params.value(QStringLiteral("id")), store, QStringLiteral("sale"));
        const auto body = request.jsonBody();
        const QString method = requireText(body, "method").trimmed();
        if (!counterMethod(method)) throw invalid(QStringLiteral("method must be cash, card, qr or split"));
        if (const auto also = optionalText(body, "refund_method"); also && also->trimmed() != method)
            throw invalid(QStringLiteral("refund_method must be the method, %1").arg(method));
        const QString reason = requireText(body, "reason").trimmed();
        if (textOf(sale, "status") == QLatin1String("refunded"))
            throw HttpError(409, QStringLiteral("Sale %1 is already refunded").arg(textOf(sale, "receipt_number")),
                            QStringLiteral("already_refunded"));
        if (textOf(sale, "status") == QLatin1String("voided"))
            throw HttpError(409, QStringLiteral("Sale %1 is voided").arg(textOf(sale, "receipt_number")), QStringLiteral("voided"));
        if (!soldToday(sale))
            throw HttpError(422, QStringLiteral("Only sales made today can be refunded"), QStringLiteral("refund_window_closed"));
        // Money goes back by the tender it came in by; a split sale gives back in its own shares.
        if (const QString paidBy = methodOf(sale); method != paidBy)
            throw invalid(QStringLiteral("Sale %1 was paid by %2: refund it by %2, not by %3")
                              .arg(textOf(sale, "receipt_number"), paidBy, method));
        // A refund is paid from the drawer open now, the caller's own; a counted shift stays as counted.
        const auto shift = openShiftOf(*b, store, request.session.userId);
        if (!shift)
            throw HttpError(409, QStringLiteral("Open a shift to refund: a refund is paid from the drawer of your open shift"),
                            QStringLiteral("shift_required"));
        const SaleRefund refund = refundOfSale(sale, body.value("items", Json::array()), method);
        const qint64 before = counterCents(numberOf(sale, "refunded_total"));
        const Json record{{"method", str(method)},
                          {"reason", str(reason)},
                          {"items", refund.lines},
                          {"amount", double(refund.amountCents) / 100.0},
                          {"cash_amount", double(refund.cashCents) / 100.0},
                          {"shift_id", shift->at("_id")},
                          {"terminal_id", shift->value("terminal_id", Json())},
                          {"refunded_by", str(request.session.userId)},
                          {"refunded_at", str(nowIso())}};
        std::optional<Json> refunded;
        QStringList unstocked;
        // The stock, the refund and the sale move together or not at all.
        b->database().transaction([&] {
            unstocked = restock(*b, sale, refund.lines, +1, request.session.userId);
            Json kept = record;
            kept["store_id"] = str(store);
            kept["sale_id"] = sale.at("_id");
            kept["receipt_number"] = sale.value("receipt_number", Json());
            b->documents().create(kRefunds, std::move(kept));
            refunded = b->documents().update(kSales, textOf(sale, "_id"),
                                             {{"items", refund.items},
                                              {"refunded_total", double(before + refund.amountCents) / 100.0},
                                              {"status", refund.whole ? std::string("refunded") : str(textOf(sale, "status"))},
                                              {"refund", record}});
        });
        if (!unstocked.isEmpty())
            return envelope(*refunded, QStringLiteral("Sale refunded; back to no stock, as the product or variant was "
                                                      "deleted since: %1")
                                           .arg(unstocked.join(QStringLiteral(", "))));
        return envelope(*refunded, QStringLiteral("Sale refunded"));
    });
}

} // namespace standin
