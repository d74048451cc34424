/*
 * Fills the document store with the counter's demo data for three stores: terminals, categories,
 * products, customers, promotions and one open shift. seedPosDemoData drives it and hands a Shop
 * per store to the add helpers, which insert JSON documents. These refer to each other through ids
 * that posSeedId computes from store, kind and running number, so a helper can name a category or
 * warehouse without looking it up. Catalogues must be in place before the promotions, which take
 * product ids from them, and before the sale histories and completeProductCatalogue, which work on
 * the stored products.
 */
#include "seed/pos_seed.h"

#include "seed/demo_data.h"
#include "seed/pos_history_seed.h"
#include "seed/product_seed.h"
#include "store/document_store.h"
#include "store/ids.h"

#include <QDateTime>
#include <QStringList>

#include <array>

namespace standin::seed {

namespace {

const QString kTerminals = QStringLiteral("pos_terminals");
// The same collection name is spelled again as kCatalogue in product_seed.cpp, which updates the
// products inserted here, so the two must change together.
const QString kProducts = QStringLiteral("pos_products");
const QString kCustomers = QStringLiteral("pos_customers");
const QString kPromotions = QStringLiteral("pos_promotions");
const QString kCategories = QStringLiteral("pos_categories");
const QString kShifts = QStringLiteral("pos_shifts");

// Items and sizes multiply: nine items in three sizes make 27 products of one category. The price
// of each is computed from baseCents, the size step and the item's position, so reordering the
// items changes prices as well as names.
struct Category {
    const char *code;
    const char *name;
    int baseCents;
    int stepCents;  // added per size step
    std::array<const char *, 9> items;
    std::array<const char *, 3> sizes;
};

// The order of this table is part of the seeded ids: position c becomes category number c + 1, and
// products are numbered by walking the table from the front. Moving an entry therefore renumbers
// products, and the listing table in product_seed.cpp picks its products by number. A ninth entry
// would also move the Apparel category, whose number follows the table's size.
const std::array<Category, 8> &categories() {
    static const std::array<Category, 8> all{{
        {"BEV", "Beverages", 60, 45,
         {"Iced Coffee", "Green Tea", "Orange Juice", "Mineral Water", "Coconut Water", "Soy Milk", "Lemon Soda",
          "Mango Juice", "Jasmine Tea"},
         {"330 ml", "500 ml", "1 L"}},
        {"GRC", "Groceries", 120, 150,
         {"Jasmine Rice", "Fish Sauce", "Soy Sauce", "Palm Sugar", "Instant Noodles", "Kampot Pepper", "Cooking Oil",
          "Rice Noodles", "Canned Tuna"},
         {"Small", "Medium", "Large"}},
        {"SNK", "Snacks", 80, 110,
         {"Rice Crackers", "Potato Chips", "Cashew Nuts", "Dried Mango", "Banana Chips", "Seaweed Snack",
          "Peanut Brittle", "Corn Puffs", "Butter Cookies"},
         {"Small", "Family", "Party"}},
        {"DRY", "Dairy", 90, 140,
         {"Fresh Milk", "Yogurt", "Cheddar Cheese", "Butter", "Cream", "Chocolate Milk", "Condensed Milk",
          "Mozzarella", "Kefir"},
         {"Single", "Twin Pack", "Family Pack"}},
        {"BAK", "Bakery", 50, 35,
         {"Baguette", "Croissant", "Sandwich Bread", "Muffin", "Donut", "Banana Cake", "Cinnamon Roll", "Bagel",
          "Pandan Cake"},
         {"Plain", "Chocolate", "Sesame"}},
        {"HSE", "Household", 150, 120,
         {"Dish Soap", "Laundry Powder", "Floor Cleaner", "Sponge", "Trash Bags", "Paper Towels", "Glass Cleaner",
          "Bleach", "Air Freshener"},
         {"Small", "Regular", "Refill"}},
        {"PRC", "Personal Care", 175, 150,
         {"Shampoo", "Toothpaste", "Body Wash", "Hand Soap", "Deodorant", "Sunscreen", "Lotion", "Toothbrush",
          "Face Wash"},
         {"Travel", "Regular", "Large"}},
        {"STN", "Stationery", 40, 20,
         {"Notebook", "Ballpoint Pen", "Pencil", "Eraser", "Marker", "Sticky Notes", "Ruler", "Glue Stick",
          "Envelope"},
         {"Blue", "Black", "Red"}},
    }};
    return all;
}

struct Garment {
    const char *name;
    int baseCents;
};
// Shops take garments from the front, so a shop with garmentCount 2 gets the T-Shirt and the Polo
// Shirt.
const std::array<Garment, 6> kGarments{{{"T-Shirt", 650}, {"Polo Shirt", 1150}, {"Krama Scarf", 450},
                                        {"Cap", 500}, {"Sandals", 900}, {"Hoodie", 1800}}};
// Each step along the sizes adds 100 cents to a variant's price. The sold-out test in addCatalogue
// uses fixed positions in this array and the colours, so reordering either changes which variants
// have no stock.
const std::array<const char *, 3> kGarmentSizes{"S", "M", "L"};
const std::array<const char *, 2> kGarmentColours{"Black", "White"};

// How much of the tables above a store receives, always counted from the front. The plain products
// number categoryCount * sizeCount * 9, and the garments follow: PP01 has 8 * 3 * 9 + 6 = 222,
// which kPhnomPenhProductCount must match, and SR01 has 3 * 1 * 9 + 2 = 29. The counts may not
// exceed 8, 3 and 6, since the bounds-checked at() throws beyond the arrays.
struct Shop {
    int index;  // 1 PP01, 2 SR01, 3 BB01
    const char *storeId;
    int categoryCount;
    int sizeCount;
    int garmentCount;
};

// Prices are added up as whole cents and become a decimal amount here, at the point of storing, so
// no rounding error builds up on the way: 155 becomes 1.55.
double money(int cents) { return cents / 100.0; }

// What a plain product cost the store: three fifths of its price; every tenth product (from the
// seventh) was bought without a recorded cost.
Json seededCostPrice(int number, int cents) { return number % 10 == 7 ? Json(nullptr) : Json(money(cents * 3 / 5)); }

// Takes the zero-based table position and adds one, because seeded numbers start at 1. Position 0
// gives category number 1, and Apparel at position 8 gives number 9.
QString categoryId(int store, int category) { return posSeedId(store, kPosCategoryKind, category + 1); }
// Catalogue stock lies in warehouse number 1 of the store. Number 2 comes into use when splitStock
// in product_seed.cpp divides a product's stock.
QString warehouseId(int store) { return posSeedId(store, kPosWarehouseKind, 1); }

// A terminal starts with no last_seen_at; seedPosDemoData sets it afterwards for the Back Counter,
// the one with an open shift.
void addTerminal(DocumentStore &documents, const Shop &shop, int number, const char *name, const char *code,
                 const char *status = "active") {
    documents.insertWithId(kTerminals, {{"_id", str(posSeedId(shop.index, kPosTerminalKind, number))},
                                        {"store_id", shop.storeId},
                                        {"name", name},
                                        {"code", code},
                                        {"warehouse_id", str(warehouseId(shop.index))},
                                        {"status", status},
                                        {"last_seen_at", nullptr}});
}

// The plain products of the categories, then the garments with size and colour variants.
// Returns the ids of the first category's products (the drinks promotion applies to them).
QStringList addCatalogue(DocumentStore &documents, const Shop &shop) {
    QStringList firstCategory;
    // Never reset between categories, so a store's products are numbered from 1 without gaps,
    // garments last. Variants have their own count: in PP01 the garments are products 217 to 222
    // and their variants are 1 to 36.
    int number = 0;
    int variantNumber = 0;
    const auto &all = categories();
    for (int c = 0; c < shop.categoryCount; ++c) {
        const Category &category = all.at(c);
        documents.insertWithId(kCategories, {{"_id", str(categoryId(shop.index, c))},
                                             {"store_id", shop.storeId},
                                             {"name", category.name},
                                             {"code", category.code}});
        // Sizes are the outer loop, so a category's nine items all appear in the first size before
        // any appears in the second. In PP01 products 1 to 9 are the 330 ml drinks and 10 to 18
        // the 500 ml ones.
        for (int s = 0; s < shop.sizeCount; ++s) {
            for (int i = 0; i < static_cast<int>(category.items.size()); ++i) {
                ++number;
                const QString id = posSeedId(shop.index, kPosProductKind, number);
                if (c == 0) firstCategory << id;
                // PP01's product 13 is the Mineral Water in 500 ml, with s = 1 and i = 3: 60 + 45
                // + 75 = 180 cents, a price of 1.80. The table's amounts are multiples of five
                // cents, so the three fifths taken by seededCostPrice come out whole, here 108.
                const int cents = category.baseCents + s * category.stepCents + (i % 4) * 25;
                // Every nineteenth product has sold out.
                const int quantity = number % 19 == 0 ? 0 : 5 + (number * 37) % 120;
                const QString name = QStringLiteral("%1 %2").arg(QLatin1String(category.items.at(i)),
                                                                 QLatin1String(category.sizes.at(s)));
                // A plain product has a single stock row with a null variant_id, meaning the stock
                // belongs to the product itself. Fields such as slug and status are added later by
                // completeProductCatalogue.
                documents.insertWithId(
                    kProducts,
                    {{"_id", str(id)},
                     {"store_id", shop.storeId},
                     {"name", str(name)},
                     {"sku", str(QStringLiteral("%1-%2").arg(QLatin1String(category.code)).arg(number, 4, 10, QLatin1Char('0')))},
                     {"barcode", str(posSeedBarcode(shop.index, number))},
                     {"selling_price", money(cents)},
                     {"cost_price", seededCostPrice(number, cents)},
                     {"thumbnail_url", nullptr},
                     {"has_variants", false},
                     {"primary_category_id", str(categoryId(shop.index, c))},
                     {"inventories", Json::array({{{"warehouse_id", str(warehouseId(shop.index))},
                                                   {"variant_id", nullptr},
                                                   {"quantity", quantity}}})},
                     {"variants", Json::array()}});
            }
        }
    }

    // Leaves before the Apparel category is inserted, so a shop without garments does not get an
    // empty category.
    if (shop.garmentCount == 0) return firstCategory;
    // Apparel sits one past the whole table, not one past the shop's own categories. Its number is
    // therefore 9 in every store that has garments, even in SR01, whose plain categories stop at
    // 3.
    const int apparel = static_cast<int>(all.size());
    documents.insertWithId(kCategories, {{"_id", str(categoryId(shop.index, apparel))},
                                         {"store_id", shop.storeId},
                                         {"name", "Apparel"},
                                         {"code", "APP"}});
    for (int g = 0; g < shop.garmentCount; ++g) {
        ++number;
        const Garment &garment = kGarments.at(g);
        const QString sku = QStringLiteral("APP-%1").arg(number, 4, 10, QLatin1Char('0'));
        Json variants = Json::array();
        Json inventories = Json::array();
        for (int s = 0; s < static_cast<int>(kGarmentSizes.size()); ++s) {
            for (int k = 0; k < static_cast<int>(kGarmentColours.size()); ++k) {
                // Counts on across garments, so variant ids and barcodes stay distinct within the
                // store: the first garment has variants 1 to 6 and the second starts at 7.
                ++variantNumber;
                const QString variantId = posSeedId(shop.index, kPosVariantKind, variantNumber);
                const QString size = QLatin1String(kGarmentSizes.at(s));
                const QString colour = QLatin1String(kGarmentColours.at(k));
                // Adding 5000 keeps variant barcodes apart from product barcodes, which share the
                // same number range and reach 222 at most in a catalogue with garments. A large
                // Polo Shirt costs 1150 + 2 * 100 = 1350 cents, and in PP01 the black one has the
                // SKU APP-0218-L-BLA.
                variants.push_back({{"_id", str(variantId)},
                                    {"name", str(QStringLiteral("%1 / %2").arg(size, colour))},
                                    {"sku", str(QStringLiteral("%1-%2-%3").arg(sku, size, colour.left(3).toUpper()))},
                                    {"barcode", str(posSeedBarcode(shop.index, 5000 + variantNumber))},
                                    {"price", money(garment.baseCents + s * 100)},
                                    {"attributes", {{"size", str(size)}, {"colour", str(colour)}}}});
                // The large white ones have sold out.
                const int quantity = (s == 2 && k == 1) ? 0 : 3 + (variantNumber * 7) % 20;
                // Stock is held per variant: each gets its own row with its variant_id, and the
                // garment as a whole has none.
                inventories.push_back(
                    {{"warehouse_id", str(warehouseId(shop.index))}, {"variant_id", str(variantId)}, {"quantity", quantity}});
            }
        }
        // Inserted after both arrays are filled, since they are moved into the document and must
        // not be read afterwards. The garment's own selling_price equals that of its smallest
        // size, and its cost is half of it: 6.50 and 3.25 for the T-Shirt.
        documents.insertWithId(kProducts,
                               {{"_id", str(posSeedId(shop.index, kPosProductKind, number))},
                                {"store_id", shop.storeId},
                                {"name", garment.name},
                                {"sku", str(sku)},
                                {"barcode", str(posSeedBarcode(shop.index, number))},
                                {"selling_price", money(garment.baseCents)},
                                {"cost_price", money(garment.baseCents / 2)},
                                {"thumbnail_url", nullptr},
                                {"has_variants", true},
                                {"primary_category_id", str(categoryId(shop.index, apparel))},
                                {"inventories", std::move(inventories)},
                                {"variants", std::move(variants)}});
    }
    return firstCategory;
}

// A large catalogue for PP01 in place of the demo one: `count` plain products dealt over the
// eight categories in turn. Returns the first category's ids among the first demo-sized run, so
// the drinks promotion stays as small as in the demo.
QStringList addGeneratedCatalogue(DocumentStore &documents, const Shop &shop, int count) {
    const auto &all = categories();
    const int categoryCount = static_cast<int>(all.size());
    for (int c = 0; c < categoryCount; ++c)
        documents.insertWithId(kCategories, {{"_id", str(categoryId(shop.index, c))},
                                             {"store_id", shop.storeId},
                                             {"name", all.at(c).name},
                                             {"code", all.at(c).code}});
    QStringList firstCategory;
    for (int number = 1; number <= count; ++number) {
        // The category changes with every product, the item after each 8 and the size after each
        // 72. Number 100 gives 99 % 8 = 3 for Dairy, 99 / 8 = 12 and 12 % 9 = 3 for Butter, and 99
        // / 72 = 1 for Twin Pack, at 90 + 140 + 75 = 305 cents.
        const int c = (number - 1) % categoryCount;
        const Category &category = all.at(c);
        const int itemCount = static_cast<int>(category.items.size());
        const int i = ((number - 1) / categoryCount) % itemCount;
        const int s = ((number - 1) / (categoryCount * itemCount)) % static_cast<int>(category.sizes.size());
        const QString id = posSeedId(shop.index, kPosProductKind, number);
        // Without the limit the promotion's id list would grow with count. With it the list holds
        // at most 28 ids (numbers 1, 9 and so on to 217), close to the 27 drinks of the demo
        // catalogue.
        if (c == 0 && number <= kPhnomPenhProductCount) firstCategory << id;
        const int cents = category.baseCents + s * category.stepCents + (i % 4) * 25;
        const int quantity = number % 19 == 0 ? 0 : 5 + (number * 37) % 120;
        // Item and size repeat after 216 products, so the running number is added to the name to
        // keep names distinct: "Butter Twin Pack 100". The SKU is padded to six digits instead of
        // four to leave room for large counts. No garments are made here, so barcodes above 5000
        // cannot meet those of variants in this store.
        documents.insertWithId(
            kProducts,
            {{"_id", str(id)},
             {"store_id", shop.storeId},
             {"name", str(QStringLiteral("%1 %2 %3").arg(QLatin1String(category.items.at(i)),
                                                         QLatin1String(category.sizes.at(s)))
                              .arg(number))},
             {"sku", str(QStringLiteral("%1-%2").arg(QLatin1String(category.code)).arg(number, 6, 10, QLatin1Char('0')))},
             {"barcode", str(posSeedBarcode(shop.index, number))},
             {"selling_price", money(cents)},
             {"cost_price", seededCostPrice(number, cents)},
             {"thumbnail_url", nullptr},
             {"has_variants", false},
             {"primary_category_id", str(categoryId(shop.index, c))},
             {"inventories", Json::array({{{"warehouse_id", str(warehouseId(shop.index))},
                                           {"variant_id", nullptr},
                                           {"quantity", quantity}}})},
             {"variants", Json::array()}});
    }
    return firstCategory;
}

// points_value is a hundredth of the points, so 1250 points are stored as worth 12.5.
void addCustomer(DocumentStore &documents, const Shop &shop, int number, const char *name, const char *phone,
                 const char *email, const char *tier, int points) {
    documents.insertWithId(kCustomers, {{"_id", str(posSeedId(shop.index, kPosCustomerKind, number))},
                                        {"store_id", shop.storeId},
                                        {"name", name},
                                        {"phone", phone},
                                        {"email", email},
                                        {"tier", tier},
                                        {"loyalty_points", points},
                                        {"points_value", points / 100.0}});
}

// The unit of value depends on type: 10.0 with "percentage" is ten percent, while 2.0 with "fixed"
// is an amount of money.
void addPromotion(DocumentStore &documents, const Shop &shop, int number, const char *name, const char *type,
                  double value, double minPurchase, const QStringList &productIds, bool active) {
    // Starting from an empty array rather than a null value means that a promotion without product
    // ids is stored with an empty list.
    Json ids = Json::array();
    for (const auto &id : productIds) ids.push_back(str(id));
    documents.insertWithId(kPromotions, {{"_id", str(posSeedId(shop.index, kPosPromotionKind, number))},
                                         {"store_id", shop.storeId},
                                         {"name", name},
                                         {"type", type},
                                         {"value", value},
                                         {"min_purchase", minPurchase},
                                         {"applicable_product_ids", std::move(ids)},
                                         {"active", active}});
}

} // namespace

// Store 1, kind 2, number 7 gives 66b1 02 000000000000000007 without the spaces. The widths are
// minimums, not limits: a store above 9 or a kind above 99 would make the id longer than 24
// digits.
QString posSeedId(int store, int kind, int number) {
    // "66b", the store, the kind and a running number: 24 hex digits like every other id.
    return QStringLiteral("66b%1%2%3")
        .arg(store)
        .arg(kind, 2, 10, QLatin1Char('0'))
        .arg(number, 18, 10, QLatin1Char('0'));
}

// Digits at even positions, counted from 0, weigh 1 and those at odd positions weigh 3; the check
// digit lifts the sum to the next multiple of ten. For 884100000001 the sum is 8 + 24 + 4 + 3 + 3
// = 42, so the digit is 8. The input must hold digits only; characters after the twelfth are
// ignored.
int ean13CheckDigit(const QString &twelveDigits) {
    int sum = 0;
    for (int i = 0; i < twelveDigits.size() && i < 12; ++i)
        sum += twelveDigits.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    // The outer remainder matters when the sum is already a multiple of ten: 10 - 0 would give the
    // two-digit 10, and it becomes 0.
    return (10 - sum % 10) % 10;
}

// Three fixed digits, one for the store and eight for the number make the twelve that the check
// digit needs, so store must stay below 10 and number below 100000000. Product 1 of store 1 gets
// 8841000000018.
QString posSeedBarcode(int store, int number) {
    const QString twelve = QStringLiteral("884%1%2").arg(store).arg(number, 8, 10, QLatin1Char('0'));
    return twelve + QString::number(ean13CheckDigit(twelve));
}

void seedPosDemoData(DocumentStore &documents, int phnomPenhProductCount) {
    const Shop phnomPenh{1, kStorePhnomPenhId, 8, 3, 6};
    const Shop siemReap{2, kStoreSiemReapId, 3, 1, 2};
    const Shop battambang{3, kStoreBattambangId, 3, 1, 2};

    addTerminal(documents, phnomPenh, 1, "Front Counter", "PP01-T1");
    addTerminal(documents, phnomPenh, 2, "Back Counter", "PP01-T2");
    addTerminal(documents, phnomPenh, 3, "Retired Counter", "PP01-R1", "inactive");
    addTerminal(documents, siemReap, 1, "Market Counter", "SR01-T1");
    addTerminal(documents, battambang, 1, "Corner Counter", "BB01-T1");

    // PP01's list of drinks is kept for its first promotion; the other two stores have no
    // promotion tied to products, so their lists are dropped. A count of zero or below selects the
    // demo catalogue.
    const QStringList drinks = phnomPenhProductCount > 0
                                   ? addGeneratedCatalogue(documents, phnomPenh, phnomPenhProductCount)
                                   : addCatalogue(documents, phnomPenh);
    addCatalogue(documents, siemReap);
    addCatalogue(documents, battambang);

    addCustomer(documents, phnomPenh, 1, "Srey Pov", "+85511222333", "sreypov@example.test", "gold", 1250);
    addCustomer(documents, phnomPenh, 2, "Vichea Sok", "+85517888999", "vichea@example.test", "silver", 300);
    addCustomer(documents, siemReap, 1, "Rithy Meas", "+85512777666", "rithy@example.test", "bronze", 80);
    addCustomer(documents, battambang, 1, "Chenda Ly", "+85596555444", "chenda@example.test", "silver", 420);

    // The second cashier is selling on the Back Counter: its lookups find their shift, an open
    // there by anyone else is refused.
    const QString opened = nowIso();
    // An open shift is marked by its status together with null closing_cash and closed_at. It
    // refers to terminal 2 by the id that addTerminal gave the Back Counter.
    documents.insertWithId(kShifts, {{"_id", str(posSeedId(phnomPenh.index, kPosShiftKind, 1))},
                                     {"store_id", phnomPenh.storeId},
                                     {"terminal_id", str(posSeedId(phnomPenh.index, kPosTerminalKind, 2))},
                                     {"cashier_id", kCashierId},
                                     {"opening_float", 20.0},
                                     {"closing_cash", nullptr},
                                     {"status", "open"},
                                     {"opened_at", str(opened)},
                                     {"closed_at", nullptr},
                                     {"notes", nullptr}});
    // Uses the shift's own opening time, so the terminal was last seen exactly when its shift
    // opened. The terminal must already have been inserted.
    documents.update(kTerminals, posSeedId(phnomPenh.index, kPosTerminalKind, 2), {{"last_seen_at", str(opened)}});

    addPromotion(documents, phnomPenh, 1, "Drinks 10% Off", "percentage", 10.0, 0.0, drinks, true);
    addPromotion(documents, phnomPenh, 2, "Spend 20, Save 2", "fixed", 2.0, 20.0, {}, true);
    addPromotion(documents, phnomPenh, 3, "New Year Bundle", "buy_x_get_y", 1.0, 0.0, {}, false);
    addPromotion(documents, siemReap, 1, "Market Day 5% Off", "percentage", 5.0, 10.0, {}, true);

    // Both histories need products to sell, so they follow the catalogues.
    seedPosSaleHistory(documents, QDateTime::currentDateTimeUtc());
    seedPhnomPenhCounterHistory(documents, QDateTime::currentDateTimeUtc());
    // Runs after every insert into the catalogue, because it goes over the stored products once: a
    // product added later would have no slug, status or picture.
    completeProductCatalogue(documents);
}

} // namespace standin::seed
