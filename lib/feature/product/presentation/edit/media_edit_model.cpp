/*
 * Runs the media part of a product edit: it picks images and a video, uploads them in chunks while
 * editing goes on, and mirrors the state into the wizard's edit data. The model is a thin front
 * over one shared Core, which its coroutines hold while they run. Picked images join the list,
 * then a queue, then one of the upload slots; a finished upload replaces its list entry with the
 * stored image. The video has a single slot, and a generation number tells a current upload from a
 * superseded one. State goes out through announce(), and the constructor reads the same keys back
 * to resume an edit.
 */
#include "feature/product/presentation/edit/media_edit_model.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/platform/video_player.h"
#include "core/state/detached.h"
#include "core/utils/money_formatter.h"
#include "feature/product/data/chunked_upload.h"
#include "feature/product/domain/product_repository.h"
#include "feature/product/presentation/detail/product_detail_format.h"
#include "feature/product/presentation/edit/media_edit_internal.h"
#include "shared/media_picker.h"

#include <QDebug>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <functional>
#include <stdexcept>

namespace product {

namespace media_edit_model_detail {

constexpr int kImageChunkCap = 2000;
constexpr int kVideoChunkCap = 5000;
// Later positions are sent as this value, so the sort order in a completion stays within it.
constexpr int kMaxSortOrder = 99'999;
// The picker's own limit; the gallery itself has none.
constexpr int kPickLimit = 10'000;

// An empty file gives an empty array, an unreadable one nullopt. The error is asked for after
// readAll() because readAll() cannot report one itself: a read that breaks off just returns fewer
// bytes.
std::optional<QByteArray> readWhole(const QString &path) {
    QFile input(path);
    if (!QFileInfo(path).isFile() || !input.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = input.readAll();
    if (input.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

// A picker's failure in its own words.
QString pickFailureText(const std::exception_ptr &failure) {
    // The failure can only be told by type once it is rethrown. The upload code uses this text
    // too, as the reason shown for a failed file or video.
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &e) {
        return errorMessage(e);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return errorMessage(failure);
    }
}

// Absent text is written as null, which textAt() reads back as absent; an empty text stays a
// string.
Json textOrNull(const std::optional<QString> &text) { return text ? Json(json::str(*text)) : Json(nullptr); }

// A missing key, a null and a value of another type all read as nullopt, so damaged edit data does
// not throw here.
std::optional<QString> textAt(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return json::qstr(it->get<std::string>());
}

// Only a JSON true counts; a missing key, a number or a text reads as false.
bool trueAt(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Keeps the path even when fromPath() answers nothing, so a restored entry stays in the list and
// can be retried or removed.
PickedFile fileAtPath(const QString &path) {
    if (auto file = PickedFile::fromPath(path)) return *file;
    return PickedFile{path, QFileInfo(path).fileName(), 0};
}

// An entry as "edit_editable_images" (the picked file whole) or "edit_media_items" (its path)
// hold it; nothing for an entry that names no image at all.
std::optional<EditableImage> editableImageFromJson(const Json &entry) {
    if (!entry.is_object()) return std::nullopt;
    EditableImage image;
    image.id = textAt(entry, "id");
    image.url = textAt(entry, "url");
    // The whole picked file wins; the bare path is tried only when it is missing or cannot be
    // read. That lets one function read both published shapes.
    if (const auto it = entry.find("local_file"); it != entry.end()) image.localFile = pickedFileFromJson(*it);
    if (!image.localFile)
        if (const auto path = textAt(entry, "local_path"); path && !path->isEmpty()) image.localFile = fileAtPath(*path);
    if (!image.id && !image.url && !image.localFile) return std::nullopt;
    image.isCover = trueAt(entry, "is_cover");
    image.isDeleted = trueAt(entry, "is_deleted");
    return image;
}

// Carries the picked file whole, so a restored edit gets it back without looking at the disk. The
// keys must match those editableImageFromJson() reads.
Json editableImageJson(const EditableImage &image) {
    return {{"id", textOrNull(image.id)},
            {"url", textOrNull(image.url)},
            {"local_file", image.localFile ? toJson(*image.localFile) : Json(nullptr)},
            {"is_cover", image.isCover},
            {"is_deleted", image.isDeleted}};
}

// Differs from editableImageJson() only in the local file, which is given by its path alone.
Json mediaItemJson(const EditableImage &image) {
    return {{"id", textOrNull(image.id)},
            {"url", textOrNull(image.url)},
            {"local_path", image.localFile ? Json(json::str(image.localFile->path)) : Json(nullptr)},
            {"is_cover", image.isCover},
            {"is_deleted", image.isDeleted}};
}

// How a stored image is told apart from the others: its id, else its address.
QString storedKey(const ImageEmbed &image) {
    // An empty id counts as none. The key is empty when the image has neither id nor address, and
    // addedImage() skips such an image.
    if (image.imageId && !image.imageId->isEmpty()) return *image.imageId;
    return image.url;
}

} // namespace media_edit_model_detail

using namespace media_edit_model_detail;

// ---- Core -----------------------------------------------------------------------------------

// Everything the model holds, shared with the uploads it started: they may outlive the model
// (the edit saved or discarded) and then still run to their end, but publish and emit nothing.
struct MediaEditModel::Core : std::enable_shared_from_this<MediaEditModel::Core> {
    QString productId;
    Services services;
    EditFieldUpdate publish;
    // Turns null only once QObject's own destructor runs, which is why the model's destructor also
    // sets `closed`.
    QPointer<MediaEditModel> model;
    bool closed = false;

    // In gallery order, with removed stored images still in it and flagged. A position on screen
    // is therefore not an index here; listIndexOfVisible() translates.
    QList<EditableImage> images;
    // Upload progress as a fraction, by local path. A finished upload leaves its 1.0 behind
    // although its entry no longer has that path.
    QMap<QString, double> progress;
    // Local paths whose upload failed or, after a restore, has not run in this model.
    QSet<QString> failed;
    QSet<QString> running;  // image uploads in flight, also those whose entry was removed since
    // Waiting images, oldest first. These are copies, so uploadImage() looks up the position and
    // the cover flag again when the upload starts.
    QList<EditableImage> queue;
    // Slots in use: pump() raises it before it starts an upload, runImageUpload() lowers it when
    // that upload ends.
    int active = 0;
    // Stored images an upload already took for its own, its result kept or dropped.
    QSet<QString> taken;

    // The chosen video until its upload succeeds; then it is reset and videoUrl takes over.
    std::optional<PickedFile> localVideo;
    // What the step shows: also true while the video merely waits for its turn.
    bool videoUploading = false;
    bool videoFailed = false;
    // Why the last upload of a file or of the video failed, in the failure's words.
    QHash<QString, QString> failureReasons;
    QString videoFailureReason;
    std::optional<double> videoProgress;
    // Kept exactly as typed; lookups in videoNames trim it first.
    QString videoUrl;
    // The file each uploaded video address came from, by address.
    QHash<QString, QString> videoNames;
    // Every new video choice or typed link starts a new generation; an older upload's answer is dropped.
    quint64 videoGeneration = 0;
    // True while any video upload runs, even one whose video was dropped since. It keeps a second
    // upload from starting beside it.
    bool videoInFlight = false;
    bool videoWaiting = false;  // the local video waits for the running upload to end

    // These two refuse a second picker while one is open; pickingVideo stays set through the
    // duration check as well.
    bool pickingImages = false;
    bool pickingVideo = false;
    std::optional<QString> errorText;
    bool errorAboutVideo = false;  // the video card shows it, not the step's banner

    // Gates the signal and the publishing. Uploads do not stop on it, they only fall silent.
    bool alive() const { return !closed && model; }

    void changed() {
        if (!alive()) return;
        Q_EMIT model->changed();
    }

    QList<EditableImage> visible() const {
        QList<EditableImage> out;
        for (const auto &image : images)
            if (!image.isDeleted) out << image;
        return out;
    }

    // Skips removed entries while counting. With A, a removed B and C, position 1 passes A, skips
    // B and gives index 2. A negative position or one past the end gives -1.
    int listIndexOfVisible(int position) const {
        int seen = 0;
        for (int i = 0; i < images.size(); ++i) {
            if (images.at(i).isDeleted) continue;
            if (seen++ == position) return i;
        }
        return -1;
    }

    // Gives the first entry with this path, or -1. A finished upload's entry has lost its local
    // file and is no longer found.
    int listIndexOfPath(const QString &path) const {
        for (int i = 0; i < images.size(); ++i)
            if (images.at(i).localFile && images.at(i).localFile->path == path) return i;
        return -1;
    }

    bool isListed(const QString &path) const { return listIndexOfPath(path) >= 0; }

    // Paths of the list's local images that are in `paths`, in list order.
    QStringList listedPaths(const QSet<QString> &paths) const {
        // Walks the list rather than the set, because a QSet has no dependable order.
        QStringList out;
        for (const auto &image : images)
            if (image.localFile && paths.contains(image.localFile->path) && !out.contains(image.localFile->path))
                out << image.localFile->path;
        return out;
    }

    void send(const char *key, Json value) {
        // The wizard may end the edit from inside any one update.
        if (!alive() || !publish) return;
        publish(QString::fromLatin1(key), value);
    }

    // The video address and file go out only on request, so a mere progress update leaves those
    // two keys alone.
    void publishAll(bool withVideoUrl = false, bool withVideoFile = false) {
        if (!alive()) return;
        if (withVideoUrl) send("video_url", json::str(videoUrl));
        if (withVideoFile) send("edit_video_file", localVideo ? Json(json::str(localVideo->path)) : Json(nullptr));
        // The lists are all built before the first of them is sent, so they agree with each other
        // even if a publish changes the model.
        Json editable = Json::array();
        Json items = Json::array();
        for (const auto &image : images) {
            editable.push_back(editableImageJson(image));
            items.push_back(mediaItemJson(image));
        }
        // Unlike the failed and uploading paths, progress is not narrowed to listed images;
        // finished paths go out as well.
        Json progressByPath = Json::object();
        for (auto it = progress.cbegin(); it != progress.cend(); ++it) progressByPath[json::str(it.key())] = it.value();
        Json failedPaths = Json::array();
        for (const QString &path : listedPaths(failed)) failedPaths.push_back(json::str(path));
        Json uploadingPaths = Json::array();
        for (const QString &path : listedPaths(running)) uploadingPaths.push_back(json::str(path));
        send("edit_editable_images", std::move(editable));
        send("edit_media_items", std::move(items));
        send("edit_upload_progress_by_path", std::move(progressByPath));
        send("edit_upload_failed_paths", std::move(failedPaths));
        send("edit_uploading_paths", std::move(uploadingPaths));
        send("edit_video_uploading", videoUploading);
        send("edit_video_upload_failed", videoFailed);
        send("edit_video_upload_progress", videoProgress ? Json(*videoProgress) : Json(nullptr));
    }

    // Reads `file` whole and sends it as one chunked upload; `onChunk` gets the progress after
    // every chunk. Answers the product and the stored file as the completion gives them.
    QCoro::Task<CompletedUpload> sendFile(PickedFile file, QString purpose, int chunkCap, UploadCompletion completion,
                                  std::function<void(double)> onChunk) {
        // Keeps the Core alive across the awaits even when the model is gone. Whatever is thrown
        // here reaches the caller at its co_await, and both callers catch it there.
        auto self = shared_from_this();
        if (!services.repository) throw std::logic_error("no product repository");
        std::optional<QByteArray> bytes = readWhole(file.path);
        if (!bytes) throw std::runtime_error("the file cannot be read");
        const QString name = nameOf(file);
        const int chunks = uploadChunkCount(bytes->size(), chunkCap);
        auto starting = services.repository->initDraftUpload(productId, name, productMediaContentType(name),
                                                             bytes->size(), chunks, purpose);
        const QString uploadId = co_await std::move(starting);
        // Chunks go one after the other, each awaited before the next is sent, so a failing chunk
        // ends the upload without trying the rest.
        for (int k = 0; k < chunks; ++k) {
            auto sending = services.repository->uploadDraftChunk(productId, uploadId, k, uploadChunk(*bytes, k));
            co_await std::move(sending);
            // Dividing by one more than the chunk count leaves a share for the completion call.
            // Four chunks report 0.2, 0.4, 0.6 and 0.8; the caller sets 1.0 once the answer is in.
            onChunk(double(k + 1) / double(chunks + 1));
        }
        // The file's bytes are not needed any more, so they are freed before waiting for the
        // completion.
        bytes.reset();
        auto completing = services.repository->completeDraftUpload(productId, uploadId, purpose, completion);
        co_return co_await std::move(completing);
    }

    // What the step draws and the edit data, after every change.
    void announce(bool withVideoUrl = false, bool withVideoFile = false) {
        // Either call may end the edit and destroy the model. Callers therefore hold the Core in a
        // local of their own and must not touch the model afterwards.
        changed();
        publishAll(withVideoUrl, withVideoFile);
    }

    // A removed image that still carries the flag does not count, so the cover can pass to
    // another.
    bool hasVisibleCover() const {
        return std::any_of(images.begin(), images.end(), [](const EditableImage &e) { return !e.isDeleted && e.isCover; });
    }

    // ---- images --------------------------------------------------------------------------------

    void schedule(const EditableImage &image) {
        // A path already uploading or waiting is left alone, which makes repeated retries
        // harmless. With a free slot the upload starts within this call.
        if (!image.localFile) return;
        const QString path = image.localFile->path;
        if (running.contains(path)) return;
        for (const auto &waiting : queue)
            if (waiting.path() == path) return;
        queue.append(image);
        pump();
    }

    void pump() {
        while (active < kParallelImageUploads && !queue.isEmpty()) {
            EditableImage next = queue.takeFirst();
            // Counted before the coroutine is created: it runs at once up to its first suspension
            // and may even end there, lowering the count again and pumping from inside.
            ++active;
            detached(runImageUpload(std::move(next)), "[MediaEditModel]");
        }
    }

    QCoro::Task<> runImageUpload(EditableImage image) {
        // Wraps one upload in its slot. uploadImage() catches the upload's failure itself, so a
        // failed file still gives its slot back.
        auto self = shared_from_this();
        auto uploading = uploadImage(std::move(image));
        co_await std::move(uploading);
        // The slot must be free before pump() looks, or the next waiting image would not start.
        active = std::max(0, active - 1);
        changed();
        pump();
    }

    // The stored image this upload's completion added: the file the answer names; from an answer
    // naming none, one that neither the list nor another upload holds, the one at the sort order
    // sent when several are new, else the last of them.
    std::optional<ImageEmbed> addedImage(const CompletedUpload &done, int sortOrder) const {
        const Product &answer = done.product;
        // An id the answer names but does not list gives nothing rather than a guess at another
        // image.
        if (done.fileId) {
            for (const auto &image : answer.images)
                if (image.imageId == done.fileId) return image;
            return std::nullopt;
        }
        // Parallel uploads see each other's images in their answers. Leaving out the listed and
        // the taken ones keeps two uploads from claiming the same stored image.
        QSet<QString> known = taken;
        for (const auto &image : images) {
            if (image.id) known.insert(*image.id);
            else if (image.url) known.insert(*image.url);
        }
        std::optional<ImageEmbed> last;
        std::optional<ImageEmbed> atSortOrder;
        for (const auto &image : answer.images) {
            const QString key = storedKey(image);
            if (key.isEmpty() || known.contains(key)) continue;
            // With 3 sent and two new images at sort orders 3 and 2, `last` ends as the second,
            // but the first is returned because its order matches.
            last = image;
            if (image.sortOrder && *image.sortOrder == double(sortOrder)) atSortOrder = image;
        }
        return atSortOrder ? atSortOrder : last;
    }

    // Marks the path as running, sends the file, then finds the list entry again and either
    // replaces it with the stored image or marks it failed. The list may change at each await, so
    // no index is carried across one.
    QCoro::Task<> uploadImage(EditableImage image) {
        auto self = shared_from_this();
        if (!image.localFile) co_return;
        const PickedFile file = *image.localFile;
        const QString path = file.path;
        if (running.contains(path)) co_return;
        running.insert(path);
        failed.remove(path);
        // A removed image's upload leaves no trace in the bookkeeping.
        const auto setProgress = [this, path](double value) {
            if (isListed(path)) progress[path] = value;
        };
        setProgress(0.0);
        announce();

        // Position and cover are read now, not when the image was queued, since the list may have
        // been reordered meanwhile. An image no longer shown keeps position 0 and its queued cover
        // flag.
        const QList<EditableImage> shown = visible();
        int position = 0;
        bool isCover = image.isCover;
        for (int i = 0; i < shown.size(); ++i)
            if (shown.at(i).path() == path) {
                position = std::min(i, kMaxSortOrder);
                isCover = shown.at(i).isCover;
                break;
            }
        // Asks for the cover if the image has the flag, or if no shown image has it and this one
        // comes first. Without a cover, position 0 asks for it and position 2 does not.
        const bool cover = isCover || (!hasVisibleCover() && position == 0);

        std::exception_ptr failure;
        CompletedUpload answer;
        try {
            auto sending = sendFile(file, QStringLiteral("gallery"), kImageChunkCap,
                                    UploadCompletion{cover, position, kImageQuality}, [this, setProgress](double value) {
                                        setProgress(value);
                                        announce();
                                    });
            answer = co_await std::move(sending);
        } catch (...) {
            // Kept for later instead of handled here, so that success and failure both pass the
            // line that takes the path out of `running`.
            failure = std::current_exception();
        }
        running.remove(path);

        std::optional<ImageEmbed> added;
        if (!failure) {
            added = addedImage(answer, position);
            // Recorded before the check for a removed entry: a dropped result is still on the
            // server and must not be mistaken for another upload's image.
            if (added) taken.insert(storedKey(*added));
        }
        // Looked up afresh, because images may have been removed, moved or replaced during the
        // upload.
        const int index = listIndexOfPath(path);
        if (!failure && !added) qWarning().noquote() << "[MediaEditModel] the completed upload added no image";
        if (index < 0) {
            // Removed meanwhile: the result is dropped.
            announce();
            co_return;
        }
        // The entry keeps its local file, so retryImage() can queue it again. An answer without a
        // new image counts as a failure too.
        if (!added) {
            if (failure) qInfo().noquote() << "[MediaEditModel] image upload failed:" << errorMessage(failure);
            failureReasons[path] = failure ? pickFailureText(failure) : QStringLiteral("the server stored no image");
            failed.insert(path);
            announce();
            co_return;
        }
        // The seller's cover choice made meanwhile wins; the server's flag counts only where this
        // upload asked for the cover (the server also marks the first image of an empty gallery).
        const bool ownCover = images.at(index).isCover;
        // Built without a local file: from here on the entry is a stored image, known by its id or
        // address.
        EditableImage stored;
        if (added->imageId && !added->imageId->isEmpty()) stored.id = added->imageId;
        if (!added->url.isEmpty()) stored.url = added->url;
        // If another image was made the cover during the upload, ownCover is false and
        // hasVisibleCover() true, so the server's flag is ignored and there is still one cover.
        stored.isCover = ownCover || (cover && added->isCover == true && !hasVisibleCover());
        images[index] = stored;
        // Set directly, because the entry has just lost its path and setProgress() would now skip
        // it.
        progress[path] = 1.0;
        failed.remove(path);
        announce();
    }

    // ---- video ---------------------------------------------------------------------------------

    // Uploads the local video now, or after the upload that runs ends.
    void startVideoUpload() {
        // Leaves the announcing to the caller, so that the new flags go out together with the
        // caller's other changes.
        if (!localVideo) return;
        videoUploading = true;
        videoFailed = false;
        // An earlier choice's upload still runs. The new video only waits, without a progress
        // value, and uploadVideo() calls this again when it ends.
        if (videoInFlight) {
            videoWaiting = true;
            videoProgress.reset();
            return;
        }
        videoWaiting = false;
        // Set before the coroutine starts, since that runs at once up to its first suspension and
        // may already change these fields.
        videoProgress = 0.0;
        detached(uploadVideo(*localVideo, videoGeneration), "[MediaEditModel]");
    }

    void dropLocalVideo() {
        // Forgets the video and outdates its upload. The upload itself runs on, so videoInFlight
        // stays as it is and the next video has to wait for it.
        localVideo.reset();
        videoUploading = false;
        videoFailed = false;
        videoWaiting = false;
        videoProgress.reset();
        ++videoGeneration;
    }

    QCoro::Task<> uploadVideo(PickedFile file, quint64 generation) {
        auto self = shared_from_this();
        videoInFlight = true;
        // An upload started as generation 3 stops being current once a new choice raises the
        // number to 4; its progress and result are then ignored.
        const auto current = [this, generation] { return generation == videoGeneration; };

        std::exception_ptr failure;
        QString url;
        try {
            auto sending = sendFile(file, QStringLiteral("video"), kVideoChunkCap, UploadCompletion{},
                                    [this, current](double value) {
                                        if (!current()) return;
                                        videoProgress = value;
                                        announce();
                                    });
            const CompletedUpload answer = co_await std::move(sending);
            // Trimmed because videoName() looks the address up in trimmed form.
            url = answer.product.videoUrl.value_or(QString()).trimmed();
            // Thrown inside the try, so an answer without an address is treated like any other
            // failed upload.
            if (url.isEmpty()) throw std::runtime_error("the completed upload named no video address");
            videoNames.insert(url, uploadedVideoName(answer.product).value_or(nameOf(file)));
        } catch (...) {
            failure = std::current_exception();
        }
        // Must be cleared before the waiting video is started below, or startVideoUpload() would
        // put it back to waiting.
        videoInFlight = false;

        if (current()) {
            if (failure) {
                qInfo().noquote() << "[MediaEditModel] video upload failed:" << errorMessage(failure);
                videoFailureReason = pickFailureText(failure);
                videoUploading = false;
                videoFailed = true;
                announce();
            } else {
                // The stored address takes the local file's place; announce(true, true) publishes
                // both, the file as null.
                videoUrl = url;
                localVideo.reset();
                videoUploading = false;
                videoFailed = false;
                videoProgress = 1.0;
                announce(true, true);
            }
        }
        // Also reached after an outdated upload, whether it failed or not: this is where a video
        // chosen meanwhile gets its turn.
        if (videoWaiting && localVideo) {
            startVideoUpload();
            announce();
        }
    }

    // ---- picking -------------------------------------------------------------------------------

    QCoro::Task<> pickImages() {
        auto self = shared_from_this();
        if (pickingImages || !services.picker) co_return;
        pickingImages = true;
        errorText.reset();
        errorAboutVideo = false;
        changed();
        QList<PickedFile> picked;
        std::exception_ptr failure;
        try {
            auto picking = services.picker->pickMultiImage(kImageQuality, kPickLimit);
            picked = co_await std::move(picking);
        } catch (...) {
            failure = std::current_exception();
        }
        // The edit may have ended while the picker was open; what was picked is then dropped.
        if (!alive()) co_return;
        pickingImages = false;
        if (failure) {
            errorText = i18n(QStringLiteral("product.edit.media.pick_images_failed"),
                             {{QStringLiteral("error"), pickFailureText(failure)}});
            changed();
            co_return;
        }
        // A refused file does not stop the others. Of three files with one refused, two are added
        // and the error text holds one line, with the file's name and the reason.
        QStringList refusals;
        QList<EditableImage> added;
        for (const PickedFile &file : picked) {
            if (const auto refused = MediaValidator::validateImage(file)) {
                refusals << nameOf(file) + QStringLiteral(": ") + *refused;
                continue;
            }
            // One entry per file: a second entry of the same path would never upload.
            const bool listed = isListed(file.path) || std::any_of(added.begin(), added.end(), [&](const EditableImage &e) {
                                    return e.path() == file.path;
                                });
            if (listed) continue;
            EditableImage image;
            image.localFile = file;
            added << image;
        }
        if (!refusals.isEmpty()) errorText = refusals.join(QLatin1Char('\n'));
        if (added.isEmpty()) {
            changed();
            co_return;
        }
        // Appended and announced before any is scheduled: an upload may start at once and reads
        // its position and cover from the list.
        images.append(added);
        announce();
        for (const auto &image : added) schedule(image);
    }

    QCoro::Task<> pickVideo(PickerSource source) {
        auto self = shared_from_this();
        if (pickingVideo || !services.picker) co_return;
        pickingVideo = true;
        errorText.reset();
        // Set before the picker opens, so that a failure or refusal below appears on the video
        // card.
        errorAboutVideo = true;
        changed();
        std::optional<PickedFile> file;
        std::exception_ptr failure;
        try {
            auto picking = services.picker->pickVideo(source);
            file = co_await std::move(picking);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive()) co_return;
        // No file and no failure means that nothing was chosen; the present video and link stay as
        // they are.
        if (failure || !file) {
            pickingVideo = false;
            if (failure)
                errorText = i18n(QStringLiteral("product.edit.media.pick_video_failed"),
                                 {{QStringLiteral("error"), pickFailureText(failure)}});
            changed();
            co_return;
        }
        // The duration check needs the players and an await, so it runs only for a file that
        // passed the first check.
        std::optional<QString> refused = MediaValidator::validateVideo(*file);
        if (!refused) {
            auto checking = MediaValidator::validateVideoDuration(*file, services.players);
            refused = co_await std::move(checking);
            if (!alive()) co_return;
        }
        pickingVideo = false;
        if (refused) {
            errorText = refused;
            changed();
            co_return;
        }
        // Has to come before the new file is stored, as it resets localVideo. It also raises the
        // generation, which outdates an upload still running for the previous video.
        dropLocalVideo();
        localVideo = file;
        // A local file and a link exclude each other: choosing a file clears the link, and
        // setVideoLink() drops the file.
        videoUrl.clear();
        startVideoUpload();
        announce(true, true);
    }
};

// ---- MediaEditModel -------------------------------------------------------------------------

MediaEditModel::MediaEditModel(Product product, const Json &editData, Services services, EditFieldUpdate publish,
                               QObject *parent)
    : QObject(parent), core_(std::make_shared<Core>()) {
    // Only fills the Core: nothing is published, emitted or uploaded during construction.
    Core &c = *core_;
    c.productId = product.id;
    c.services = std::move(services);
    c.publish = std::move(publish);
    c.model = this;

    // The first key that holds an array wins, the one with whole picked files before the one with
    // paths. An empty array counts as saved, so a gallery emptied in the edit is not refilled from
    // the product.
    const Json *saved = nullptr;
    for (const char *key : {"edit_editable_images", "edit_media_items"}) {
        const auto it = editData.find(key);
        if (it != editData.end() && it->is_array()) {
            saved = &*it;
            break;
        }
    }
    if (saved) {
        for (const auto &entry : *saved)
            if (auto image = editableImageFromJson(entry)) c.images << *image;
    } else {
        for (const auto &embed : product.images) {
            EditableImage image;
            // An empty id is stored as absent, because removeImage() takes the presence of an id
            // to mean that the image must be kept and flagged.
            if (embed.imageId && !embed.imageId->isEmpty()) image.id = embed.imageId;
            if (!embed.url.isEmpty()) image.url = embed.url;
            image.isCover = embed.isCover == true;
            c.images << image;
        }
    }
    if (const auto it = editData.find("edit_upload_progress_by_path"); it != editData.end() && it->is_object())
        for (const auto &[path, value] : it->items())
            if (value.is_number()) c.progress.insert(json::qstr(path), value.get<double>());
    if (const auto it = editData.find("edit_upload_failed_paths"); it != editData.end() && it->is_array())
        for (const auto &path : *it)
            if (path.is_string()) c.failed.insert(json::qstr(path.get<std::string>()));
    // No upload of this model runs for a local image it starts with: each offers its retry.
    for (const auto &image : c.images)
        if (image.localFile) c.failed.insert(image.localFile->path);

    // A saved text wins even when it is empty, so a link cleared in the edit does not come back
    // from the product.
    if (const auto url = textAt(editData, "video_url")) c.videoUrl = *url;
    else c.videoUrl = product.videoUrl.value_or(QString());
    if (const auto stored = trimmedVideoUrl(product))
        if (const auto name = uploadedVideoName(product)) c.videoNames.insert(*stored, *name);
    // A restored video file has no running upload, so it is shown as failed and waits for
    // retryVideo(). The saved progress is kept for display.
    if (const auto path = textAt(editData, "edit_video_file"); path && !path->isEmpty()) {
        c.localVideo = fileAtPath(*path);
        c.videoFailed = true;
        if (const auto it = editData.find("edit_video_upload_progress"); it != editData.end() && it->is_number())
            c.videoProgress = it->get<double>();
    }
}

// Running coroutines still hold the Core; from here on they neither emit nor publish.
MediaEditModel::~MediaEditModel() { core_->closed = true; }

const QList<EditableImage> &MediaEditModel::images() const { return core_->images; }
QList<EditableImage> MediaEditModel::visibleImages() const { return core_->visible(); }

std::optional<double> MediaEditModel::progressOf(const QString &path) const {
    const auto it = core_->progress.constFind(path);
    if (it == core_->progress.cend()) return std::nullopt;
    return it.value();
}

// A removed image's upload may still run, but it is no longer reported.
bool MediaEditModel::isUploading(const QString &path) const {
    return core_->running.contains(path) && core_->isListed(path);
}
bool MediaEditModel::hasFailed(const QString &path) const { return core_->failed.contains(path); }
int MediaEditModel::activeUploads() const { return core_->active; }
int MediaEditModel::queuedUploads() const { return int(core_->queue.size()); }

const std::optional<PickedFile> &MediaEditModel::localVideo() const { return core_->localVideo; }
bool MediaEditModel::isVideoUploading() const { return core_->videoUploading; }
bool MediaEditModel::videoUploadFailed() const { return core_->videoFailed; }
QString MediaEditModel::failureReason(const QString &path) const { return core_->failureReasons.value(path); }
// The reason outlives a retry inside the Core, so it is handed out only while the video counts as
// failed.
QString MediaEditModel::videoFailureReason() const { return core_->videoFailed ? core_->videoFailureReason : QString(); }
std::optional<double> MediaEditModel::videoUploadProgress() const { return core_->videoProgress; }
QString MediaEditModel::videoUrl() const { return core_->videoUrl; }
std::optional<QString> MediaEditModel::videoName() const {
    const auto it = core_->videoNames.constFind(core_->videoUrl.trimmed());
    if (it == core_->videoNames.cend()) return std::nullopt;
    return it.value();
}

bool MediaEditModel::isPickingImages() const { return core_->pickingImages; }
bool MediaEditModel::isPickingVideo() const { return core_->pickingVideo; }
const std::optional<QString> &MediaEditModel::errorText() const { return core_->errorText; }

bool MediaEditModel::isVideoError() const { return core_->errorText && core_->errorAboutVideo; }

QCoro::Task<> MediaEditModel::pickImages() { return core_->pickImages(); }
QCoro::Task<> MediaEditModel::pickVideo(PickerSource source) { return core_->pickVideo(source); }

// Takes the path, as positions may shift. The failed mark stays while the image waits for a slot
// and goes when uploadImage() starts.
void MediaEditModel::retryImage(const QString &path) {
    const auto core = core_;
    const int index = core->listIndexOfPath(path);
    if (index < 0) return;
    core->schedule(core->images.at(index));
    core->changed();
}

void MediaEditModel::retryVideo() {
    // Held here: the wizard may end the edit from inside a publish.
    const auto core = core_;
    Core &c = *core;
    // A video that is uploading or waiting its turn also has videoUploading set, so a second tap
    // changes nothing.
    if (!c.localVideo || c.videoUploading) return;
    c.startVideoUpload();
    c.announce();
}

void MediaEditModel::removeImage(int position) {
    const auto core = core_;
    Core &c = *core;
    const int index = c.listIndexOfVisible(position);
    if (index < 0) return;
    // An image with an id stays in the list and is published with is_deleted set; one without an
    // id is simply taken out.
    if (c.images.at(index).id) {
        c.images[index].isDeleted = true;
    } else {
        const QString path = c.images.at(index).path();
        c.images.removeAt(index);
        // Its upload goes on; the path no longer holds the save back.
        if (!path.isEmpty() && !c.isListed(path)) {
            c.failed.remove(path);
            c.progress.remove(path);
        }
    }
    // Hands the cover on when the removal left none: from A (cover), B and C, removing position 0
    // makes B the cover.
    if (const int first = c.listIndexOfVisible(0); first >= 0 && !c.hasVisibleCover()) c.images[first].isCover = true;
    c.announce();
}

void MediaEditModel::setCover(int position) {
    const auto core = core_;
    Core &c = *core;
    const int index = c.listIndexOfVisible(position);
    if (index < 0) return;
    // Clears the flag on all other entries, removed ones included, so exactly one keeps it.
    for (int i = 0; i < c.images.size(); ++i) c.images[i].isCover = i == index;
    c.announce();
}

// Both positions count shown images only; equal or out-of-range ones change nothing.
void MediaEditModel::reorder(int from, int to) {
    const auto core = core_;
    Core &c = *core;
    QList<EditableImage> shown = c.visible();
    if (from == to || from < 0 || to < 0 || from >= shown.size() || to >= shown.size()) return;
    // `to` is the place the image has afterwards: moving 0 to 2 in A, B, C, D gives B, C, A, D.
    shown.move(from, to);
    // Removed images go to the end in their old order. They must stay in the list, or their
    // is_deleted flag would no longer be published.
    for (const auto &image : c.images)
        if (image.isDeleted) shown << image;
    c.images = shown;
    c.announce();
}

void MediaEditModel::setVideoLink(const QString &text) {
    const auto core = core_;
    Core &c = *core;
    c.videoUrl = text;
    // Blank text leaves a chosen file and its upload alone; only a real link replaces them.
    const bool dropsFile = !text.trimmed().isEmpty() && c.localVideo;
    if (dropsFile) c.dropLocalVideo();
    c.announce(true, dropsFile);
}

void MediaEditModel::removeVideo() {
    const auto core = core_;
    Core &c = *core;
    // Removes one thing at a time: the local file if there is one, with the link untouched,
    // otherwise the link.
    if (c.localVideo) {
        c.dropLocalVideo();
        c.announce(false, true);
        return;
    }
    c.videoUrl.clear();
    c.announce(true, false);
}

void MediaEditModel::clearError() {
    if (!core_->errorText) return;
    core_->errorText.reset();
    core_->changed();
}

} // namespace product

#include "moc_media_edit_model.cpp"
