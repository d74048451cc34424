/*
 * Turns the bare products of the counter's seed into full catalogue entries and makes their
 * pictures. completeProductCatalogue first gives every stored product the same kind of fields,
 * then seedListings and seedGarmentOffers overwrite some of them on chosen products, so that order
 * has to stay. Products are chosen by their running number within a store through posSeedId, which
 * ties this code to the numbering in pos_seed.cpp. Pictures are computed from the product id
 * alone, so the same id gives the same path and the same bytes each time.
 */
#include "seed/product_seed.h"

#include "seed/pos_seed.h"
#include "store/document_store.h"
#include "store/ids.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QtEndian>

#include <cmath>
#include <string_view>

namespace standin::seed {

namespace product_seed_detail {

const QString kCatalogue = QStringLiteral("pos_products");
// Must stay a multiple of four: bitmap rows are padded to four bytes, and seededProductImage
// writes none because 8 * 3 = 24 needs no padding.
constexpr int kImageSide = 8;

// Each run of other characters becomes one hyphen, so at most one is left at either end for the
// last step to remove: "Iced Coffee 330 ml" gives iced-coffee-330-ml. A slug is not unique, since
// stores share product names.
QString slugOf(const QString &name) {
    static const QRegularExpression runs(QStringLiteral("[^a-z0-9]+"));
    return name.toLower().replace(runs, QStringLiteral("-")).remove(QRegularExpression(QStringLiteral("^-|-$")));
}

// Writes the lowest byte first whatever the machine's own byte order, as the bitmap header
// requires: 246 in four bytes is F6 00 00 00.
void putLe(QByteArray &out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xff));
}

// One seeded product's place in the catalogue's life: status, listing and offers. Numbers are
// the product's running number within its store; every store gets the same set.
struct Listing {
    int number;
    const char *status;
    const char *listing;   // ecommerce_status, or null
    double compareAtFactor; // compare-at price as a multiple of the selling price (0: none)
    double coinPrice;       // coin offer (0: none)
    const char *hsCode;
};

// Numbers have to exist in the smallest catalogue, where plain products end at 27, and must not
// meet 14 to 16, which seedListings treats separately.
constexpr Listing kListings[] = {
    {2, "active", "public", 1.25, 12.9, nullptr},
    {3, "active", "requested", 0, 0, "2101.11"},
    {4, "inactive", nullptr, 0, 0, nullptr},
    {5, "draft", "pending", 0, 0, nullptr},
    {6, "archived", nullptr, 0, 0, nullptr},
    {7, "pending_review", "requested", 0, 0, nullptr},
    {8, "active", "rejected", 0, 0, "2202.10"},
    {9, "rejected", nullptr, 0, 0, nullptr},
    {11, "discounted", "public", 1.5, 0, nullptr},
    {12, "active", "suspended", 0, 0, nullptr},
    {13, "active", "pending", 0, 40, nullptr},
    // Every nineteenth product has sold out (the counter's seed).
    {19, "out_of_stock", nullptr, 0, 0, nullptr},
};

// The counter sells a product that is active, sold out or discounted (Database::notOnSaleCondition).
constexpr int notOnSaleListings() {
    int count = 0;
    for (const Listing &listing : kListings) {
        // As a string_view the status is compared by its text; comparing the bare pointers with
        // literals would compare addresses.
        const std::string_view status = listing.status;
        if (status != "active" && status != "out_of_stock" && status != "discounted") ++count;
    }
    return count;
}
// Numbers 4, 5, 6, 7 and 9 make the five. Adding or changing an off-sale row stops the build until
// the constant in pos_seed.h follows, and kPhnomPenhOnSaleCount is derived from it.
static_assert(notOnSaleListings() == kNotOnSaleProductCount);

constexpr int kSplitStockNumber = 14;  // stock in both warehouses, a few units reserved in each
constexpr int kLowStockNumber = 15;    // both warehouses, nearly all reserved
constexpr int kVideoNumber = 16;

Json warehouseRow(const QString &productId, int row, const QString &warehouseId, const char *name, qint64 quantity,
                  qint64 reserved) {
    return {{"_id", str(productId + QStringLiteral("-stock-") + QString::number(row))},
            {"warehouse_id", str(warehouseId)},
            {"variant_id", nullptr},
            {"quantity", quantity},
            {"quantity_reserved", reserved},
            {"warehouse", {{"_id", str(warehouseId)}, {"name", name}}}};
}

// Splits a plain product's stock over the store's two warehouses (the total stays, so the
// counter sells the same), with `reserved` units held in the first and one in the second.
Json splitStock(const QString &productId, int store, qint64 total, qint64 reserved) {
    // The division rounds down and the first warehouse takes the rest, so no unit is lost: a total
    // of 43 becomes 29 and 14. The reservation is capped at the first warehouse's quantity, and
    // the second reserves a unit when it has stock.
    const qint64 second = total / 3;
    return Json::array({warehouseRow(productId, 1, posSeedId(store, kPosWarehouseKind, 1), "Main warehouse",
                                     total - second, std::min(reserved, total - second)),
                        warehouseRow(productId, 2, posSeedId(store, kPosWarehouseKind, 2), "Riverside store room",
                                     second, second > 0 ? 1 : 0)});
}

// Adds up the quantity of all rows without subtracting reservations; a row or product lacking the
// field counts as zero.
qint64 stockOf(const Json &product) {
    qint64 total = 0;
    for (const auto &row : product.value("inventories", Json::array())) total += row.value("quantity", qint64{0});
    return total;
}

Json coinOffer(double price) {
    return {{"cash_enabled", true}, {"coin_enabled", true},          {"cash_price", nullptr}, {"coin_price", price},
            {"earn_coins_on_cash", true}, {"earn_rate", 10.0}, {"earn_coins_on_coin", false}};
}

void seedListings(DocumentStore &documents) {
    for (int store = 1; store <= 3; ++store) {
        for (const Listing &listing : kListings) {
            const QString id = posSeedId(store, kPosProductKind, listing.number);
            const auto product = documents.get(kCatalogue, id);
            // A generated catalogue can be smaller than the highest number in the table, so
            // missing products are passed over.
            if (!product) continue;
            const double selling = product->value("selling_price", 0.0);
            Json changes = {{"status", listing.status}};
            // Products without a listing get no ecommerce fields in the change at all, rather than
            // null ones.
            if (listing.listing) {
                changes["ecommerce_status"] = listing.listing;
                changes["ecommerce_submission_at"] = str(nowIso());
            }
            if (listing.listing && QLatin1String(listing.listing) == QLatin1String("rejected")) {
                changes["ecommerce_rejected_at"] = str(nowIso());
                changes["ecommerce_rejection_reason"] = "The photos do not show the product clearly.";
            }
            // Rounds to whole cents: a price of 0.85 with factor 1.25 is 1.0625 and is stored as
            // 1.06.
            if (listing.compareAtFactor > 0) changes["compare_at_price"] = std::round(selling * listing.compareAtFactor * 100) / 100;
            if (listing.coinPrice > 0) {
                changes["coin_eligible"] = true;
                changes["coin_config"] = coinOffer(listing.coinPrice);
            }
            if (listing.hsCode) changes["hs_code"] = listing.hsCode;
            documents.update(kCatalogue, id, changes);
        }
        const QString split = posSeedId(store, kPosProductKind, kSplitStockNumber);
        if (const auto product = documents.get(kCatalogue, split))
            documents.update(kCatalogue, split, {{"inventories", splitStock(split, store, stockOf(*product), 3)}});
        const QString low = posSeedId(store, kPosProductKind, kLowStockNumber);
        if (const auto product = documents.get(kCatalogue, low)) {
            const qint64 total = stockOf(*product);
            // The reservation is the first warehouse's share less two, which leaves two units free
            // there. With a total of 80 the shares are 54 and 26, and 52 of the 54 are reserved.
            documents.update(kCatalogue, low, {{"inventories", splitStock(low, store, total, total - total / 3 - 2)}});
        }
        const QString video = posSeedId(store, kPosProductKind, kVideoNumber);
        if (documents.get(kCatalogue, video))
            documents.update(kCatalogue, video,
                             {{"video_url", str(QStringLiteral("images/videos/file/store/S%1/videos/demo_video.avi").arg(store))}});
    }
}

// The sellers' garments: a coin offer and a compare-at price, which a variant price range hides.
void seedGarmentOffers(DocumentStore &documents) {
    for (auto &product : documents.findBy(kCatalogue, QStringLiteral("has_variants"), true)) {
        const double price = product.value("selling_price", 0.0);
        documents.updateRead(kCatalogue, std::move(product),
                             {{"compare_at_price", price * 2}, {"coin_eligible", true}, {"coin_config", coinOffer(25)}});
        // Ends the loop at the first match, so one garment in the whole catalogue carries the
        // offers, not one per store.
        return;
    }
}

} // namespace product_seed_detail

using namespace product_seed_detail;

QString seededProductImagePath(const QString &productId) {
    return QStringLiteral("media/products/") + productId + QStringLiteral(".bmp");
}

QByteArray seededProductImage(const QString &productId) {
    // A 24-bit bitmap whose pixels come from the id's digest: distinct ids, distinct pictures.
    QByteArray pixels;
    // The counter numbers digests, not picture rows: each SHA-256 digest gives 32 bytes, so six of
    // them fill the 192 bytes of pixels. Hashing the counter along with the id makes every digest
    // different.
    for (int row = 0; pixels.size() < kImageSide * kImageSide * 3; ++row)
        pixels += QCryptographicHash::hash((productId + QString::number(row)).toUtf8(), QCryptographicHash::Sha256);
    pixels.truncate(kImageSide * kImageSide * 3);

    // The order and width of these fields are the bitmap format itself: a 14-byte file header,
    // then a 40-byte information header, which is why the pixels start at 54. The whole file is 54
    // + 192 = 246 bytes.
    QByteArray out("BM");
    putLe(out, 54 + pixels.size(), 4);
    putLe(out, 0, 4);
    putLe(out, 54, 4);
    putLe(out, 40, 4);
    putLe(out, kImageSide, 4);
    putLe(out, kImageSide, 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    putLe(out, 0, 4);
    putLe(out, pixels.size(), 4);
    putLe(out, 2835, 4);
    putLe(out, 2835, 4);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    return out + pixels;
}

void completeProductCatalogue(DocumentStore &documents) {
    // Counts products over all stores in the order they are read, so it is not the number inside
    // the product's id. It merely spreads the sales and ratings: 5 gives 185 sold and a rating of
    // 3.2 from 85 votes.
    int number = 0;
    for (auto &product : documents.all(kCatalogue)) {
        ++number;
        const QString id = textOf(product, "_id");
        const QString picture = seededProductImagePath(id);
        // A copy, as is variants below, so the edited rows take effect only through the update at
        // the end of the loop.
        Json rows = product.value("inventories", Json::array());
        int row = 0;
        for (auto &entry : rows) {
            entry["_id"] = str(id + QStringLiteral("-stock-") + QString::number(++row));
            entry["warehouse"] = {{"_id", entry.value("warehouse_id", Json(""))}, {"name", "Main warehouse"}};
        }
        // A product answer names a variant's attributes "options".
        Json variants = product.value("variants", Json::array());
        for (auto &variant : variants)
            if (!variant.contains("options")) variant["options"] = variant.value("attributes", Json::object());
        const QString slug = slugOf(textOf(product, "name"));
        // The product is moved into this call, so id, slug, rows and variants are all taken from
        // it beforehand. Ratings stay between 3.0 and 5.0.
        documents.updateRead(kCatalogue, std::move(product),
                             {{"slug", str(slug)},
                              {"status", "active"},
                              {"sold_count", (number * 37) % 240},
                              {"rating_avg", 3.0 + ((number * 13) % 21) / 10.0},
                              {"rating_count", (number * 17) % 90},
                              // Every fourth product has no thumbnail of its own, only its picture.
                              {"thumbnail_url", number % 4 == 0 ? Json() : Json(str(picture))},
                              {"image", str(picture)},
                              {"images", Json::array({{{"image_id", str(id + QStringLiteral("-image"))},
                                                       {"url", str(picture)},
                                                       {"sort_order", 0},
                                                       {"is_cover", true},
                                                       {"type", "image"}}})},
                              {"inventories", std::move(rows)},
                              {"variants", std::move(variants)}});
    }
    // Has to follow the loop, which sets every status to "active" and would undo the listings. The
    // split stock rows likewise replace the ones written there.
    seedListings(documents);
    seedGarmentOffers(documents);
}

} // namespace standin::seed
