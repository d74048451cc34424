#pragma once

// The edit's gallery and video with their uploads: one model for the whole edit, owned by the
// wizard, so uploads started on an earlier visit of the media step report into the same list the
// seller edits now. Every change is published into the edit data (the save reads
// "edit_media_items", "video_url" and "edit_video_file"); the media step only draws the model.

#include "core/utils/json.h"
#include "core/widgets/source_picker_sheet.h"
#include "feature/product/domain/product.h"
#include "feature/product/presentation/edit/edit_step.h"
#include "shared/picked_file.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class MediaPicker;
class VideoPlayer;

namespace product {

class ProductRepository;

// One gallery entry: a stored image (id and address) or a new local file until its upload is done.
struct EditableImage {
    std::optional<QString> id;
    std::optional<QString> url;
    std::optional<PickedFile> localFile;
    bool isCover = false;
    bool isDeleted = false;  // a stored image removed in this edit, kept so the save drops it

    // The local file's path, empty for a stored image.
    QString path() const { return localFile ? localFile->path : QString(); }
    bool operator==(const EditableImage &) const = default;
};

// The limits of a picked file. Each check answers the seller's text, or none when the file passes.
struct MediaValidator {
    static constexpr qint64 kMaxImageBytes = 5'242'880;
    static constexpr qint64 kMaxVideoBytes = 52'428'800;
    static constexpr qint64 kMaxVideoSeconds = 300;

    static std::optional<QString> validateImage(const PickedFile &file);
    static std::optional<QString> validateVideo(const PickedFile &file);
    // Opens the file in a player for its duration; a duration that cannot be read passes.
    static QCoro::Task<std::optional<QString>> validateVideoDuration(PickedFile file,
                                                                     std::shared_ptr<VideoPlayer> players);
};

class MediaEditModel final : public QObject {
    Q_OBJECT
public:
    static constexpr int kParallelImageUploads = 3;
    static constexpr int kImageQuality = 85;

    struct Services {
        std::shared_ptr<ProductRepository> repository;
        std::shared_ptr<MediaPicker> picker;
        std::shared_ptr<VideoPlayer> players;  // reads a picked video's duration
    };

    // Starts from the edit data's media entries when it holds them, else from the product's
    // images (in their order, cover only where the server says exactly true) and video link.
    MediaEditModel(Product product, const Json &editData, Services services, EditFieldUpdate publish,
                   QObject *parent = nullptr);
    ~MediaEditModel() override;

    // Every entry in order, removed stored images included; positions below count only the
    // visible ones (not removed).
    const QList<EditableImage> &images() const;
    QList<EditableImage> visibleImages() const;

    std::optional<double> progressOf(const QString &path) const;
    bool isUploading(const QString &path) const;
    bool hasFailed(const QString &path) const;
    // Why the file's last upload failed (empty when not known, as after the step was rebuilt).
    QString failureReason(const QString &path) const;
    int activeUploads() const;
    int queuedUploads() const;

    const std::optional<PickedFile> &localVideo() const;
    bool isVideoUploading() const;
    bool videoUploadFailed() const;
    QString videoFailureReason() const;
    std::optional<double> videoUploadProgress() const;
    // The link as the model last wrote it into "video_url".
    QString videoUrl() const;
    // The name of the file the linked video was uploaded from; none for a link typed or stored
    // as an address, which its address names.
    std::optional<QString> videoName() const;

    bool isPickingImages() const;
    bool isPickingVideo() const;
    // The banner's text: refused files, a failed pick.
    const std::optional<QString> &errorText() const;
    // The error came from a video pick or check: shown at the video, not over the gallery.
    bool isVideoError() const;

    // Picks several images, checks them, appends the accepted ones and uploads them, three at once.
    QCoro::Task<> pickImages();
    // Picks one video from `source` (the screen asked the seller which), checks it and uploads it.
    QCoro::Task<> pickVideo(PickerSource source);
    void retryImage(const QString &path);
    void retryVideo();
    void removeImage(int position);
    void setCover(int position);
    void reorder(int from, int to);
    // The seller typed in the link field: stored as typed; a non-blank link drops the local video.
    void setVideoLink(const QString &text);
    // Drops the local video when there is one, else empties the link.
    void removeVideo();
    void clearError();

Q_SIGNALS:
    // Anything the step draws changed.
    void changed();

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

} // namespace product
