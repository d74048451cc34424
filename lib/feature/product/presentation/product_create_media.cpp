#include "feature/product/presentation/product_create_bloc.h"

#include "core/errors/app_exception.h"
#include "feature/product/data/chunked_upload.h"
#include "feature/product/domain/product_repository.h"
#include "shared/media_picker.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace product {

namespace pce = product_create_event;

namespace create_media_detail {

// A failure as the media messages show it: an application failure's own message, any other
// failure's text, without its first "Exception: ".
QString uploadFailureText(const std::exception_ptr &failure) {
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &e) {
        text = e.message;
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("unknown failure");
    }
    const QString prefix = QStringLiteral("Exception: ");
    const qsizetype at = text.indexOf(prefix);
    if (at >= 0) text.remove(at, prefix.size());
    return text;
}

// Size and modification time of the file as it was read: a kept upload id goes on only with
// the same file, not just one of the same chunk count.
QString fileFingerprint(const QFileInfo &info) {
    return QStringLiteral("%1:%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

Json imageListOf(const Json &data) {
    const auto it = data.find("images");
    return it != data.end() && it->is_array() ? *it : Json::array();
}

bool isPickedPath(const Json &entry, const QString &path) {
    const auto file = pickedFileFromJson(entry);
    return file && file->path == path;
}

// Stored addresses the seller removed from the list: they stay on the draft until the save, and
// are never taken again as the address of a later upload.
constexpr const char *kRemovedImageUrls = "_removed_image_urls";

QSet<QString> removedImageUrls(const Json &data) {
    QSet<QString> removed;
    const auto it = data.find(kRemovedImageUrls);
    if (it != data.end() && it->is_array())
        for (const auto &entry : *it)
            if (entry.is_string()) removed.insert(json::qstr(entry.get<std::string>()));
    return removed;
}

void noteRemovedImageUrl(Json &data, const QString &url) {
    if (url.trimmed().isEmpty() || removedImageUrls(data).contains(url)) return;
    Json &removed = data[kRemovedImageUrls];
    if (!removed.is_array()) removed = Json::array();
    removed.push_back(json::str(url));
}

// `data` with the stored image in the place of its local file: the image of the draft that is
// the upload's own file, as the answer names it. An image removed while it uploaded takes no
// place: its address joins the removed ones. None when the draft holds no image of that file.
std::optional<Json> placeImageUrl(Json data, const CompletedUpload &done, const QString &path) {
    QString url;
    for (const auto &image : done.product.images) {
        if (image.url.trimmed().isEmpty()) continue;
        const bool sameId = done.fileId && image.imageId == done.fileId;
        const bool sameUrl = done.fileUrl && !done.fileUrl->isEmpty() && image.url == *done.fileUrl;
        if (!sameId && !sameUrl) continue;
        url = image.url;
        break;
    }
    if (url.isEmpty()) return std::nullopt;
    Json images = imageListOf(data);
    const auto local = std::find_if(images.begin(), images.end(), [&](const Json &e) { return isPickedPath(e, path); });
    if (local != images.end()) *local = json::str(url);
    else noteRemovedImageUrl(data, url);
    if (!images.empty()) data["images"] = std::move(images);
    const auto analysisPath = data.find("analysis_image_path");
    if (analysisPath != data.end() && analysisPath->is_string() && json::qstr(analysisPath->get<std::string>()) == path)
        data.erase("analysis_image_path");
    return data;
}

// `message` is the notice; `reason` is what the file's tile says under its retry.
void markUploadFailed(ProductCreateState &s, const QString &path, QString message, QString reason) {
    s.mediaUploadingByPath[path] = false;
    s.mediaUploadFailedByPath[path] = true;
    s.mediaUploadFailureByPath[path] = std::move(reason);
    s.mediaMessage = std::move(message);
}

} // namespace create_media_detail

using namespace create_media_detail;

QCoro::Task<> ProductCreateBloc::onImagePicked(pce::ImagePicked event) {
    auto self = keepAlive();
    const std::optional<PickedFile> file = co_await picker_->pickImage(event.source, kAnalysisPhotoQuality);
    if (isClosed() || !file) co_return;
    if (auto refused = validateImageFile(*file)) {
        emit(with(state(), [&](auto &s) { s.mediaMessage = *refused; }));
        co_return;
    }
    Json data = state().data();
    data["analysis_image_path"] = json::str(file->path);
    data["analysis_image_file"] = toJson(*file);
    data.erase("_ai_filled");
    emit(with(state(), [&](auto &s) {
        s.productData = std::move(data);
        s.isAnalyzing = true;
        s.isAnalysisApplied = false;
        s.mediaMessage.reset();
        s.analysisResult.reset();
        s.analysisError.reset();
        s.analysisMessage.reset();
        s.analysisProgress.reset();
    }));
    co_await runAnalysisStream(*file);
}

QCoro::Task<> ProductCreateBloc::onMediaImagesPicked(pce::MediaImagesPicked) {
    auto self = keepAlive();
    // The library's multi-pick whatever the source: the camera takes one photo at a time.
    const QList<PickedFile> picked = co_await picker_->pickMultiImage(kProductImageQuality, kMaxImages);
    if (isClosed() || picked.isEmpty()) co_return;
    QList<PickedFile> accepted;
    QStringList refusals;
    for (const PickedFile &file : picked) {
        if (auto refused = validateImageFile(file)) refusals << *refused;
        else accepted << file;
    }
    if (accepted.isEmpty()) {
        if (!refusals.isEmpty()) emit(with(state(), [&](auto &s) { s.mediaMessage = refusals.first(); }));
        co_return;
    }
    const Json existing = imageListOf(state().data());
    QSet<QString> listed;
    for (const auto &entry : existing)
        if (auto file = pickedFileFromJson(entry)) listed.insert(file->path);
    QList<PickedFile> added;
    for (const PickedFile &file : accepted)
        if (!listed.contains(file.path)) {
            listed.insert(file.path);
            added << file;
        }
    if (added.isEmpty()) {
        emit(with(state(), [&](auto &s) { s.mediaMessage = QStringLiteral("Image already added."); }));
        co_return;
    }
    Json images = existing;
    for (const PickedFile &file : added) images.push_back(toJson(file));
    if (images.size() > std::size_t(kMaxImages)) images.erase(images.begin() + kMaxImages, images.end());
    Json data = state().data();
    data["images"] = images;
    emit(with(state(), [&](auto &s) {
        s.productData = std::move(data);
        if (refusals.isEmpty()) s.mediaMessage.reset();
        else s.mediaMessage = refusals.first();
    }));
    if (!state().draftId) co_return;  // queued when the draft arrives or on save
    // The first image of the list is the one shown as the cover: it is sent as the cover, so the
    // draft's cover does not depend on which upload finishes first.
    for (int k = 0; k < added.size(); ++k) {
        const int position = int(existing.size()) + k;
        if (position >= kMaxImages) break;
        if (position == 0) add(pce::MediaChunkedUploadRequested{added.at(k), QStringLiteral("cover"), true, 0});
        else add(pce::MediaChunkedUploadRequested{added.at(k), QStringLiteral("gallery"), std::nullopt, position});
    }
}

QCoro::Task<> ProductCreateBloc::onImageRemoved(pce::ImageRemoved event) {
    auto self = keepAlive();
    Json images = imageListOf(state().data());
    if (event.index < 0 || std::size_t(event.index) >= images.size()) co_return;
    Json data = state().data();
    const auto analysisPath = data.find("analysis_image_path");
    const bool analysisPhoto =
        analysisPath != data.end() && analysisPath->is_string() &&
        isPickedPath(images[std::size_t(event.index)], json::qstr(analysisPath->get<std::string>()));
    // A stored image leaves the draft now (its address is remembered, never lent to a later
    // upload); a running upload goes on and leaves the draft when it completes.
    const Json &removed = images[std::size_t(event.index)];
    const bool wasStored = removed.is_string();
    if (wasStored) noteRemovedImageUrl(data, json::qstr(removed.get<std::string>()));
    images.erase(images.begin() + event.index);
    data["images"] = std::move(images);
    if (analysisPhoto) {
        data.erase("analysis_image_path");
        data.erase("_ai_filled");
    }
    emit(with(state(), [&](auto &s) {
        s.productData = std::move(data);
        if (!analysisPhoto) return;
        s.isAnalysisApplied = false;
        s.analysisResult.reset();
        s.analysisError.reset();
        s.analysisMessage.reset();
        s.analysisProgress.reset();
    }));
    if (wasStored) co_await sendKeptImagesToDraft();
}

QCoro::Task<> ProductCreateBloc::sendKeptImagesToDraft() {
    auto self = keepAlive();
    // With no completion in flight, the draft holds no stored image the list does not know.
    auto turn = co_await completions_.lock();
    if (isClosed() || !state().draftId) co_return;
    const QString draftId = *state().draftId;
    const Json listed = imageListOf(state().data());
    Json urls = Json::array();
    for (const auto &entry : listed)
        if (entry.is_string() && !entry.get_ref<const std::string &>().empty()) urls.push_back(entry);
    Json body{{"images", urls}};
    if (!urls.empty() && listed.front().is_string()) body["image"] = listed.front();
    std::exception_ptr failure;
    try {
        auto patching = repository_->patchDraft(draftId, JsonValue(std::move(body)));
        co_await std::move(patching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed() || !failure) co_return;
    // The list stays as the seller left it, and the save sends it again.
    const QString message = QStringLiteral("Could not remove the image from the draft: ") + uploadFailureText(failure);
    emit(with(state(), [&](auto &s) { s.mediaMessage = message; }));
}

QCoro::Task<> ProductCreateBloc::onMediaChunkedUploadRequested(pce::MediaChunkedUploadRequested event) {
    auto self = keepAlive();
    if (!state().draftId) co_return;
    const QString draftId = *state().draftId;
    const QString path = event.file.path;
    const QString name = event.file.name.isEmpty() ? QFileInfo(path).fileName() : event.file.name;
    emit(with(state(), [&](auto &s) {
        s.mediaUploadProgressByPath[path] = 0.0;
        s.mediaUploadingByPath[path] = true;
        s.mediaUploadFailedByPath[path] = false;
        s.mediaUploadFailureByPath.remove(path);
    }));

    // 2000 chunks of 1 MiB at most: a larger file would arrive cut short.
    if (QFileInfo(path).size() > kUploadChunkCap * kUploadChunkSize) {
        const QString reason = QStringLiteral("%1 is larger than %2MB").arg(name).arg(kUploadChunkCap);
        emit(with(state(), [&](auto &s) { markUploadFailed(s, path, QStringLiteral("Upload failed: ") + reason, reason); }));
        co_return;
    }
    // Read once; every chunk is a slice of this buffer.
    QByteArray bytes;
    QString fingerprint;
    bool readable = false;
    {
        QFile input(path);
        if (QFileInfo(path).isFile() && input.open(QIODevice::ReadOnly)) {
            fingerprint = fileFingerprint(QFileInfo(path));
            bytes = input.readAll();
            readable = input.error() == QFileDevice::NoError;
        }
    }
    if (!readable) {
        // Left uploading, the path would hold the save back for good.
        qWarning().noquote() << "[ProductCreateBloc] cannot read the file to upload:" << name;
        const QString reason = QStringLiteral("could not read ") + name;
        emit(with(state(), [&](auto &s) { markUploadFailed(s, path, QStringLiteral("Upload failed: ") + reason, reason); }));
        co_return;
    }
    const qint64 size = bytes.size();
    const int chunkCount = uploadChunkCount(size);

    QString uploadId;
    int start = 0;
    {
        const ProductCreateState &s = state();
        const QString kept = s.mediaUploadIdByPath.value(path).trimmed();
        if (!kept.isEmpty() && s.mediaUploadTotalChunksByPath.value(path, -1) == chunkCount &&
            s.mediaUploadFileByPath.value(path) == fingerprint) {
            uploadId = s.mediaUploadIdByPath.value(path);
            start = std::clamp(s.mediaUploadNextChunkByPath.value(path, 0), 0, chunkCount);
        }
    }

    std::exception_ptr failure;
    if (uploadId.isEmpty()) {
        try {
            // Made apart from its co_await: GCC 12 destroys temporaries of an awaited expression twice.
            auto starting = repository_->initDraftUpload(draftId, name, guessContentType(name), size, chunkCount,
                                                             event.purpose);
            uploadId = co_await std::move(starting);
        } catch (...) {
            failure = std::current_exception();
        }
        if (isClosed()) co_return;
        if (failure) {
            const QString reason = uploadFailureText(failure);
            emit(with(state(), [&](auto &s) { markUploadFailed(s, path, QStringLiteral("Upload init failed: ") + reason, reason); }));
            co_return;
        }
        emit(with(state(), [&](auto &s) {
            s.mediaUploadIdByPath[path] = uploadId;
            s.mediaUploadTotalChunksByPath[path] = chunkCount;
            s.mediaUploadNextChunkByPath[path] = 0;
            s.mediaUploadFileByPath[path] = fingerprint;
        }));
    }
    emit(with(state(), [&](auto &s) { s.mediaUploadProgresses[uploadId] = 0.0; }));

    for (int i = start; i < chunkCount; ++i) {
        try {
            auto sending = repository_->uploadDraftChunk(draftId, uploadId, i, uploadChunk(bytes, i));
            co_await std::move(sending);
        } catch (...) {
            failure = std::current_exception();
        }
        if (isClosed()) co_return;
        if (failure) {
            const QString reason = uploadFailureText(failure);
            const QString message = QStringLiteral("Upload failed at chunk %1/%2: ").arg(i + 1).arg(chunkCount) + reason;
            emit(with(state(), [&](auto &s) {
                s.mediaUploadProgresses.remove(uploadId);
                s.mediaUploadNextChunkByPath[path] = i;
                markUploadFailed(s, path, message, reason);
            }));
            co_return;
        }
        const double progress = double(i + 1) / chunkCount;
        emit(with(state(), [&](auto &s) {
            s.mediaUploadProgresses[uploadId] = progress;
            s.mediaUploadProgressByPath[path] = progress;
            s.mediaUploadNextChunkByPath[path] = i + 1;
        }));
    }
    bytes = QByteArray();

    QString completionFailure;
    bool removedWhileUploading = false;
    {
        // One completion at a time: its image is placed before the next completion is sent, so a
        // removal's update never misses an image stored meanwhile.
        auto turn = co_await completions_.lock();
        if (isClosed()) co_return;
        if (discarding()) {
            // The seller discarded the wizard: the file stays off the draft, its retry at hand.
            emit(with(state(), [&](auto &s) {
                s.mediaUploadProgresses.remove(uploadId);
                s.mediaUploadingByPath[path] = false;
                s.mediaUploadFailedByPath[path] = true;
                s.mediaUploadFailureByPath[path] = QStringLiteral("discarded");
            }));
            co_return;
        }
        CompletedUpload done;
        try {
            auto completing = repository_->completeDraftUpload(
                draftId, uploadId, event.purpose, UploadCompletion{event.isCover, event.sortOrder, kCompletionImageQuality});
            done = co_await std::move(completing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (isClosed()) co_return;
        std::optional<Json> data;
        if (failure) {
            completionFailure = uploadFailureText(failure);
        } else if (event.purpose == QLatin1String("video")) {
            const QString videoUrl = done.product.videoUrl.value_or(QString()).trimmed();
            if (videoUrl.isEmpty()) {
                completionFailure = QStringLiteral("Upload completed but no video URL returned");
            } else {
                data = state().data();
                (*data)["video_url"] = json::str(videoUrl);
                // The stored address names the upload, not the seller's file: the tile shows this.
                (*data)["video_file_name"] = json::str(name);
                data->erase("video_file");
            }
        } else {
            data = placeImageUrl(state().data(), done, path);
            if (!data) completionFailure = QStringLiteral("Upload completed but the draft holds no image of this file");
            else removedWhileUploading = removedImageUrls(*data).size() > removedImageUrls(state().data()).size();
        }
        if (data)
            emit(with(state(), [&](auto &s) {
                s.productData = std::move(*data);
                s.mediaUploadProgresses.remove(uploadId);
                s.mediaUploadProgressByPath[path] = 1.0;
                s.mediaUploadingByPath[path] = false;
                s.mediaUploadFailedByPath[path] = false;
                s.mediaUploadFailureByPath.remove(path);
                s.mediaUploadIdByPath.remove(path);
                s.mediaUploadNextChunkByPath.remove(path);
                s.mediaUploadTotalChunksByPath.remove(path);
                s.mediaUploadFileByPath.remove(path);
            }));
    }
    if (removedWhileUploading) {
        co_await sendKeptImagesToDraft();
        if (isClosed()) co_return;
    }
    if (!completionFailure.isEmpty()) {
        const QString message = QStringLiteral("Upload complete failed: ") + completionFailure;
        const QString reason = completionFailure;
        emit(with(state(), [&](auto &s) {
            s.mediaUploadProgresses.remove(uploadId);
            s.mediaUploadNextChunkByPath[path] = s.mediaUploadNextChunkByPath.value(path, 0);
            markUploadFailed(s, path, message, reason);
        }));
        co_return;
    }

    // A save that waits for the analysis photo's cover goes on with any finished upload.
    if (state().status != ProductCreateStatus::loading || state().uploadProgress) co_return;
    const auto autoSubmit = state().data().find("_auto_submit_after_cover_upload");
    if (autoSubmit != state().data().end() && autoSubmit->is_boolean() && autoSubmit->get<bool>()) {
        Json data = state().data();
        data.erase("_auto_submit_after_cover_upload");
        emit(with(state(), [&](auto &s) { s.productData = std::move(data); }));
        add(pce::Submitted{});
    } else {
        emit(with(state(), [&](auto &s) { s.status = ProductCreateStatus::initial; }));
    }
}

} // namespace product
