/*
 * Fills the "notifications" collection with two fixed inboxes, one for each of two user ids, from
 * tables written out in the code. seedNotifications walks each table in order and hands its rows
 * to add, which turns a row into a JSON document and inserts it under an id made from a running
 * index. One index runs on through both tables, and it alone keeps the ids apart. Times are
 * counted back from the moment of seeding, so the inboxes look equally recent whenever the data is
 * made.
 */
#include "seed/notification_seed.h"

#include "seed/demo_data.h"
#include "store/document_store.h"
#include "store/ids.h"

namespace standin::seed {

namespace {

// One table row. The pointers refer to string literals, which live as long as the program, so rows
// need no ownership. The age is in whole hours, and add turns it into a time.
struct DemoNotification {
    const char *type;
    const char *title;
    const char *message;
    int hoursAgo;
    bool read;
    Json data;  // null: none
};

// The index must differ between all calls, because it is the only varying part of the "_id"; it is
// padded to five digits, so 7 ends the id in 00007.
void add(DocumentStore &documents, const char *userId, int index, const DemoNotification &n) {
    // The cast makes the product 64-bit; a 32-bit int would overflow from 597 hours on. The index
    // takes off one more second per row, which separates rows of equal age: both tables hold a
    // 6-hour row, and these come out 6 h 6 s and 6 h 28 s old.
    const qint64 sent = nowMs() - qint64(n.hoursAgo) * 3600 * 1000 - index * 1000;
    // A read row was read ten minutes after it was sent, an unread one gets an explicit null. Read
    // rows therefore need an age of at least an hour: at 0 hours and index 1 the read time would
    // lie 9 min 59 s in the future.
    Json document{{"_id", str(QStringLiteral("66f0000000000000000%1").arg(index, 5, 10, QLatin1Char('0')))},
                  {"user_id", userId},
                  {"type", n.type},
                  {"title", n.title},
                  {"message", n.message},
                  {"read", n.read},
                  {"read_at", n.read ? Json(str(isoUtc(sent + 600 * 1000))) : Json(nullptr)},
                  {"sent_at", str(isoUtc(sent))}};
    // Without data the key is left out altogether, unlike "read_at", which stays present as null.
    if (!n.data.is_null()) document["data"] = n.data;
    documents.insertWithId(QStringLiteral("notifications"), std::move(document));
}

// Each inner pair starts with a string, so the JSON library builds an object here and not an array
// of arrays.
Json orderData(const char *orderId) { return {{"screen", "order_detail"}, {"order_id", orderId}}; }
Json saleData(const char *saleId) { return {{"screen", "pos_sale_detail"}, {"sale_id", saleId}}; }
Json stockData(const char *productId) { return {{"screen", "stock_in"}, {"product_id", productId}}; }

} // namespace

void seedNotifications(DocumentStore &documents) {
    // Rows run from newest to oldest, 1 to 120 hours, and add keeps that order in the indexes. A
    // nullptr in the last column becomes a JSON null, which add takes as no data.
    const DemoNotification seller[] = {
        {"new_order_seller", "New order #PP01-1042", "Dara ordered 3 items (45,000 KHR).", 1, false, orderData("66c000000000000000001042")},
        {"pos_sale_completed", "Sale completed", "Counter sale S-2026-0318 paid in cash: $12.50.", 2, false, saleData("66d000000000000000000318")},
        {"stock_in", "Stock received", "24 x Angkor mineral water 1.5 L added to PP01.", 3, false, stockData("66e000000000000000000011")},
        {"low_stock", "Low stock", "Jasmine rice 5 kg: 4 left at PP01.", 4, false, stockData("66e000000000000000000012")},
        {"promo", "Weekend promotion", "Your 10% weekend discount starts on Saturday.", 5, false, nullptr},
        {"system", "Scheduled maintenance", "The marketplace is down for maintenance on Sunday 02:00-03:00.", 6, false, nullptr},
        {"order_completed_seller", "Order #PP01-1039 completed", "The customer confirmed delivery.", 8, true, orderData("66c000000000000000001039")},
        {"payment_received", "Payment received", "KHQR payment of 120,000 KHR for order #PP01-1041.", 9, false, orderData("66c000000000000000001041")},
        {"product_review", "New review", "Sophea rated Kampot pepper 100 g with 5 stars.", 11, false, nullptr},
        {"pos_sale_completed", "Sale completed", "Counter sale S-2026-0317 paid by KHQR: $31.00.", 12, true, saleData("66d000000000000000000317")},
        {"coupon_expiring", "Coupon expiring", "Coupon NEWYEAR10 expires in 2 days.", 14, false, nullptr},
        {"wallet_credited", "Wallet credited", "$85.20 was added to your store wallet.", 16, true, nullptr},
        {"account_verified", "Account verified", "Your store documents were approved.", 20, true, nullptr},
        {"stock_in", "Stock received", "12 x Palm sugar 500 g added to PP01.", 22, true, stockData("66e000000000000000000013")},
        {"new_order_seller", "New order #PP01-1041", "Vanna ordered 1 item (120,000 KHR).", 26, false, orderData("66c000000000000000001041")},
        {"flash_sale_starting", "Flash sale starts soon", "Your flash sale on dried mango starts in 1 hour.", 30, true, nullptr},
        {"restock_alert", "Restock reminder", "Fish sauce 700 ml has been out of stock for 3 days.", 34, false, stockData("66e000000000000000000014")},
        {"system", "New feature", "Receipts can now be printed on label printers.", 40, true, nullptr},
        {"order_cancelled", "Order #PP01-1037 cancelled", "The customer cancelled before payment.", 46, true, orderData("66c000000000000000001037")},
        {"pos_sale_completed", "Sale completed", "Counter sale S-2026-0312 paid in cash: 52,000 KHR.", 50, false, saleData("66d000000000000000000312")},
        {"general", "Welcome to Orvane", "Set up your printers and start selling.", 60, true, nullptr},
        {"new_order_seller", "New order #PP01-1036", "Bopha ordered 2 items (18,500 KHR).", 70, true, orderData("66c000000000000000001036")},
        {"new_product", "New product published", "Kampot pepper 250 g is now on sale.", 80, true, nullptr},
        {"ecommerce_product_approved", "Product approved", "Coconut oil 1 L passed review.", 90, false, nullptr},
        {"order_refunded", "Order #PP01-1030 refunded", "A refund of 22,000 KHR was issued.", 100, true, orderData("66c000000000000000001030")},
        {"system", "Terms updated", "The seller terms change on the 1st of next month.", 120, false, nullptr},
    };
    // The 26 seller rows take indexes 1 to 26.
    int index = 1;
    for (const auto &n : seller) add(documents, kSellerId, index++, n);

    const DemoNotification shop[] = {
        {"new_order_seller", "New order #BB01-0201", "Kosal ordered 5 items (64,000 KHR).", 2, false, orderData("66c000000000000000000201")},
        {"system", "Scheduled maintenance", "The marketplace is down for maintenance on Sunday 02:00-03:00.", 6, false, nullptr},
        {"promo", "Weekend promotion", "Your 5% weekend discount starts on Saturday.", 10, true, nullptr},
    };
    // The index is not reset: these rows get 27 to 29, and starting again at 1 would repeat the
    // seller's ids.
    for (const auto &n : shop) add(documents, kShopId, index++, n);
}

} // namespace standin::seed
