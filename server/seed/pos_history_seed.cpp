/*
 * Writes past point-of-sale shifts and their sales for two stores, worked out from a running sale
 * counter so that the mix of methods, products and discounts repeats exactly. Each seeding
 * function sets up a Seller, builds the times of one day and passes them to day, which stores the
 * shift, calls sale for each time and may then record the counted drawer. Amounts are added up in
 * whole cents and turned into dollars only when stored. Products are read from the document store,
 * so they must be there before for the sales to carry real names and prices.
 */
#include "seed/pos_history_seed.h"

#include "seed/demo_data.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace standin::seed {

namespace {
namespace history {

// Plain products are numbered 1 to 27; the first garment at SR01 follows as 28.
constexpr int kPlainProducts = 27;
constexpr int kGarmentVariants = 6;

// Chosen by sale counter modulo 4. sale treats whatever is not one of the first three as a split
// payment, so a new method needs a branch there as well as an entry here.
const char *const kMethods[] = {"cash", "card", "qr", "split"};

QString iso(const QDateTime &at) { return at.toUTC().toString(Qt::ISODateWithMs); }

// Rounds because a decimal price is rarely exact in binary: 19.99 times 100 comes out just under
// 1999, and cutting it off would lose a cent. A missing or non-numeric price counts as 0.
qint64 centsOf(const Json &price) { return price.is_number() ? std::llround(price.get<double>() * 100.0) : 0; }
double dollars(qint64 cents) { return cents / 100.0; }

// One counter's sales: its store (1 PP01, 2 SR01), receipt code, first garment (0: none) and cashier.
struct Seller {
    DocumentStore &documents;
    int store;
    const char *storeId;
    const char *code;
    int firstGarment;
    const char *cashierId;
    int sold = 0;  // sales so far: the receipt numbers count on from it

    // Builds one receipt line and adds its amounts to gross and discount, which the caller must
    // start at zero. Variant 0 means the product itself.
    Json line(int productNumber, int variantNumber, qint64 quantity, int discountPct, qint64 &gross, qint64 &discount) {
        const auto product = documents.get(QStringLiteral("pos_products"), posSeedId(store, kPosProductKind, productNumber));
        Json item{{"product_id", str(posSeedId(store, kPosProductKind, productNumber))},
                  {"variant_id", nullptr},
                  {"quantity", quantity}};
        // A product that is not in the store still gives a line, at 1.00 and with a null name.
        qint64 unit = product ? centsOf(product->value("selling_price", Json())) : 100;
        QString variantName;
        if (variantNumber > 0 && product) {
            const QString variantId = posSeedId(store, kPosVariantKind, variantNumber);
            for (const auto &variant : product->value("variants", Json::array()))
                if (textOf(variant, "_id") == variantId) {
                    // The variant's own price replaces the product's. If no variant matches, the
                    // product's price and a null variant name remain.
                    unit = centsOf(variant.value("price", Json()));
                    variantName = textOf(variant, "name");
                }
            item["variant_id"] = str(variantId);
        }
        const qint64 lineGross = unit * quantity;
        // The discount is rounded once per line, and the same value goes into the line total and
        // the sum, so the lines add up to the receipt: 10% of 1225 cents is 122.5, taken as 123.
        const qint64 off = std::llround(lineGross * discountPct / 100.0);
        gross += lineGross;
        discount += off;
        item["unit_price"] = dollars(unit);
        item["discount_pct"] = double(discountPct);
        item["item_discount_pct"] = double(discountPct);
        item["line_total"] = dollars(lineGross - off);
        item["product_name"] = product ? product->value("name", Json()) : Json();
        item["variant_name"] = variantName.isEmpty() ? Json() : Json(str(variantName));
        return item;
    }

    // Gives the cash the drawer kept of it: none for a sale that did not stand.
    double sale(const QString &shiftId, const QDateTime &at, int n, const char *status = "completed") {
        // Counted up before use, so the first sale is number 1; the sale id and the receipt number
        // both rest on it.
        ++sold;
        qint64 gross = 0, discount = 0;
        Json items = Json::array();
        const int lines = 1 + n % 3;
        // Line products lie 5 apart, so no product repeats among the up to three lines. Sale 4 has
        // two lines: 28 % 27 + 1 = 2 and 33 % 27 + 1 = 7. The first line has 10% off in sales 5,
        // 11, 17 and so on.
        for (int l = 0; l < lines; ++l)
            items.push_back(line((n * 7 + l * 5) % kPlainProducts + 1, 0, 1 + (n + l) % 3, n % 6 == 5 && l == 0 ? 10 : 0,
                                 gross, discount));
        // Sale 2 adds one garment in variant 3. A seller whose first garment is 0 skips this.
        if (n % 5 == 2 && firstGarment > 0)
            items.push_back(line(firstGarment, n % kGarmentVariants + 1, 1, 0, gross, discount));
        const qint64 total = gross - discount;
        const QString method = QLatin1String(kMethods[n % 4]);
        Json payment{{"method", str(method)}};
        Json sale{{"_id", str(posSeedId(store, kPosSaleKind, sold))},
                  {"store_id", storeId},
                  {"terminal_id", str(posSeedId(store, kPosTerminalKind, 1))},
                  {"shift_id", str(shiftId)},
                  {"items", std::move(items)},
                  {"payment_method", str(method)},
                  {"subtotal", dollars(gross)},
                  {"discount_total", dollars(discount)},
                  {"tax_total", 0.0},
                  {"total", dollars(total)}};
        if (method == QLatin1String("cash")) {
            // The customer hands over the next whole dollar above the total, so there is always
            // change: 12.50 is paid with 13.00, and an even 12.00 with 13.00 too.
            const qint64 received = (total / 100 + 1 + n % 2 * 4) * 100;
            payment["cash_received"] = dollars(received);
            payment["change_given"] = dollars(received - total);
            sale["cash_received"] = dollars(received);
        } else if (method == QLatin1String("card")) {
            // The remainder keeps this between 4000 and 9999, so it has four digits for any
            // counter.
            payment["card_last4"] = str(QStringLiteral("%1").arg(4000 + n * 37 % 6000, 4, 10, QLatin1Char('0')));
            payment["card_auth_code"] = str(QStringLiteral("A%1").arg(10000 + n * 131));
        } else if (method == QLatin1String("qr")) {
            payment["bakong_transaction_id"] = str(QStringLiteral("BKTX%1").arg(202600000000LL + n * 7919));
            payment["md5"] = str(QStringLiteral("%1").arg(qulonglong(0x5eed0000 + n), 32, 16, QLatin1Char('0')));
            payment["paid_amount"] = dollars(total);
            payment["paid_currency"] = "USD";
            payment["payment_status"] = "paid";
        } else {
            // The card part is what remains and not a second half, so an odd total still adds up:
            // 1001 cents split into 500 and 501.
            const qint64 cash = total / 2;
            payment["split_payments"] = Json::array({{{"method", "cash"}, {"amount", dollars(cash)}},
                                                     {{"method", "card"}, {"amount", dollars(total - cash)}}});
            sale["split_cash"] = dollars(cash);
            sale["split_card"] = dollars(total - cash);
        }
        sale["payment"] = std::move(payment);
        // These are also the sales paid by card, as both rules use remainder 1 of 4. The customer
        // earns one coin per whole dollar, so 12.50 gives 12.
        if (n % 4 == 1) sale["customer_id"] = str(posSeedId(store, kPosCustomerKind, 1));
        sale["coins_earned"] = n % 4 == 1 ? qint64(total / 100) : qint64(0);
        sale["cashier_id"] = cashierId;
        sale["receipt_number"] = str(QStringLiteral("%1-%2").arg(QLatin1String(code)).arg(sold, 6, 10, QLatin1Char('0')));
        sale["status"] = status;
        sale["created_at"] = str(iso(at));
        if (QLatin1String(status) == QLatin1String("refunded"))
            sale["refund"] = {{"method", str(method)},
                              {"reason", "Customer changed their mind"},
                              {"items", Json::array()},
                              {"refunded_by", cashierId},
                              {"refunded_at", str(iso(at.addSecs(20 * 60)))}};
        // For cash this is the total, not the amount received, because the change left the drawer
        // again. The split half is the same whole-cent division as above.
        const double cash = method == QLatin1String("cash")    ? dollars(total)
                            : method == QLatin1String("split") ? dollars(total / 2)
                                                               : 0.0;
        documents.insertWithId(QStringLiteral("pos_sales"), std::move(sale));
        return QLatin1String(status) == QLatin1String("completed") ? cash : 0.0;
    }

    // One closed shift holding `times` (oldest first), with the sales' statuses when given; with
    // `variance` its drawer was counted at that much over (or under) what it should hold.
    void day(int shiftNumber, const std::vector<QDateTime> &times, int &n, std::optional<double> variance = std::nullopt,
             const std::vector<const char *> &statuses = {}) {
        // The times must not be empty, as the first and last set the opening, five minutes before,
        // and the closing, one minute after.
        const QString shiftId = posSeedId(store, kPosShiftKind, shiftNumber);
        documents.insertWithId(QStringLiteral("pos_shifts"), {{"_id", str(shiftId)},
                                                               {"store_id", storeId},
                                                               {"terminal_id", str(posSeedId(store, kPosTerminalKind, 1))},
                                                               {"cashier_id", cashierId},
                                                               {"opening_float", 20.0},
                                                               {"closing_cash", nullptr},
                                                               {"status", "closed"},
                                                               {"opened_at", str(iso(times.front().addSecs(-300)))},
                                                               {"closed_at", str(iso(times.back().addSecs(60)))},
                                                               {"notes", nullptr},
                                                               {"created_at", str(iso(times.front().addSecs(-300)))}});
        double cash = 0;
        // The counter belongs to the caller and runs on across days, so a new day continues the
        // pattern and does not repeat it. Sales beyond the end of the status list are completed.
        for (size_t k = 0; k < times.size(); ++k) cash += sale(shiftId, times.at(k), n++, k < statuses.size() ? statuses.at(k) : "completed");
        // A variance of 0 still records a count that matches exactly; only a missing one leaves
        // "closing_cash" null. The 20.0 is the opening float stored above, and the two must change
        // together.
        if (variance)
            documents.update(QStringLiteral("pos_shifts"), shiftId,
                             {{"closing_cash", dollars(std::llround((20.0 + cash + *variance) * 100.0))}});
    }
};

} // namespace history
} // namespace

void seedPosSaleHistory(DocumentStore &documents, const QDateTime &now) {
    // Days and opening hours are those of the shop's zone; iso turns them into UTC when they are
    // stored.
    const QTimeZone zone("Asia/Phnom_Penh");
    const QDateTime local = now.toTimeZone(zone);
    const QDateTime midnight(local.date(), QTime(0, 0), zone);
    history::Seller seller{documents, 2, kStoreSiemReapId, "SR01", history::kPlainProducts + 1, kSellerId};
    int n = 0;
    int shift = 0;
    // Earlier days, oldest first: days back and sales that day.
    for (const auto &[back, count] : std::array<std::pair<int, int>, 5>{{{12, 1}, {7, 2}, {4, 2}, {2, 3}, {1, 4}}}) {
        // Sales start at 09:00 local time and follow every 37 minutes, so the day with four has
        // them at 09:00, 09:37, 10:14 and 10:51.
        std::vector<QDateTime> times;
        for (int k = 0; k < count; ++k)
            times.push_back(QDateTime(local.date().addDays(-back), QTime(9, 0), zone).addSecs(k * 37 * 60));
        seller.day(++shift, times, n);
    }
    // Today fits between midnight and now however early it is.
    const qint64 room = std::max<qint64>(0, midnight.secsTo(local));
    // At most 15 minutes apart, less early in the day. Dividing by one more than the number of
    // sales keeps the first one from falling before midnight; right at midnight the spacing is 0
    // and they all share the present time.
    const qint64 spacing = std::min<qint64>(15 * 60, room / (kSiemReapSalesToday + 1));
    std::vector<QDateTime> today;
    // Counts down so that the oldest comes first, as day expects.
    for (int k = kSiemReapSalesToday; k >= 1; --k) today.push_back(local.addSecs(-k * spacing));
    seller.day(++shift, today, n);
}

void seedPhnomPenhCounterHistory(DocumentStore &documents, const QDateTime &now) {
    const QTimeZone zone("Asia/Phnom_Penh");
    const QDate today = now.toTimeZone(zone).date();
    history::Seller seller{documents, 1, kStorePhnomPenhId, "PP01", 0, kSellerId};
    int n = 0;
    // The number goes up before each use, so the days below take shifts 2 to 5.
    int shift = 1;  // shift 1 is the second cashier's open one
    struct Day {
        int back;
        int sales;
        double variance;
        std::vector<const char *> statuses;
    };
    // The refund falls on sale counter 4, a cash sale, so its money is left out of that day's
    // expected drawer. The third sale of that day has no status listed and counts as completed.
    const std::array<Day, 4> days{{{10, 3, 1.5, {}},
                                   {6, 3, 0.0, {"completed", "refunded"}},
                                   {3, 2, -2.25, {}},
                                   {2, 3, 0.0, {"completed", "completed", "voided"}}}};
    for (const auto &d : days) {
        std::vector<QDateTime> times;
        for (int k = 0; k < d.sales; ++k) times.push_back(QDateTime(today.addDays(-d.back), QTime(10, 0), zone).addSecs(k * 53 * 60));
        // A variance is passed for each day, so all these shifts get a counted drawer, unlike
        // those of seedPosSaleHistory.
        seller.day(++shift, times, n, d.variance, d.statuses);
    }
}

} // namespace standin::seed
