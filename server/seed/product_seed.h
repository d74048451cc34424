#pragma once

#include <QByteArray>
#include <QString>

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

// Gives every seeded catalogue product what a product answer carries beyond the counter's needs:
// slug, status, sold count, its own picture, and ids and warehouses on its stock rows.
void completeProductCatalogue(DocumentStore &documents);

// The picture of a seeded product: a small bitmap that no other product shares, under
// "media/products/<product id>.bmp".
QByteArray seededProductImage(const QString &productId);
QString seededProductImagePath(const QString &productId);

} // namespace standin::seed
