#pragma once

#include <QByteArray>
#include <QString>

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

// Gives every seeded catalogue product what a product answer carries beyond the counter's needs:
// slug, status, sold count, rating, its own picture (a thumbnail for three in four), and ids and
// warehouses on its stock rows. In every store products 2 to 13 and 19 run through each status
// and listing state (8's listing rejected with a reason), some with compare-at prices and coin
// offers; 14 and 15 keep their stock in two warehouses with reservations, 16 has a video, and the
// first garment a coin offer beside its variant price range.
void completeProductCatalogue(DocumentStore &documents);

// The picture of a seeded product: a small bitmap that no other product shares, under
// "media/products/<product id>.bmp".
QByteArray seededProductImage(const QString &productId);
QString seededProductImagePath(const QString &productId);

} // namespace standin::seed
