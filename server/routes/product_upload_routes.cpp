/*
 * Takes files for a product or one of its variants in three calls: init opens an upload and
 * answers its id, chunk stores one numbered piece, and complete turns the pieces into a stored
 * file and links it to the catalogue record. An owner key built from the path ties the calls
 * together, so an upload opened for one product or variant is looked up under that same key later.
 * The handlers check the product first, then the upload, then write. Records keep the file's
 * address as the upload store gives it, while answers carry an absolute one.
 */
#include "routes/product_upload_routes.h"

#include "backend.h"
#include "routes/multipart_body.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "routes/test_routes.h"
#include "store/upload_store.h"

#include <algorithm>

namespace standin {

namespace product_upload_detail {

using namespace product_records;

// Product "p1" gives "product:p1", and its variant "v2" gives "variant:p1:v2". Init, chunk and
// complete must build the same key, since the upload is looked up by it.
QString ownerOf(const QString &productId, const QString &variantId = {}) {
    return variantId.isEmpty() ? QStringLiteral("product:") + productId
                               : QStringLiteral("variant:%1:%2").arg(productId, variantId);
}

// A missing field, a string such as "3" and a fraction such as 3.0 are refused like a value below
// min, because the JSON number must be of integer type.
qint64 wholeField(const Json &body, const char *field, qint64 min) {
    const auto it = body.find(field);
    if (it == body.end() || !it->is_number_integer() || it->get<qint64>() < min)
        throw invalidField(QStringLiteral("%1 must be a whole number of at least %2").arg(QLatin1String(field)).arg(min));
    return it->get<qint64>();
}

// Product uploads must name a purpose; variant uploads pass withPurpose as false and store an
// empty one.
Reply beginUpload(Backend &backend, const Request &request, const QString &owner, bool withPurpose) {
    const Json body = request.jsonBody();
    const QString fileName = requireText(body, "filename");
    const QString contentType = requireText(body, "contentType");
    // A size of 0 passes here, but even then at least one chunk has to be announced.
    const qint64 totalSize = wholeField(body, "totalSize", 0);
    const qint64 totalChunks = wholeField(body, "totalChunks", 1);
    QString purpose;
    if (withPurpose) {
        purpose = requireText(body, "purpose");
        if (purpose != QLatin1String("cover") && purpose != QLatin1String("gallery") && purpose != QLatin1String("video"))
            throw invalidField(QStringLiteral("purpose must be cover, gallery or video"));
    }
    const Json upload = uploads::begin(backend, owner, fileName, contentType, totalSize, int(totalChunks), purpose);
    return envelope({{"uploadId", upload.at("_id")}});
}

// A failure armed through the test routes, after the checks of rights and ownership.
void failIfInjected(Backend &backend, int chunkIndex) {
    if (takeInjectedUploadFailure(backend, chunkIndex))
        throw HttpError(500, QStringLiteral("Injected upload failure"));
}

// The open upload named by the completion body; the armed completion failure fires after it is found.
QString uploadToComplete(Backend &backend, const Json &body, const QString &owner) {
    // The result of find is dropped: the call is there so that an unknown upload is refused before
    // anything is completed.
    const QString uploadId = requireText(body, "uploadId");
    uploads::find(backend, owner, uploadId);
    // Completion has no chunk index, so -1 stands for it.
    failIfInjected(backend, -1);
    return uploadId;
}

// The fields arrive as multipart text, not JSON, so the index is parsed by hand; toInt clears ok
// for empty text, "1.5" or a number too large for int.
Reply receiveChunk(Backend &backend, const Request &request, const QString &owner) {
    const auto parts = multipartParts(request);
    const QString uploadId = QString::fromUtf8(requirePart(parts, "uploadId").bytes);
    bool ok = false;
    const int index = QString::fromUtf8(requirePart(parts, "chunkIndex").bytes).toInt(&ok);
    if (!ok) throw invalidField(QStringLiteral("chunkIndex must be a whole number"));
    const FormPart chunk = requirePart(parts, "chunk");
    uploads::find(backend, owner, uploadId);
    // Runs before the write, so an injected failure leaves this chunk unstored.
    failIfInjected(backend, index);
    uploads::writeChunk(backend, owner, uploadId, index, chunk.bytes);
    return envelope({{"uploadId", str(uploadId)}, {"chunkIndex", index}, {"size", chunk.bytes.size()}});
}

// The product's picture fields with the stored file: the video's address, or one more image in
// its place by "sort_order" (uploads finish in any order); the image asked to be the cover
// becomes it, else the cover stays as it was.
Json attachToProduct(const Json &product, const uploads::StoredFile &file, const Json &body) {
    // The purpose comes from the completion body, not from the one given at init. The result holds
    // just the fields to change, for mergedProduct to apply; a video leaves the images untouched.
    const QString purpose = textOf(body, "purpose");
    if (purpose == QLatin1String("video")) return {{"video_url", file.at("url")}};
    Json images = product.value("images", Json::array());
    const bool cover = purpose == QLatin1String("cover") || boolOf(body, "is_cover");
    // Old flags are cleared before the new image is added, so that two images are not both marked
    // as cover.
    if (cover)
        for (auto &image : images) image["is_cover"] = false;
    const auto sortOrder = body.find("sort_order");
    // Without a numeric "sort_order" the image count is used: with three images numbered 0, 1 and
    // 2 the new one gets 3 and lands at the end.
    Json added = {{"image_id", file.at("_id")},
                  {"url", file.at("url")},
                  {"sort_order", sortOrder != body.end() && sortOrder->is_number() ? *sortOrder : Json(images.size())},
                  {"is_cover", cover},
                  {"type", "image"}};
    // Finds the first image with a strictly greater order, which relies on the list being sorted
    // already. With orders 0, 2 and 5, a new 2 goes after the existing 2 and before the 5. Images
    // without a numeric order are passed over, and if none is greater the new one goes last.
    const auto place = std::find_if(images.begin(), images.end(), [&added](const Json &image) {
        return image.is_object() && image.value("sort_order", Json()).is_number() &&
               image["sort_order"].get<double>() > added["sort_order"].get<double>();
    });
    images.insert(place, std::move(added));
    return coverFields(std::move(images));
}

} // namespace product_upload_detail

// The handlers keep a pointer to the backend, so it must outlive the router that holds them.
void addProductUploadRoutes(Router &router, Backend &backend) {
    using namespace product_upload_detail;
    auto *b = &backend;
    const Access products = Access::crud(QStringLiteral("product"));

    router.add(QStringLiteral("POST"), QStringLiteral("products/:id/uploads/init"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        // Called for its check alone; the product it returns is not needed until completion.
        ownProduct(*b, request, id);
        return beginUpload(*b, request, ownerOf(id), true);
    });
    router.add(QStringLiteral("POST"), QStringLiteral("products/:id/uploads/chunk"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        ownProduct(*b, request, id);
        return receiveChunk(*b, request, ownerOf(id));
    });
    router.add(QStringLiteral("POST"), QStringLiteral("products/:id/uploads/complete"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        const Json product = ownProduct(*b, request, id);
        const Json body = request.jsonBody();
        // The file must be completed first, because the image entry is built from its "_id" and
        // "url".
        const auto file =
            uploads::complete(*b, ownerOf(id), uploadToComplete(*b, body, ownerOf(id)), uploads::uploaderOf(request));
        const Json stored = mergedProduct(*b, id, attachToProduct(product, file, body));
        // The status after the merge decides whether the answer names the record "draft" or
        // "product".
        const char *key = textOf(stored, "status") == QLatin1String("draft") ? "draft" : "product";
        // The address is made absolute on a copy, so the host of this request does not end up in
        // the stored record.
        Json shown = file;
        shown["url"] = absolute(file.at("url"), baseOf(request));
        return envelope({{key, presented(stored, request)}, {"file", shown}}, QStringLiteral("Upload complete"));
    });

    // Checks the product, then that the variant is in its list, and returns the owner key. The
    // variant handlers get their access check through this call, so it has to come before any
    // upload work.
    const auto variantOf = [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        const QString variantId = request.params.value(QStringLiteral("variant"));
        const Json product = ownProduct(*b, request, id);
        for (const auto &variant : product.value("variants", Json::array()))
            if (textOf(variant, "_id") == variantId) return ownerOf(id, variantId);
        throw HttpError(404, QStringLiteral("No variant with id %1").arg(variantId), QStringLiteral("not_found"));
    };
    router.add(QStringLiteral("POST"), QStringLiteral("products/:id/variants/:variant/uploads/init"), products,
               [b, variantOf](const Request &request) { return beginUpload(*b, request, variantOf(request), false); });
    router.add(QStringLiteral("POST"), QStringLiteral("products/:id/variants/:variant/uploads/chunk"), products,
               [b, variantOf](const Request &request) { return receiveChunk(*b, request, variantOf(request)); });
    router.add(QStringLiteral("POST"), QStringLiteral("products/:id/variants/:variant/uploads/complete"), products,
               [b, variantOf](const Request &request) {
                   const QString owner = variantOf(request);
                   const QString id = request.params.value(QStringLiteral("id"));
                   const QString variantId = request.params.value(QStringLiteral("variant"));
                   const auto file = uploads::complete(*b, owner, uploadToComplete(*b, request.jsonBody(), owner),
                                                       uploads::uploaderOf(request));
                   // Read again here because variantOf returns just the key, not the product it
                   // loaded.
                   Json product = *b->documents().get(kCatalogue, id);
                   Json variants = product.value("variants", Json::array());
                   for (auto &variant : variants) {
                       if (textOf(variant, "_id") != variantId) continue;
                       // The newest upload replaces the variant's main image, while "image_ids"
                       // grows and keeps the earlier ones.
                       variant["image"] = file.at("url");
                       Json ids = variant.value("image_ids", Json::array());
                       ids.push_back(file.at("_id"));
                       variant["image_ids"] = std::move(ids);
                   }
                   Json images = product.value("images", Json::array());
                   // The picture also joins the product's own images, tied back by "variant_ids".
                   // It goes last, numbered by the count before it is added (4 for four images),
                   // and never becomes the cover; a "sort_order" in the body is not read here.
                   images.push_back({{"image_id", file.at("_id")},
                                     {"url", file.at("url")},
                                     {"sort_order", images.size()},
                                     {"is_cover", false},
                                     {"variant_ids", Json::array({str(variantId)})},
                                     {"type", "image"}});
                   // Both lists go into one merge, so the id in the variant and the matching image
                   // entry are written together.
                   mergedProduct(*b, id, {{"variants", std::move(variants)}, {"images", std::move(images)}});
                   Json shown = file;
                   shown["url"] = absolute(file.at("url"), baseOf(request));
                   return envelope({{"file", shown}}, QStringLiteral("Upload complete"));
               });
}

} // namespace standin
