#include "feature/product/presentation/product_create_bloc.h"

#include "core/services/device_id_service.h"
#include "feature/product/data/product_model.h"
#include "feature/product/domain/product_repository.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace product {

namespace pce = product_create_event;

namespace create_draft_detail {

// The stored images in the order the gallery shows them: cover first, then by sort order
// (none counts as 0). Other media (a video) never become images.
Json draftImageUrls(const Product &draft) {
    Json urls = Json::array();
    if (draft.images.isEmpty()) {
        const QString url = draft.imageUrl();
        if (!url.isEmpty()) urls.push_back(json::str(url));
        return urls;
    }
    QList<ImageEmbed> media;
    for (const auto &entry : draft.images)
        if (entry.type == QLatin1String("image")) media << entry;
    std::stable_sort(media.begin(), media.end(), [](const ImageEmbed &a, const ImageEmbed &b) {
        const bool coverA = a.isCover.value_or(false);
        const bool coverB = b.isCover.value_or(false);
        if (coverA != coverB) return coverA;
        return a.sortOrder.value_or(0.0) < b.sortOrder.value_or(0.0);
    });
    for (const auto &entry : media)
        if (!entry.url.trimmed().isEmpty()) urls.push_back(json::str(entry.url));
    return urls;
}

// A stored variant keeps its id (as the row's local id too) and its options, so the save
// updates it instead of making a new one.
Json draftVariantRow(const ProductVariant &variant) {
    Json row = Json::object();
    if (!variant.id.isEmpty()) {
        row["_localId"] = json::str(variant.id);
        row["id"] = json::str(variant.id);
    }
    row["sku"] = json::str(variant.sku);
    row["price"] = variant.price;
    row["stock"] = variant.stockQuantity.value_or(0.0);
    const bool hasOptions = variant.options && variant.options->get().is_object();
    row["attributes"] = hasOptions ? variant.options->get() : Json::object();
    return row;
}

// Whether the draft may hold media: stored images or a video the wizard lists, variants the
// server made, or any of them in the draft as it was loaded.
bool draftMayHoldMedia(const Json &data) {
    const auto listed = [](const Json &object, const char *key) {
        const auto it = object.find(key);
        return it != object.end() && it->is_array() ? *it : Json::array();
    };
    const auto text = [](const Json &object, const char *key) {
        const auto it = object.find(key);
        return it != object.end() && it->is_string() && !it->get_ref<const std::string &>().empty();
    };
    for (const auto &image : listed(data, "images"))
        if (image.is_string()) return true;
    for (const auto &row : listed(data, "variants"))
        if (row.is_object() && text(row, "id")) return true;
    if (text(data, "video_url")) return true;
    const auto loaded = data.find("_draft_product");
    if (loaded == data.end() || !loaded->is_object()) return false;
    return !listed(*loaded, "images").empty() || !listed(*loaded, "variants").empty() || text(*loaded, "video_url");
}

} // namespace create_draft_detail

using namespace create_draft_detail;

Json ProductCreateBloc::draftToProductData(const Product &draft) {
    Json data = Json::object();
    if (!draft.name.isEmpty()) data["name"] = json::str(draft.name);
    if (!draft.sku.isEmpty()) data["sku"] = json::str(draft.sku);
    if (draft.sellingPrice > 0) data["selling_price"] = draft.sellingPrice;
    if (draft.barcode && !draft.barcode->isEmpty()) data["barcode"] = json::str(*draft.barcode);
    if (draft.hasVariants == true) data["hasVariants"] = true;
    if (draft.costPrice && *draft.costPrice > 0) data["cost_price"] = *draft.costPrice;
    if (draft.compareAtPrice && *draft.compareAtPrice > 0) data["compare_at_price"] = *draft.compareAtPrice;
    if (draft.description && !draft.description->isEmpty()) data["description"] = json::str(*draft.description);
    if (draft.brandId) data["brand_id"] = json::str(*draft.brandId);
    // The server may send the category as an embedded record or as its id alone.
    if (draft.primaryCategory) data["primary_category_id"] = json::str(draft.primaryCategory->id);
    else if (draft.primaryCategoryId && !draft.primaryCategoryId->isEmpty())
        data["primary_category_id"] = json::str(*draft.primaryCategoryId);
    data["trackStock"] = true;
    if (draft.unitId) data["unit_id"] = json::str(*draft.unitId);
    if (draft.videoUrl) {
        const QString url = draft.videoUrl->trimmed();
        if (!url.isEmpty()) data["video_url"] = json::str(url);
    }
    if (Json urls = draftImageUrls(draft); !urls.empty()) data["images"] = std::move(urls);
    if (draft.variants && !draft.variants->isEmpty()) {
        Json rows = Json::array();
        for (const auto &variant : *draft.variants) rows.push_back(draftVariantRow(variant));
        data["variants"] = std::move(rows);
    }
    return data;
}

QCoro::Task<> ProductCreateBloc::onCheckDrafts() {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.isCheckingDrafts = true;
        s.isDraftLoading = true;
    }));
    try {
        const auto devices = DeviceIdService::instance();
        if (!devices) throw DeviceIdError("The installation id is not ready yet");
        auto loading = repository_->getOrCreateDraft(devices->deviceId());
        const Product draft = co_await std::move(loading);
        if (isClosed()) co_return;
        // Edits made while the draft loaded win; the draft fills only what the wizard lacks.
        Json merged = draftToProductData(draft);
        for (const auto &[key, value] : state().data().items()) merged[key] = value;
        ProductModel model;
        static_cast<Product &>(model) = draft;
        merged["_draft_product"] = model.toJson();
        emit(with(state(), [&](auto &s) {
            s.productData = std::move(merged);
            s.draftId = draft.id;
            s.isCheckingDrafts = false;
            s.isDraftLoading = false;
        }));
        enqueuePendingMediaUploads();
        co_return;
    } catch (...) {
        // Quietly: the wizard stays usable without a draft, and the save names the missing one.
    }
    if (isClosed()) co_return;
    emit(with(state(), [](auto &s) {
        s.isCheckingDrafts = false;
        s.isDraftLoading = false;
    }));
}

QCoro::Task<> ProductCreateBloc::onDiscarded() {
    auto self = keepAlive();
    if (discarding()) co_return;
    emit(with(state(), [](auto &s) {
        s.discard = DraftDiscard::running;
        s.discardFailure.reset();
    }));
    // A completion or variant list already sent lands first; uploads still running stop before
    // their completion.
    auto completing = co_await completions_.lock();
    auto patching = co_await variantPatches_.lock();
    if (isClosed()) co_return;
    std::optional<QString> failure;
    if (state().draftId && draftMayHoldMedia(state().data())) {
        std::exception_ptr error;
        try {
            auto clearing = repository_->patchDraft(
                *state().draftId, JsonValue(Json{{"images", Json::array()}, {"video_url", ""}, {"variants", Json::array()}}));
            co_await std::move(clearing);
        } catch (...) {
            error = std::current_exception();
        }
        if (isClosed()) co_return;
        if (error) failure = toUserMessage(error);
    }
    emit(with(state(), [&](auto &s) {
        s.discard = failure ? DraftDiscard::failed : DraftDiscard::done;
        s.discardFailure = failure;
    }));
}

void ProductCreateBloc::enqueuePendingMediaUploads() {
    const auto files = state().images();
    // Positions count the local files only: uploaded URLs before them do not move them.
    for (int i = 0; i < files.size(); ++i) {
        const PickedFile &file = files.at(i);
        const ProductCreateState &now = state();
        if (now.mediaUploadingByPath.value(file.path, false)) continue;
        const bool failed = now.mediaUploadFailedByPath.value(file.path, false);
        const auto progress = now.mediaUploadProgressByPath.find(file.path);
        const bool done = progress != now.mediaUploadProgressByPath.end() && *progress >= 1.0;
        if (done && !failed) continue;
        pce::MediaChunkedUploadRequested request;
        request.file = file;
        request.purpose = i == 0 ? QStringLiteral("cover") : QStringLiteral("gallery");
        if (i == 0) request.isCover = true;
        request.sortOrder = i;
        add(std::move(request));
    }
}

} // namespace product
