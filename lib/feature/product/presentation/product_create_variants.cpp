/*
 * Uploads the photo of one variant row and ties it to the variant on the server. A new row has no
 * server id yet, so the whole variant list is first patched onto the draft and the ids from the
 * answer are written into the rows. The file then goes up in chunks, is completed, and its file id
 * becomes the row's "image". Two locks order this work: variantPatches_ for the list patch and
 * completions_ for the completion. Because the rows can change during each wait, they are read
 * again from the state and found by local id.
 */
#include "feature/product/presentation/product_create_bloc.h"

#include "feature/product/data/chunked_upload.h"
#include "feature/product/data/product_model.h"
#include "feature/product/domain/product_repository.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace product {

namespace pce = product_create_event;

namespace create_variants_detail {

std::optional<QString> variantsTextAt(const Json &row, const char *key) {
    const auto it = row.find(key);
    return it == row.end() ? std::nullopt : json::scalarText(*it);
}

// The row's local id as the editor reads it: "_localId", else its server id.
QString localIdOf(const Json &row) {
    if (!row.is_object()) return {};
    for (const char *key : {"_localId", "id", "_id"})
        if (auto text = variantsTextAt(row, key)) return *text;
    // Rows without any id share this empty text, so it cannot tell one of them from another.
    return {};
}

std::optional<QString> variantIdOf(const Json &row) {
    if (!row.is_object()) return std::nullopt;
    auto id = variantsTextAt(row, "id");
    if (!id) id = variantsTextAt(row, "_id");
    // A blank id counts as none, and variantsBody then sends the row without one. The trim serves
    // the test alone: the id is returned as stored.
    if (!id || id->trimmed().isEmpty()) return std::nullopt;
    return id;
}

// A number, or a text that reads as one; anything else is none.
std::optional<double> numberAt(const Json &row, const char *key) {
    const auto it = row.find(key);
    if (it == row.end()) return std::nullopt;
    if (it->is_number()) return it->get<double>();
    if (!it->is_string()) return std::nullopt;
    bool ok = false;
    // The text has to be a number as a whole, with a point for decimals: " 12.5 " gives 12.5,
    // while "12 kg" and "12,5" give none.
    const double value = json::qstr(it->get<std::string>()).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> priceOf(const Json &row) { return row.is_object() ? numberAt(row, "price") : std::nullopt; }

std::optional<double> stockOf(const Json &row) {
    if (!row.is_object()) return std::nullopt;
    // "stockQuantity" is read when "stock" is missing or does not read as a number; a stock of 0
    // is a value and is kept.
    if (auto stock = numberAt(row, "stock")) return stock;
    return numberAt(row, "stockQuantity");
}

Json attributesOf(const Json &row) {
    if (!row.is_object()) return Json::object();
    // The first key that holds an object wins, even an empty one; the two are not merged.
    for (const char *key : {"attributes", "options"})
        if (const auto it = row.find(key); it != row.end() && it->is_object()) return *it;
    return Json::object();
}

// Gives a copy: changes to it reach the wizard only when the caller puts it back under "variants"
// and emits.
Json rowsOf(const Json &data) {
    const auto it = data.find("variants");
    return it != data.end() && it->is_array() ? *it : Json::array();
}

int rowIndexOf(const Json &rows, const QString &localId) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (localIdOf(rows[i]) == localId) return int(i);
    return -1;
}

// A value as trimmed text; none for null.
std::optional<QString> trimmedText(const Json &value) {
    if (value.is_null()) return std::nullopt;
    const auto text = json::scalarText(value);
    // A value without a scalar text, such as a list, is compared by its JSON dump.
    return (text ? *text : json::qstr(value.dump())).trimmed();
}

// Same number of entries, and every attribute of the row under its trimmed name with the same
// trimmed value. Names compare with case.
bool attrsMatch(const std::optional<JsonValue> &options, const Json &attributes) {
    // Missing options count as an empty object, so they match a row without attributes.
    const Json stored = options && options->get().is_object() ? options->get() : Json::object();
    // Rules out a stored variant with additional names, which the loop would not notice: a row
    // with Size M does not match Size M, Color Red.
    if (stored.size() != attributes.size()) return false;
    for (const auto &[name, value] : attributes.items()) {
        const auto it = stored.find(json::str(json::qstr(name).trimmed()));
        if (it == stored.end() || trimmedText(*it) != trimmedText(value)) return false;
    }
    return true;
}

// Returns the first variant that fits. A price or stock the row does not have is not compared, and
// a variant without a stock counts as 0. Numbers must be equal exactly.
std::optional<QString> matchingVariantId(const QList<ProductVariant> &variants, const Json &row) {
    const Json attributes = attributesOf(row);
    const auto price = priceOf(row);
    const auto stock = stockOf(row);
    for (const auto &variant : variants) {
        if (!attrsMatch(variant.options, attributes)) continue;
        if (price && variant.price != *price) continue;
        if (stock && variant.stockQuantity.value_or(0.0) != *stock) continue;
        return variant.id;
    }
    return std::nullopt;
}

std::optional<QString> nonBlank(std::optional<QString> id) {
    if (!id || id->trimmed().isEmpty()) return std::nullopt;
    return id;
}

// The variant list the draft gets: every row in row order.
Json variantsBody(const Json &rows) {
    Json list = Json::array();
    // Every row yields an entry, even one that is no object, which goes out with price 0, stock 0
    // and no attributes. The answer is matched by position, so skipping a row would shift the ids
    // of those after it.
    for (const auto &row : rows) {
        Json sent = Json::object();
        if (auto id = variantIdOf(row)) sent["id"] = json::str(*id);
        sent["price"] = priceOf(row).value_or(0.0);
        sent["stock"] = stockOf(row).value_or(0.0);
        sent["attributes"] = attributesOf(row);
        list.push_back(std::move(sent));
    }
    return Json{{"variants", std::move(list)}};
}

// The rows as they are now, with the ids the draft gave the rows that were sent. A row is found
// again by the local id it had when sent, so rows moved in the meantime get their own id.
Json withAnsweredIds(Json rows, const QStringList &sentLocalIds, const QList<ProductVariant> &answered) {
    const auto rowOf = [&rows](int position, const QString &localId) -> Json * {
        if (position < int(rows.size()) && localIdOf(rows[position]) == localId) return &rows[position];
        // Searching for an empty id would hit the first row without one, which need not be the row
        // that was sent.
        if (localId.isEmpty()) return nullptr;
        const int found = rowIndexOf(rows, localId);
        return found >= 0 ? &rows[found] : nullptr;
    };
    // Pairs sent rows and answered variants by position and stops at the shorter list. If a and b
    // were sent, v1 and v2 came back and the rows are now b, a, then a still gets v1 and b gets
    // v2.
    for (int i = 0; i < int(sentLocalIds.size()) && i < int(answered.size()); ++i) {
        Json *row = rowOf(i, sentLocalIds.at(i));
        // A row that already has an id keeps it, and a blank answered id is not written.
        if (!row || !row->is_object() || variantIdOf(*row) || answered.at(i).id.trimmed().isEmpty()) continue;
        (*row)["id"] = json::str(answered.at(i).id);
    }
    return rows;
}

QByteArray readPhoto(const QString &path) {
    QFile file(path);
    // Thrown inside the caller's try block, so an unreadable file ends as a failed upload of that
    // row.
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Cannot read the image file");
    return file.readAll();
}

} // namespace create_variants_detail

using namespace create_variants_detail;

// The event is taken by value, so the coroutine has its own copy for the time after the first
// wait.
QCoro::Task<> ProductCreateBloc::onVariantImageUploadRequested(pce::VariantImageUploadRequested event) {
    auto self = keepAlive();
    const auto draft = state().draftId;
    if (!draft || draft->isEmpty()) co_return;
    const QString draftId = *draft;
    const QString localId = event.localId;

    // Checked before anything is sent. The refusal marks this row as failed and shows the reason;
    // its uploading flag is not touched.
    if (const auto refused = validateImageFile(event.imageFile)) {
        emit(with(state(), [&](auto &s) {
            s.variantUploadFailedByLocalId.insert(localId, true);
            s.mediaMessage = *refused;
        }));
        co_return;
    }
    // Also clears the failed flag of an earlier try, so a retry starts clean at 0.
    emit(with(state(), [&](auto &s) {
        s.variantUploadingByLocalId.insert(localId, true);
        s.variantUploadProgressByLocalId.insert(localId, 0.0);
        s.variantUploadFailedByLocalId.insert(localId, false);
    }));

    std::exception_ptr failure;
    try {
        // Declared outside the block below, so the id survives while the lock is released before
        // the slow sending of the chunks.
        QString variantId;
        {
            // One variant list PATCH at a time, each sent with the ids the earlier ones gave: two
            // photos of new rows then make each variant once.
            auto turn = co_await variantPatches_.lock();
            if (isClosed()) co_return;
            // Read after the lock is held, so the rows include the ids an earlier patch wrote.
            // Read before it, a new row could be sent without its id a second time.
            const Json rows = rowsOf(state().data());
            const int position = rowIndexOf(rows, localId);
            // The row may have been removed while this upload waited for its turn.
            if (position < 0) throw std::runtime_error("Variant not found locally");
            QStringList sentLocalIds;
            for (const auto &row : rows) sentLocalIds << localIdOf(row);
            const Json row = rows[position];

            // Tasks are made apart from their co_await: GCC 12 destroys temporaries of an awaited
            // expression twice.
            auto patching = repository_->patchDraft(draftId, variantsBody(rows));
            const Product patched = co_await std::move(patching);
            if (isClosed()) co_return;
            const QList<ProductVariant> answered = patched.variants.value_or(QList<ProductVariant>());
            std::optional<QString> resolved;
            // The body had one entry per row, so the row's position also finds its variant in the
            // answer.
            if (position < answered.size()) resolved = nonBlank(answered.at(position).id);
            if (!resolved) {
                // The answer was too short or had a blank id at that place, so the draft is read
                // once more.
                auto reading = repository_->getProductById(ProductDetailQuery{draftId, std::nullopt});
                const Product stored = co_await std::move(reading);
                if (isClosed()) co_return;
                const QList<ProductVariant> variants = stored.variants.value_or(QList<ProductVariant>());
                // Position comes first here too. Matching by attributes, price and stock is tried
                // when the stored list is too short: position 2 in a list of two variants.
                resolved = nonBlank(position < variants.size() ? std::optional<QString>(variants.at(position).id)
                                                               : matchingVariantId(variants, row));
            }
            if (!resolved) throw std::runtime_error("Unable to resolve variant ID from backend");
            variantId = *resolved;

            // Starts from the rows in the state now, not from those that were sent, so edits made
            // during the patch are kept.
            Json current = withAnsweredIds(rowsOf(state().data()), sentLocalIds, answered);
            // Needed beside withAnsweredIds, because an id found by the second read is not in the
            // answered list. Emitting it before the lock is released lets the next patch send it.
            if (const int now = rowIndexOf(current, localId); now >= 0 && current[now].is_object())
                current[now]["id"] = json::str(variantId);
            Json data = state().data();
            data["variants"] = std::move(current);
            emit(with(state(), [&](auto &s) { s.productData = std::move(data); }));
        }

        const QByteArray bytes = readPhoto(event.imageFile.path);
        const int chunks = uploadChunkCount(bytes.size());
        const QString name = event.imageFile.name.isEmpty() ? QFileInfo(event.imageFile.path).fileName()
                                                            : event.imageFile.name;
        auto starting = repository_->initVariantUpload(draftId, variantId, name, guessContentType(name), bytes.size(), chunks);
        const QString uploadId = co_await std::move(starting);
        if (isClosed()) co_return;
        // Chunks go one after another, each waiting for the one before. With four chunks the
        // progress runs 0.25, 0.5, 0.75, 1.0; at 1.0 the row still counts as uploading until the
        // completion is through.
        for (int i = 0; i < chunks; ++i) {
            auto sending = repository_->uploadVariantChunk(draftId, variantId, uploadId, i, uploadChunk(bytes, i));
            co_await std::move(sending);
            if (isClosed()) co_return;
            const double progress = double(i + 1) / chunks;
            emit(with(state(), [&](auto &s) { s.variantUploadProgressByLocalId.insert(localId, progress); }));
        }
        QString fileId;
        {
            // Beside the product's completions: a Discard waits for it or stops it.
            auto turn = co_await completions_.lock();
            if (isClosed()) co_return;
            // Asked once the lock is held, because a Discard may have begun during the wait. The
            // throw leads to the failure path, and the upload is not completed.
            if (discarding()) throw std::runtime_error("discarded");
            auto completing = repository_->completeVariantUpload(draftId, variantId, uploadId);
            fileId = co_await std::move(completing);
            if (isClosed()) co_return;
        }

        Json data = state().data();
        Json rows = rowsOf(data);
        // The row is looked up again after the uploads. If it is gone, the data stays as it is,
        // and the flags below still close the upload.
        if (const int at = rowIndexOf(rows, localId); at >= 0 && rows[at].is_object()) {
            rows[at]["image"] = json::str(fileId);
            data["variants"] = std::move(rows);
        }
        emit(with(state(), [&](auto &s) {
            s.productData = std::move(data);
            s.variantUploadingByLocalId.insert(localId, false);
            s.variantUploadProgressByLocalId.insert(localId, 1.0);
            s.variantUploadFailedByLocalId.insert(localId, false);
            s.mediaMessage.reset();
        }));
    } catch (...) {
        failure = std::current_exception();
    }
    // Handles failures from each stage above in one place. An id the row received earlier stays in
    // the state, so a retry sends it along.
    if (failure) {
        if (isClosed()) co_return;
        const QString message = QStringLiteral("Variant image upload failed: ") + toUserMessage(failure);
        emit(with(state(), [&](auto &s) {
            s.variantUploadingByLocalId.insert(localId, false);
            s.variantUploadFailedByLocalId.insert(localId, true);
            s.mediaMessage = message;
        }));
        co_return;
    }

    // The wizard's copy of the draft shows the stored photo; the photo is recorded either way.
    std::optional<Product> refreshed;
    try {
        auto refreshing = repository_->getProductById(ProductDetailQuery{draftId, std::nullopt});
        refreshed = co_await std::move(refreshing);
    } catch (...) {
        // A failed refresh is dropped without a message: the upload is complete and the row
        // already has its file id.
        refreshed.reset();
    }
    if (isClosed() || !refreshed) co_return;
    ProductModel model;
    // Copies the product's fields into the base part of the model, which brings the toJson needed
    // below.
    static_cast<Product &>(model) = *refreshed;
    // Read after the wait, so that edits made during the refresh are not overwritten.
    Json data = state().data();
    data["_draft_product"] = model.toJson();
    emit(with(state(), [&](auto &s) { s.productData = std::move(data); }));
}

} // namespace product
