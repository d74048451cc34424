#include "seed/product_seed.h"

#include "store/document_store.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QtEndian>

namespace standin::seed {

namespace product_seed_detail {

const QString kCatalogue = QStringLiteral("pos_products");
constexpr int kImageSide = 8;

QString slugOf(const QString &name) {
    static const QRegularExpression runs(QStringLiteral("[^a-z0-9]+"));
    return name.toLower().replace(runs, QStringLiteral("-")).remove(QRegularExpression(QStringLiteral("^-|-$")));
}

void putLe(QByteArray &out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xff));
}

} // namespace product_seed_detail

using namespace product_seed_detail;

QString seededProductImagePath(const QString &productId) {
    return QStringLiteral("media/products/") + productId + QStringLiteral(".bmp");
}

QByteArray seededProductImage(const QString &productId) {
    // A 24-bit bitmap whose pixels come from the id's digest: distinct ids, distinct pictures.
    QByteArray pixels;
    for (int row = 0; pixels.size() < kImageSide * kImageSide * 3; ++row)
        pixels += QCryptographicHash::hash((productId + QString::number(row)).toUtf8(), QCryptographicHash::Sha256);
    pixels.truncate(kImageSide * kImageSide * 3);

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
    int number = 0;
    for (const auto &product : documents.all(kCatalogue)) {
        ++number;
        const QString id = textOf(product, "_id");
        const QString picture = seededProductImagePath(id);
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
        documents.update(kCatalogue, id,
                         {{"slug", str(slugOf(textOf(product, "name")))},
                          {"status", "active"},
                          {"sold_count", (number * 37) % 240},
                          {"image", str(picture)},
                          {"images", Json::array({{{"image_id", str(id + QStringLiteral("-image"))},
                                                   {"url", str(picture)},
                                                   {"sort_order", 0},
                                                   {"is_cover", true},
                                                   {"type", "image"}}})},
                          {"inventories", std::move(rows)},
                          {"variants", std::move(variants)}});
    }
}

} // namespace standin::seed
