#include "seed/pos_history_seed.h"

#include "seed/demo_data.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>

namespace standin::seed {

namespace {
namespace history {

constexpr int kStore = 2;  // SR01
constexpr int kPlainProducts = 27;
constexpr int kFirstGarment = 28;
constexpr int kGarmentVariants = 6;

const char *const kMethods[] = {"cash", "card", "qr", "split"};

QString iso(const QDateTime &at) { return at.toUTC().toString(Qt::ISODateWithMs); }

qint64 centsOf(const Json &price) { return price.is_number() ? std::llround(price.get<double>() * 100.0) : 0; }
double dollars(qint64 cents) { return cents / 100.0; }

struct Seller {
    DocumentStore &documents;
    int sold = 0;  // sales so far: the receipt numbers count on from it

    Json line(int productNumber, int variantNumber, qint64 quantity, int discountPct, qint64 &gross, qint64 &discount) {
        const auto product = documents.get(QStringLiteral("pos_products"), posSeedId(kStore, kPosProductKind, productNumber));
        Json item{{"product_id", str(posSeedId(kStore, kPosProductKind, productNumber))},
                  {"variant_id", nullptr},
                  {"quantity", quantity}};
        qint64 unit = product ? centsOf(product->value("selling_price", Json())) : 100;
        QString variantName;
        if (variantNumber > 0 && product) {
            const QString variantId = posSeedId(kStore, kPosVariantKind, variantNumber);
            for (const auto &variant : product->value("variants", Json::array()))
                if (textOf(variant, "_id") == variantId) {
                    unit = centsOf(variant.value("price", Json()));
                    variantName = textOf(variant, "name");
                }
            item["variant_id"] = str(variantId);
        }
        const qint64 lineGross = unit * quantity;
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

    void sale(const QString &shiftId, const QDateTime &at, int n) {
        ++sold;
        qint64 gross = 0, discount = 0;
        Json items = Json::array();
        const int lines = 1 + n % 3;
        for (int l = 0; l < lines; ++l)
            items.push_back(line((n * 7 + l * 5) % kPlainProducts + 1, 0, 1 + (n + l) % 3, n % 6 == 5 && l == 0 ? 10 : 0,
                                 gross, discount));
        if (n % 5 == 2)
            items.push_back(line(kFirstGarment, n % kGarmentVariants + 1, 1, 0, gross, discount));
        const qint64 total = gross - discount;
        const QString method = QLatin1String(kMethods[n % 4]);
        Json payment{{"method", str(method)}};
        Json sale{{"_id", str(posSeedId(kStore, kPosSaleKind, sold))},
                  {"store_id", kStoreSiemReapId},
                  {"terminal_id", str(posSeedId(kStore, kPosTerminalKind, 1))},
                  {"shift_id", str(shiftId)},
                  {"items", std::move(items)},
                  {"payment_method", str(method)},
                  {"subtotal", dollars(gross)},
                  {"discount_total", dollars(discount)},
                  {"tax_total", 0.0},
                  {"total", dollars(total)}};
        if (method == QLatin1String("cash")) {
            const qint64 received = (total / 100 + 1 + n % 2 * 4) * 100;
            payment["cash_received"] = dollars(received);
            payment["change_given"] = dollars(received - total);
            sale["cash_received"] = dollars(received);
        } else if (method == QLatin1String("card")) {
            payment["card_last4"] = str(QStringLiteral("%1").arg(4000 + n * 37 % 6000, 4, 10, QLatin1Char('0')));
            payment["card_auth_code"] = str(QStringLiteral("A%1").arg(10000 + n * 131));
        } else if (method == QLatin1String("qr")) {
            payment["bakong_transaction_id"] = str(QStringLiteral("BKTX%1").arg(202600000000LL + n * 7919));
            payment["md5"] = str(QStringLiteral("%1").arg(qulonglong(0x5eed0000 + n), 32, 16, QLatin1Char('0')));
            payment["paid_amount"] = dollars(total);
            payment["paid_currency"] = "USD";
            payment["payment_status"] = "paid";
        } else {
            const qint64 cash = total / 2;
            payment["split_payments"] = Json::array({{{"method", "cash"}, {"amount", dollars(cash)}},
                                                     {{"method", "card"}, {"amount", dollars(total - cash)}}});
            sale["split_cash"] = dollars(cash);
            sale["split_card"] = dollars(total - cash);
        }
        sale["payment"] = std::move(payment);
        if (n % 4 == 1) sale["customer_id"] = str(posSeedId(kStore, kPosCustomerKind, 1));
        sale["coins_earned"] = n % 4 == 1 ? qint64(total / 100) : qint64(0);
        sale["cashier_id"] = kSellerId;
        sale["receipt_number"] = str(QStringLiteral("SR01-%1").arg(sold, 6, 10, QLatin1Char('0')));
        sale["status"] = "completed";
        sale["created_at"] = str(iso(at));
        documents.insertWithId(QStringLiteral("pos_sales"), std::move(sale));
    }

    // One closed shift holding `times` (oldest first).
    void day(int shiftNumber, const std::vector<QDateTime> &times, int &n) {
        const QString shiftId = posSeedId(kStore, kPosShiftKind, shiftNumber);
        documents.insertWithId(QStringLiteral("pos_shifts"), {{"_id", str(shiftId)},
                                                               {"store_id", kStoreSiemReapId},
                                                               {"terminal_id", str(posSeedId(kStore, kPosTerminalKind, 1))},
                                                               {"cashier_id", kSellerId},
                                                               {"opening_float", 20.0},
                                                               {"closing_cash", nullptr},
                                                               {"status", "closed"},
                                                               {"opened_at", str(iso(times.front().addSecs(-300)))},
                                                               {"closed_at", str(iso(times.back().addSecs(60)))},
                                                               {"notes", nullptr},
                                                               {"created_at", str(iso(times.front().addSecs(-300)))}});
        for (const auto &at : times) sale(shiftId, at, n++);
    }
};

} // namespace history
} // namespace

void seedPosSaleHistory(DocumentStore &documents, const QDateTime &now) {
    const QTimeZone zone("Asia/Phnom_Penh");
    const QDateTime local = now.toTimeZone(zone);
    const QDateTime midnight(local.date(), QTime(0, 0), zone);
    history::Seller seller{documents};
    int n = 0;
    int shift = 0;
    // Earlier days, oldest first: days back and sales that day.
    for (const auto &[back, count] : std::array<std::pair<int, int>, 5>{{{12, 1}, {7, 2}, {4, 2}, {2, 3}, {1, 4}}}) {
        std::vector<QDateTime> times;
        for (int k = 0; k < count; ++k)
            times.push_back(QDateTime(local.date().addDays(-back), QTime(9, 0), zone).addSecs(k * 37 * 60));
        seller.day(++shift, times, n);
    }
    // Today fits between midnight and now however early it is.
    const qint64 room = std::max<qint64>(0, midnight.secsTo(local));
    const qint64 spacing = std::min<qint64>(15 * 60, room / (kSiemReapSalesToday + 1));
    std::vector<QDateTime> today;
    for (int k = kSiemReapSalesToday; k >= 1; --k) today.push_back(local.addSecs(-k * spacing));
    seller.day(++shift, today, n);
}

} // namespace standin::seed
