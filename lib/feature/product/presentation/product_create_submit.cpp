/*
 * Turns the wizard's JSON into a product payload and runs the save. onSubmitted takes one copy of
 * the state and passes it through a row of checks: a draft id, an analysis photo still to become
 * the cover, media not sent yet, uploads running, uploads failed. A check that stops the save
 * emits a state and returns. After the last one, buildPayload reads the JSON through the small key
 * readers, the result is adjusted as a JSON body and goes to the repository's createProduct. The
 * readers give none for a missing key, so a field the seller left alone stays unset in the
 * payload.
 */
#include "feature/product/presentation/product_create_bloc.h"

#include "core/errors/app_exception.h"
#include "feature/product/data/product_json.h"
#include "feature/product/data/product_json_readers.h"
#include "feature/product/data/product_payload_json.h"
#include "feature/product/data/variant_edit_model.h"
#include "feature/product/domain/product_repository.h"

#include <QDebug>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace product {

namespace pce = product_create_event;

namespace create_submit_detail {

const Json *valueAt(const Json &data, const char *key) { return wire::find(data, key); }

std::optional<QString> submitTextAt(const Json &data, const char *key) { return wire::optText(valueAt(data, key), key); }
std::optional<bool> submitFlagAt(const Json &data, const char *key) { return wire::optFlag(valueAt(data, key), key); }

std::optional<double> submitNumberAt(const Json &data, const char *key) {
    const Json *value = valueAt(data, key);
    return value ? toDoubleOrNull(*value) : std::nullopt;
}

// Trimmed; none when nothing is left.
std::optional<QString> trimmedTextAt(const Json &data, const char *key) {
    auto text = submitTextAt(data, key);
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// A missing key gives none, but an empty list gives an empty list, so the payload can tell the two
// apart. Entries textForm has no text for are left out, so the result can be shorter than the
// stored list.
std::optional<QStringList> textListAt(const Json &data, const char *key) {
    const Json *value = valueAt(data, key);
    if (!value) return std::nullopt;
    if (!value->is_array()) wire::wrongType(key, "a list", *value);
    QStringList texts;
    for (const auto &entry : *value)
        if (auto text = wire::textForm(entry)) texts << *text;
    return texts;
}

// The id of a chosen category or brand record ("_id", else "id"); none when nothing is chosen.
std::optional<QString> chosenId(const Json &data, const char *key) {
    const Json *chosen = valueAt(data, key);
    if (!chosen) return std::nullopt;
    if (!chosen->is_object()) wire::wrongType(key, "a record", *chosen);
    // An empty "_id" does not end the search: {"_id": "", "id": "c7"} gives "c7".
    for (const char *idKey : {"_id", "id"}) {
        const auto id = wire::optText(wire::find(*chosen, idKey), idKey);
        if (id && !id->isEmpty()) return id;
    }
    // A record without a usable id reads as nothing chosen, which lets buildPayload fall back to
    // the plain id key.
    return std::nullopt;
}

std::optional<ProductWizardDimensionsPayload> dimensionsOf(const Json &data) {
    ProductWizardDimensionsPayload dimensions{submitNumberAt(data, "length"), submitNumberAt(data, "width"), submitNumberAt(data, "height"),
                                              submitTextAt(data, "dimension_unit").value_or(QStringLiteral("cm"))};
    // One measure is enough: a length of 10 alone gives a payload in "cm" when no unit is set. A
    // unit without any measure gives none.
    if (!dimensions.length && !dimensions.width && !dimensions.height) return std::nullopt;
    return dimensions;
}

// Takes either a list or one comma-separated text. "shoes, , red " becomes "shoes" and "red",
// while " , " leaves an empty list rather than none.
std::optional<QStringList> keywordsOf(const Json &data) {
    const Json *value = valueAt(data, "seo_keywords");
    if (!value) return std::nullopt;
    QStringList pieces;
    if (value->is_array()) {
        // List entries are not split, so a keyword that holds a comma stays whole here.
        for (const auto &entry : *value)
            if (auto text = wire::textForm(entry)) pieces << *text;
    } else if (value->is_string() && !value->get_ref<const std::string &>().empty()) {
        pieces = json::qstr(value->get_ref<const std::string &>()).split(QLatin1Char(','));
    } else {
        // An empty text or a value of another type counts as no keywords; unlike textListAt, this
        // reader does not report a wrong type.
        return std::nullopt;
    }
    QStringList keywords;
    for (const auto &piece : pieces)
        if (const QString trimmed = piece.trimmed(); !trimmed.isEmpty()) keywords << trimmed;
    return keywords;
}

std::optional<ProductWizardSeoPayload> seoOf(const Json &data) {
    // Keeps a blank text as an empty one, unlike trimmedTextAt, so the payload can tell an emptied
    // field from a missing key.
    const auto trimmed = [&](const char *key) -> std::optional<QString> {
        auto text = submitTextAt(data, key);
        return text ? std::optional<QString>(text->trimmed()) : std::nullopt;
    };
    ProductWizardSeoPayload seo{trimmed("seo_title"), trimmed("seo_description"), keywordsOf(data)};
    const bool hasTitle = seo.title && !seo.title->isEmpty();
    const bool hasDescription = seo.description && !seo.description->isEmpty();
    const bool hasKeywords = seo.keywords && !seo.keywords->isEmpty();
    // One filled part keeps the whole block. An empty title beside the description "Warm" goes
    // along as an empty title; with all three parts empty or missing there is no block.
    if (!hasTitle && !hasDescription && !hasKeywords) return std::nullopt;
    return seo;
}

std::optional<QString> trimmedOrNone(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// An editing row of the variant editor ("_localId") as it is; a plain map read loosely.
std::optional<ProductWizardVariantPayload> variantRowOf(const Json &entry) {
    if (!entry.is_object()) return std::nullopt;
    if (entry.contains("_localId")) {
        // Rows of the editor go through VariantEditModel, so they are read by the editor's own
        // rules and not by the loose readers below.
        const auto row = VariantEditModel::fromLegacyMap(entry);
        // The payload is filled by position: the two empty braces stand for the members between
        // the attributes and the HS code. A change to the member order of the payload type must be
        // followed here.
        return ProductWizardVariantPayload{row.sku, row.barcode, row.price, row.stock, row.attributes, {}, {}, row.hsCode};
    }
    ProductWizardVariantPayload row;
    row.sku = submitTextAt(entry, "sku");
    row.barcode = trimmedOrNone(submitTextAt(entry, "barcode"));
    row.price = submitNumberAt(entry, "price");
    row.stock = submitNumberAt(entry, "stock");
    // Attributes that are no object are left unset; they do not make the row fail.
    if (const Json *attributes = valueAt(entry, "attributes"); attributes && attributes->is_object())
        row.attributes = JsonValue(*attributes);
    row.hsCode = trimmedOrNone(submitTextAt(entry, "hs_code"));
    return row;
}

// Absent for none or an empty list; entries `read` gives none for are dropped.
template <class Row>
std::optional<QList<Row>> rowsOf(const Json &data, const char *key, std::optional<Row> (*read)(const Json &)) {
    const Json *value = valueAt(data, key);
    if (!value) return std::nullopt;
    if (!value->is_array()) wire::wrongType(key, "a list", *value);
    if (value->empty()) return std::nullopt;
    QList<Row> rows;
    for (const auto &entry : *value)
        if (auto row = read(entry)) rows << std::move(*row);
    // A list that had entries but lost them all to `read` comes back empty, not as none.
    return rows;
}

// Entries that are no map are skipped; a map without a text "warehouse_id" fails.
std::optional<ProductWizardInitialStockPayload> initialStockRowOf(const Json &entry) {
    if (!entry.is_object()) return std::nullopt;
    return productWizardInitialStockPayloadFromJson(entry);
}

// Stored image addresses only; picked files reach the draft by upload, not in the body.
std::optional<JsonValue> imageUrlsOf(const Json &data) {
    const Json *value = valueAt(data, "images");
    if (!value || !value->is_array()) return std::nullopt;
    Json urls = Json::array();
    for (const auto &entry : *value) {
        if (!entry.is_string()) continue;
        const QString url = json::qstr(entry.get_ref<const std::string &>()).trimmed();
        if (!url.isEmpty()) urls.push_back(json::str(url));
    }
    // A list of picked files alone gives an empty list, not none, so onSubmitted has to test for
    // emptiness before it takes a cover from it.
    return JsonValue(std::move(urls));
}

// The keys only: the values may be anything the seller typed.
QString failureLogLine(const QString &draftId, const Json &body) {
    QStringList keys;
    for (const auto &[key, value] : body.items()) keys << json::qstr(key);
    // Sorted so that the line does not depend on the order in which the body was put together.
    std::sort(keys.begin(), keys.end());
    // Both texts go into one arg call, which fills the places in a single pass: a "%2" inside the
    // draft id would not be replaced.
    return QStringLiteral("[ProductCreateBloc] ProductCreate submit failed draftId=%1 keys=[%2]")
        .arg(draftId, keys.join(QStringLiteral(", ")));
}

// A path can be present with the value false, so the values decide and not the size of the map. An
// empty map gives false.
bool anyTrue(const QMap<QString, bool> &flags) {
    return std::any_of(flags.begin(), flags.end(), [](bool flag) { return flag; });
}

// Picked but not sent yet: no upload running, none failed, not complete.
bool notStarted(const ProductCreateState &state, const QString &path) {
    // Running and failed files answer false because onSubmitted has separate checks for them
    // further down. A path in neither map is taken as not running and not failed.
    if (state.mediaUploadingByPath.value(path, false) || state.mediaUploadFailedByPath.value(path, false)) return false;
    // A path without recorded progress counts as 0.0 and is therefore not started; 1.0 means it
    // has been sent.
    return state.mediaUploadProgressByPath.value(path, 0.0) < 1.0;
}

// Works on its own copy and leaves productData alone, so the seller's input survives a failed
// save. The progress is dropped because no create request is running any more.
ProductCreateState failed(ProductCreateState state, QString message) {
    state.status = ProductCreateStatus::failure;
    state.errorMessage = std::move(message);
    state.uploadProgress.reset();
    return state;
}

} // namespace create_submit_detail

using namespace create_submit_detail;

// Reads nothing but `data` and changes no state. A reader that throws on a value ends the whole
// build, which onSubmitted turns into a failure message.
ProductWizardPayload ProductCreateBloc::buildPayload(const Json &data) {
    ProductWizardPayload p;
    p.name = submitTextAt(data, "name");
    p.sku = submitTextAt(data, "sku");
    p.barcode = submitTextAt(data, "barcode");
    p.unitId = submitTextAt(data, "unit_id");
    p.description = submitTextAt(data, "description");
    p.shortDescription = submitTextAt(data, "short_description");
    // The chosen record wins over the plain id key; the key is read only when the record yields no
    // id. The brand below follows the same order.
    p.primaryCategoryId = chosenId(data, "selected_primary_category");
    if (!p.primaryCategoryId) p.primaryCategoryId = trimmedTextAt(data, "primary_category_id");
    p.brandId = chosenId(data, "selected_brand");
    if (!p.brandId) p.brandId = submitTextAt(data, "brand_id");
    p.sellingPrice = submitNumberAt(data, "selling_price");
    p.costPrice = submitNumberAt(data, "cost_price");
    p.basePrice = submitNumberAt(data, "base_price");
    p.compareAtPrice = submitNumberAt(data, "compare_at_price");
    p.coinEligible = submitFlagAt(data, "coin_eligible");
    p.coinDiscountRate = submitNumberAt(data, "coin_discount_rate");
    if (const Json *config = valueAt(data, "coin_config"); config && config->is_object())
        p.coinConfig = PayloadCoinConfig{productCoinConfigFromJson(*config)};
    p.isPhysical = submitFlagAt(data, "is_physical");
    p.isFragile = submitFlagAt(data, "is_fragile");
    p.requiresSignature = submitFlagAt(data, "requires_signature");
    p.allowBackorder = submitFlagAt(data, "allow_backorder");
    p.isBatchTracked = submitFlagAt(data, "is_batch_tracked");
    p.isSerialTracked = submitFlagAt(data, "is_serial_tracked");
    p.trackInventory = submitFlagAt(data, "track_inventory");
    // The test asks whether a value is present, not whether it is true, so an explicit false in
    // "track_inventory" stays false. With neither key set, tracking is on.
    if (!p.trackInventory) p.trackInventory = submitFlagAt(data, "trackStock").value_or(true);
    p.lowStockThreshold = submitNumberAt(data, "low_stock_threshold");
    p.weight = submitNumberAt(data, "weight");
    p.weightUnit = submitTextAt(data, "weight_unit");
    p.dimensions = dimensionsOf(data);
    p.hsCode = trimmedTextAt(data, "hs_code");
    p.restrictedRegions = textListAt(data, "restricted_regions");
    p.tags = textListAt(data, "tags");
    // The presence of "key_features" decides, even when its list is empty; "features" is not
    // merged into it.
    p.keyFeatures = valueAt(data, "key_features") ? textListAt(data, "key_features") : textListAt(data, "features");
    if (const Json *specifications = valueAt(data, "specifications"); specifications && specifications->is_object())
        p.specifications = JsonValue(*specifications);
    p.videoUrl = submitTextAt(data, "video_url");
    p.videoUploadId = submitTextAt(data, "video_upload_id");
    p.seo = seoOf(data);
    p.variants = rowsOf(data, "variants", &variantRowOf);
    p.initialStock = rowsOf(data, "initial_stock", &initialStockRowOf);
    p.images = imageUrlsOf(data);
    // Taken over as it stands, whatever its form; onSubmitted removes it again from the body it
    // sends.
    if (const Json *video = valueAt(data, "video")) p.video = JsonValue(*video);
    return p;
}

QCoro::Task<> ProductCreateBloc::onSubmitted() {
    // Held in the coroutine's frame so that the bloc outlives the wait for the server. It can
    // still be closed meanwhile, hence the isClosed checks after the wait.
    auto self = keepAlive();
    // The checks read the state as it is when the save is asked for.
    const ProductCreateState now = state();

    if (!now.draftId) {
        emit(with(state(), [](auto &s) {
            s.status = ProductCreateStatus::failure;
            s.errorMessage = QStringLiteral("No active draft found. Please navigate back and try again.");
        }));
        co_return;
    }

    // Only the analysis photo: it goes up as the cover first, and the save runs again after.
    const Json &data = now.data();
    const auto images = data.find("images");
    const bool hasImages = images != data.end() && images->is_array() && !images->empty();
    const auto photo = data.find("analysis_image_file");
    const auto analysisPhoto = photo != data.end() ? pickedFileFromJson(*photo) : std::nullopt;
    // Moving the photo into "images" makes hasImages true for the next run, so the repeated save
    // gets past this branch.
    if (!hasImages && analysisPhoto) {
        Json changed = data;
        changed["images"] = Json::array({toJson(*analysisPhoto)});
        changed.erase("analysis_image_file");
        changed.erase("analysis_image_path");
        changed["_auto_submit_after_cover_upload"] = true;
        // Emitted before the upload event is added, so that its handler starts from a state that
        // already lists the photo.
        emit(with(state(), [&](auto &s) { s.productData = std::move(changed); }));
        pce::MediaChunkedUploadRequested cover;
        cover.file = *analysisPhoto;
        cover.purpose = QStringLiteral("cover");
        cover.isCover = true;
        cover.sortOrder = 0;
        add(std::move(cover));
        // Shows loading, not failure, because the save goes on by itself here. The progress stays
        // unset, since the create request has not begun.
        emit(with(state(), [](auto &s) {
            s.status = ProductCreateStatus::loading;
            s.errorMessage.reset();
            s.uploadProgress.reset();
        }));
        co_return;
    }

    // Stored image URLs are not part of images(), so they never hold up the save: two URLs and one
    // unsent picked file wait for that one file.
    const auto pickedImages = now.images();
    const bool imagePending = std::any_of(pickedImages.begin(), pickedImages.end(),
                                          [&](const PickedFile &file) { return notStarted(now, file.path); });
    const auto videoFile = data.find("video_file");
    const auto video = videoFile != data.end() ? pickedFileFromJson(*videoFile) : std::nullopt;
    const bool videoPending = video && notStarted(now, video->path);
    // Comes before the running and failed checks, so files nobody has started yet are sent even
    // while others are still uploading.
    if (imagePending || videoPending) {
        enqueuePendingMediaUploads();
        if (videoPending) {
            pce::MediaChunkedUploadRequested upload;
            upload.file = *video;
            upload.purpose = QStringLiteral("video");
            add(std::move(upload));
        }
        // Ends in failure so the wizard does not stay in loading: this path sets no flag to repeat
        // the save, and the seller has to tap Save again.
        emit(failed(state(), QStringLiteral("Uploading media\u2026 please wait until uploads finish, then tap Save again.")));
        co_return;
    }
    // A file at 0.4 that is still running is passed over by notStarted and stops the save here.
    if (anyTrue(now.mediaUploadingByPath)) {
        emit(failed(state(), QStringLiteral("Uploads in progress. Please wait until all uploads finish.")));
        co_return;
    }
    // Failed files are not sent again by a save; each waits for its own retry. When some run and
    // others have failed, the message above comes first.
    if (anyTrue(now.mediaUploadFailedByPath)) {
        emit(failed(state(), QStringLiteral("Some uploads failed. Tap the retry icon on each failed item.")));
        co_return;
    }

    emit(with(state(), [](auto &s) {
        s.status = ProductCreateStatus::loading;
        s.uploadProgress = 0.0;
    }));
    // Nothing has suspended since the draft id was checked, so it is still set. Both values are
    // copies, because the state can be replaced during the wait below.
    const QString draftId = *state().draftId;
    const Json productData = state().data();
    std::optional<QString> logLine;
    std::exception_ptr failure;
    try {
        Json body = toJson(buildPayload(productData));
        // buildPayload sets no status, so the save adds it to the body itself.
        body["status"] = "active";
        logLine = failureLogLine(draftId, body);
        // The files are on the draft already; the body names the stored images the seller kept,
        // in list order, the first as the cover, so a removed one leaves the product.
        body.erase("video");
        body.erase("image");
        // With images [a, b] the body gets a as "image" and keeps both in the list. With an empty
        // list no "image" is set, and the empty list stays in the body.
        if (const auto kept = body.find("images"); kept != body.end() && kept->is_array() && !kept->empty()) {
            const Json cover = kept->front();  // a copy: adding the key may move the list
            body["image"] = cover;
        }
        // The edited body is read back into a payload because createProduct takes that type and
        // not JSON.
        auto creating = repository_->createProduct(draftId, productWizardPayloadFromJson(body));
        Product created = co_await std::move(creating);
        // The bloc may have been closed during the wait; nothing is emitted after that, even
        // though the product was created.
        if (isClosed()) co_return;
        emit(with(state(), [&](auto &s) {
            s.status = ProductCreateStatus::success;
            s.createdProduct = std::move(created);
            s.uploadProgress.reset();
        }));
        co_return;
    } catch (...) {
        // Carries the exception out of the handler, so that a payload that could not be built and
        // a failed request share the handling below.
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    // A payload that could not be built names no keys, so it writes no line.
    if (logLine) qWarning().noquote() << *logLine;
    emit(failed(state(), toUserMessage(failure)));
}

} // namespace product
