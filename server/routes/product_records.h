#pragma once

#include "routes/reply.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace standin {

class Backend;
struct FormPart;
struct Request;

// The counter's one product and stock store ("pos_products" with their "inventories" rows) as the
// product routes read, check and show it.
namespace product_records {

extern const QString kCatalogue;
// A page of products, listed or found by picture, holds at most this many.
constexpr int kMaxProductsPerPage = 100;

HttpError invalidField(const QString &message);
HttpError missingProduct(const QString &id);

// The store the session is bound to; 403 when none is selected.
QString storeOfSession(const Request &request);
// The product `id` of the caller's store; 404 for one of another store.
Json ownProduct(Backend &backend, const Request &request, const QString &id);
// Stores `changes` into product `id` and answers the stored product.
Json mergedProduct(Backend &backend, const QString &id, const Json &changes);

// Stored media paths ("media/...") become addresses on the host the caller reached us on.
Json absolute(const Json &value, const QString &base);
QString baseOf(const Request &request);
// An address of our own media as a client sends it back ("http://host/api/v1/media/...") is
// stored as its path, like the uploads store it; any other value is kept as sent.
Json relative(const Json &value, const QString &base);
// A product body with the media addresses of "image", "thumbnail_url", "video_url" and the
// entries of "images" stored as paths.
Json withRelativeMedia(Json body, const QString &base);
// The picture fields of a product with these `images`: exactly one cover (the first marked one,
// else the first image), "image" its address and "thumbnail_url" derived from it, both null
// without images.
Json coverFields(Json images);
// A stored product as an answer shows it: no device id, media as addresses.
Json presented(Json product, const Request &request);
// A product as its detail path answers it: presented, with its primary category and brand embedded
// and the name of the file its uploaded video came from ("video_file_name").
Json withEmbeds(Backend &backend, Json product, const Request &request);

// Where the stock rows a product write adds are kept: a warehouse of the product's store, never
// a nameless one. New stock without a named warehouse goes where the product's stock is, else to
// the store's default warehouse (else its first), as the counter sells from it.
class StockPlaces {
public:
    StockPlaces(Backend &backend, const QString &store, const Json &product);
    // A new row of `quantity` in warehouse `warehouseId`; 422 when it is no warehouse of the store.
    Json row(const QString &warehouseId, const Json &variantId, double quantity) const;
    // A new row in the product's own warehouse; 422 when the store has no warehouse at all.
    Json homeRow(const Json &variantId, double quantity) const;

private:
    QList<Json> warehouses_;
    std::optional<Json> home_;
};

// Whether the product's primary category or one of its categories is in `categories`.
bool inCategories(const Json &product, const QStringList &categories);
// The first multipart part named `name`; 422 when it is missing.
FormPart requirePart(const QList<FormPart> &parts, const char *name);

} // namespace product_records
} // namespace standin
