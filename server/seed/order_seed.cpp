/*
 * Builds sale orders for two stores, the customer records beside them and small customer pictures,
 * without any random input. Small tables are read with the order number, line index or customer
 * number modulo the table size, so the same number gives the same content, and only the dates move
 * with the day of seeding. seedOrderDemoData makes each order through saleOrder, which calls
 * orderLine for its lines and sums them. Refunds and the dispute are applied afterwards as updates
 * by id, so the orders must be inserted first.
 */
#include "seed/order_seed.h"

#include "seed/demo_data.h"
#include "store/document_store.h"
#include "store/ids.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTimeZone>

#include <array>
#include <cmath>

namespace standin::seed {

namespace {

// The phone texts differ in format on purpose of the data: with spaces, without, with a country
// prefix, and one holding two numbers. They are copied into orders and records unchanged.
struct SeedCustomer {
    const char *name;
    const char *phone;
};

// Khmer names with and without subscript consonants, and Latin ones.
constexpr std::array<SeedCustomer, 8> kOrderCustomers{{
    {"សុខ ចន្ទា", "012 345 678"},
    {"Dara Keo", "+85515222333"},
    {"ស្រីពៅ វណ្ណា", "0977001122"},
    {"Sophea Lim", "010 998 877"},
    {"ចាន់ ធីតា", "+855 16 555 444"},
    {"Vanna Heng", "087654321"},
    {"ពេជ្រ រស្មី", "011 222 333"},
    {"Mony Chea", "092 111 000 / 012 000 111"},
}};

// The province is written as both "city" and "province" of an address.
struct SeedPlace {
    const char *province;
    const char *addressLine1;
    const char *addressKh;  // empty: no Khmer line
};

// Position matters: the BB01 orders ask for place 2, the Battambang entry.
constexpr std::array<SeedPlace, 6> kOrderPlaces{{
    {"Phnom Penh", "No. 12, Street 271", "ផ្ទះលេខ ១២, ផ្លូវ ២៧១, ភូមិ ទួលគោក, សង្កាត់ ទឹកល្អក់, ខណ្ឌ ទួលគោក, ភ្នំពេញ"},
    {"Siem Reap", "Sivatha Road 8", ""},
    {"Battambang", "Street 3, Svay Por", "ភូមិ ព្រែកមហាទេព, ឃុំ ស្វាយប៉ោ, ក្រុង បាត់ដំបង"},
    {"Kampot", "Riverside 45", ""},
    {"Kep", "Crab Market Lane 2", "ផ្ទះ ៤, ផ្សារក្តាម, ក្រុង កែប"},
    {"Takeo", "National Road 2, km 70", ""},
}};

// Use an empty string and not a null pointer for a missing code, since orderLine reads its first
// character.
struct SeedProduct {
    const char *id;
    const char *name;
    const char *hsCode;  // empty: none
};

constexpr std::array<SeedProduct, 6> kOrderProducts{{
    {"66d000000000000000000001", "Cotton T-Shirt", "6109.10"},
    {"66d000000000000000000002", "កាបូបស្ពាយ Leather Backpack", ""},
    {"66d000000000000000000003", "Kampot Pepper Gift Box", "0904.11"},
    {"66d000000000000000000004", "Silk Krama Scarf", "6214.10"},
    {"66d000000000000000000005", "Palm Sugar 500 g", ""},
    {"66d000000000000000000006", "Bamboo Water Bottle", "4419.90"},
}};

// Picked by order number modulo 8, so order 8 takes the first entry. Reordering changes which
// orders are completed: 12, 20 and 316 all have remainder 4, and the refunds and the dispute count
// on that.
constexpr std::array<const char *, 8> kStatusCycle{"APPROVED", "POSTED", "POSTED", "PARTIALLY_SHIPPED",
                                                   "COMPLETED", "APPROVED", "DRAFT", "CANCELLED"};
// Picked by order number modulo 4. The third entry is in lower case, so order 2 says "paid" where
// order 4 says "PAID", and a case-sensitive reader sees two values.
constexpr std::array<const char *, 4> kPaymentCycle{"PAID", "PENDING", "paid", "PAYMENT_FAILED"};

const char *storeIdOf(int store) { return store == 3 ? kStoreBattambangId : kStorePhnomPenhId; }

// What a line's goods cost the store, as a share of the unit price: BB01 clears its stock below
// cost. The fifth product (palm sugar from a village press) has no recorded cost.
double costShareOf(int store) { return store == 3 ? 1.35 : 0.55; }
// A zero-based position in kOrderProducts, which has to follow if that table is reordered.
constexpr size_t kUncostedProduct = 4;

// The three wire shapes of a line: plain ids, an expanded product, an expanded variant.
Json orderLine(int store, int number, int index) {
    // The index wraps round the six products, so the 36 lines of the long order hold each product
    // six times.
    const SeedProduct &product = kOrderProducts.at(size_t(index) % kOrderProducts.size());
    const int quantity = 1 + (index + number) % 3;
    // Prices run from 2.50 to 21.50 in whole steps: order 2, line index 3 gives (21 + 2) % 20 = 3,
    // so 5.50. Halves are exact in binary, so the line and order sums carry no rounding error.
    const double unit = 2.5 + double((index * 7 + number) % 20);
    // The id joins store, order number and line index at fixed widths, which keeps lines of
    // different orders apart.
    Json line{{"_id", str(QStringLiteral("66e%1%2%3").arg(store).arg(number, 5, 10, QLatin1Char('0')).arg(index, 15, 10, QLatin1Char('0')))},
              {"quantity", quantity},
              {"quantity_shipped", 0},
              {"unit_price", unit},
              {"total_price", unit * quantity}};
    // The product without a cost gets no "unit_cost" key at all, which a reader can tell from a
    // cost of zero. The others are rounded to cents.
    if (size_t(index) % kOrderProducts.size() != kUncostedProduct)
        line["unit_cost"] = std::round(unit * costShareOf(store) * 100) / 100;
    // Six products and three shapes mean that a product keeps one shape: positions 0 and 3 are
    // plain, 1 and 4 expanded, 2 and 5 variants. An order needs three lines to show all shapes.
    switch (index % 3) {
    case 0:
        line["product_id"] = product.id;
        line["product_name"] = product.name;
        line["sku"] = str(QStringLiteral("SKU-%1").arg(index + 1));
        if (*product.hsCode) line["hs_code"] = product.hsCode;
        break;
    case 1: {
        Json expanded{{"_id", product.id}, {"name", product.name}};
        if (*product.hsCode) expanded["hs_code"] = product.hsCode;
        line["product_id"] = std::move(expanded);
        break;
    }
    default:
        // The variant id depends on the line index alone, so the same variant turns up in many
        // orders. The product sits inside the variant here, and the line itself has no
        // "product_id".
        line["variant_id"] = Json{{"_id", str(QStringLiteral("66f00000000000000000%1").arg(index % 10000, 4, 10, QLatin1Char('0')))},
                                  {"sku", str(QStringLiteral("VAR-%1").arg(index + 1))},
                                  {"options", Json{{"color", index % 2 ? "Red" : "ខៀវ"}, {"size", "M"}}},
                                  {"product_id", Json{{"_id", product.id}, {"name", product.name}}}};
        break;
    }
    return line;
}

// The customer and place numbers may exceed their tables, as they are wrapped here; they must not
// be negative.
Json saleOrder(int store, int number, const char *status, int lineCount, int customer, int place) {
    const SeedCustomer &c = kOrderCustomers.at(size_t(customer) % kOrderCustomers.size());
    const SeedPlace &p = kOrderPlaces.at(size_t(place) % kOrderPlaces.size());
    // One order an hour from two weeks before the day the data is seeded, newest last in the store,
    // so the last 30 days always hold them however long after the code was written it runs.
    static const qint64 firstDayMs =
        QDateTime(QDateTime::currentDateTimeUtc().date().addDays(-14), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    // The start day is a function-local static, worked out once per process and shared by both
    // stores. Order 320 falls 13 days and 8 hours after it, at 08:00 UTC yesterday; numbers above
    // 336 would pass today's midnight and could lie in the future.
    const qint64 placedMs = firstDayMs + qint64(number) * 3600 * 1000;
    Json lines = Json::array();
    double total = 0;
    for (int i = 0; i < lineCount; ++i) {
        lines.push_back(orderLine(store, number, i));
        total += lines.back().at("total_price").get<double>();
    }
    const double delivery = number % 4 == 0 ? 0.0 : 1.5;
    // Every fifth order goes to a recipient other than the buyer. Both branches are std::string
    // because the conditional needs one common type.
    Json address{{"recipient_name", number % 5 == 0 ? "Recipient " + std::to_string(number) : std::string(c.name)},
                 {"phone", c.phone},
                 {"address_line1", p.addressLine1},
                 {"city", p.province},
                 {"province", p.province},
                 {"postal_code", number % 2 ? "120101" : ""},
                 {"country_code", "KH"}};
    if (*p.addressKh) address["address_line_kh"] = p.addressKh;
    // Tax and discount are zero, so the total is the lines plus delivery. Order 12 shows the rules
    // together: a multiple of 4 ships free, a multiple of 3 is cash on delivery, and a multiple of
    // 12 was printed ten minutes after it was placed.
    Json order{{"_id", str(orderSeedId(store, number))},
               {"order_number", str(orderSeedNumber(store, number))},
               {"store_id", storeIdOf(store)},
               {"customer_id", str(orderCustomerId(customer))},
               {"created_by", nullptr},
               {"customer_name", c.name},
               {"customer_phone", c.phone},
               {"sale_order_status", status},
               {"payment_status", kPaymentCycle.at(size_t(number) % kPaymentCycle.size())},
               {"fulfillment_status", std::string(status) == "PARTIALLY_SHIPPED" ? "PARTIAL" : "UNFULFILLED"},
               {"sub_total_amount", total},
               {"tax_amount", 0},
               {"delivery_fee", delivery},
               {"discount_amount", 0},
               {"total_amount", total + delivery},
               {"payment_method_type", number % 3 ? "ABA_PAY" : "CASH_ON_DELIVERY"},
               {"is_cod", number % 3 == 0},
               {"order_source", "MARKETPLACE"},
               {"shipping_address", std::move(address)},
               {"placed_at", str(isoUtc(placedMs))},
               {"printed_at", number > 4 && number % 12 == 0 ? Json(str(isoUtc(placedMs + 600000))) : Json(nullptr)},
               {"lines", std::move(lines)},
               {"shipments", Json::array()},
               {"shipping_images", Json::array()}};
    return order;
}

} // namespace

namespace order_seed_detail {

// Must stay a multiple of four: bitmap rows are padded to four bytes, and seededCustomerPicture
// writes no padding. 32 pixels of 3 bytes make 96 bytes, which needs none.
constexpr int kPictureSide = 32;

// Gold and platinum customers among plain ones.
const char *tierOf(int customer) {
    switch (customer % 4) {
    case 1: return "gold";
    case 2: return "platinum";
    default: return "normal";
    }
}

} // namespace order_seed_detail

// The number is padded to 20 digits, so ids have a fixed length and sort by number within a store.
QString orderSeedId(int store, int number) {
    return QStringLiteral("66c%1%2").arg(store).arg(number, 20, 10, QLatin1Char('0'));
}

QString orderSeedNumber(int store, int number) {
    return QStringLiteral("SO%1-%2").arg(store == 3 ? QStringLiteral("BB") : QStringLiteral("PP")).arg(number, 6, 10, QLatin1Char('0'));
}

void seedOrderDemoData(DocumentStore &documents) {
    for (int n = 1; n <= kPhnomPenhOrderCount; ++n) {
        // The cycle gives the default status; the cases below override it for the first four
        // orders, whose properties are promised in the header.
        const char *status = kStatusCycle.at(size_t(n) % kStatusCycle.size());
        int lineCount = 1 + n % 3;
        int customer = n;
        if (n == 1) status = "DRAFT";
        if (n == kLongOrderNumber) {
            status = "APPROVED";
            lineCount = kLongOrderLineCount;
        }
        if (n == 3) {
            status = "POSTED";
            customer = 0;  // Khmer name with a subscript consonant
        }
        if (n == 4) {
            status = "APPROVED";
            customer = 1;  // Latin name
        }
        documents.insertWithId(kSaleOrders, saleOrder(1, n, status, lineCount, customer, n));
    }
    // Six orders of two lines each, all to the Battambang address. The cycle reaches remainder 6
    // at most, so none of them is cancelled.
    for (int n = 1; n <= kBattambangOrderCount; ++n)
        documents.insertWithId(kSaleOrders, saleOrder(3, n, kStatusCycle.at(size_t(n) % kStatusCycle.size()), 2, n, 2));
    // These orders already took a payment status from the cycle, which this replaces.
    for (const int number : kRefundedOrderNumbers)
        documents.update(kSaleOrders, orderSeedId(1, number), {{"payment_status", "REFUNDED"}});
    documents.update(kSaleOrders, orderSeedId(1, kDisputedOrderNumber),
                     {{"dispute_status", "open"}, {"dispute_reason", "The parcel arrived damaged."}});
    for (int k = 0; k < kOrderCustomerIdCount; ++k) {
        const SeedCustomer &c = kOrderCustomers.at(size_t(k) % kOrderCustomers.size());
        const QString id = orderCustomerId(k);
        Json record{{"_id", str(id)},
                    {"name", c.name},
                    {"phone", c.phone},
                    {"email", str(QStringLiteral("customer%1@example.test").arg(k, 2, 10, QLatin1Char('0')))},
                    {"customer_type", order_seed_detail::tierOf(k)},
                    {"profile_picture", nullptr}};
        // Customers 3, 8, 13 and so on keep the null picture. The id is part of the file name, so
        // each picture gets its own colours from seededCustomerPicture.
        if (k % 5 != 3) record["profile_picture"] = str(QStringLiteral("media/files/customer%1.bmp").arg(id));
        documents.insertWithId(kCustomers, std::move(record));
    }
}

// Wraps at the number of customer records, so order 100 belongs to customer 0 and every order
// points at a seeded record.
QString orderCustomerId(int customer) {
    return QStringLiteral("66c1000000000000000000%1").arg(customer % kOrderCustomerIdCount, 2, 10, QLatin1Char('0'));
}

// Draws the picture from the file name alone, so nothing has to be stored and the same name gives
// the same bytes. Any name yields a picture; whether such a customer exists is not checked.
QByteArray seededCustomerPicture(const QString &fileName) {
    // A head and shoulders in a light colour on a background of the name's digest.
    const QByteArray digest = QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Sha256);
    // The background stays within 40 to 159 and the figure within 200 to 255, so they contrast for
    // any digest. The quint8 cast matters where char is signed: a negative byte would give a
    // negative remainder and leave the range.
    const auto back = [&](int i) { return char(40 + quint8(digest.at(i)) % 120); };
    const auto light = [&](int i) { return char(200 + quint8(digest.at(i)) % 56); };
    constexpr int side = order_seed_detail::kPictureSide;
    QByteArray pixels;
    for (int row = side - 1; row >= 0; --row)  // bitmaps run bottom up
        for (int x = 0; x < side; ++x) {
            const auto inside = [&](int cx, int cy, int r) { return (x - cx) * (x - cx) + (row - cy) * (row - cy) <= r * r; };
            // With side 32 the head is a circle of radius 6 round (16, 12), and the shoulders one
            // of radius 16 round (16, 36). That centre lies below the picture, so only the part
            // from row 20 down shows.
            const bool figure = inside(side / 2, side * 3 / 8, side / 5) || inside(side / 2, side + side / 8, side / 2);
            for (int channel = 0; channel < 3; ++channel) pixels.append(figure ? light(channel) : back(channel));
        }
    QByteArray out("BM");
    // Writes the lowest byte first, as bitmaps require: 3126 is 0x0C36 and becomes 36 0C 00 00.
    const auto le = [&out](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xff));
    };
    // The header fields must keep this order and these widths. With the two letters they fill
    // exactly 54 bytes, which is why 54 is both the offset of the pixels and the amount added to
    // the 3072 pixel bytes for the file size.
    le(54 + quint32(pixels.size()), 4);
    le(0, 4);
    le(54, 4);
    le(40, 4);
    le(side, 4);
    le(side, 4);
    le(1, 2);
    le(24, 2);
    le(0, 4);
    le(quint32(pixels.size()), 4);
    le(2835, 4);
    le(2835, 4);
    le(0, 4);
    le(0, 4);
    return out + pixels;
}

} // namespace standin::seed
