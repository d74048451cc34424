/*
 * Re-encodes an image into a temporary folder and passes the copy's path to the caller's uploader.
 * Both entry points create the folder first, have the copy written into it, and then share the
 * folder with uploadFrom.
 */
#include "feature/platform_notification/presentation/notification_image_upload.h"

#include "core/errors/app_exception.h"
#include "shared/gallery_image_picker.h"

#include <QTemporaryDir>

#include <memory>

namespace platform_notification {

namespace notification_image_upload_detail {

// `folder` is never read here. Taking the shared pointer by value stores it in the coroutine
// frame, so QTemporaryDir cannot delete the copy while the upload is suspended.
QCoro::Task<UploadedImage> uploadFrom(std::shared_ptr<QTemporaryDir> folder, GalleryImage image,
                                      NotificationImageUploader upload) {
    // Without a path there is nothing to upload: the text comes from errorKey if set, otherwise
    // the general one is used.
    if (!image.path)
        throw ValidationException(image.errorKey ? galleryImageErrorText(image) : QStringLiteral("The image could not be read"));
    auto uploading = upload(*image.path);
    // The folder, and the copy in it, go when this frame ends, uploaded or not.
    co_return co_await std::move(uploading);
}

std::shared_ptr<QTemporaryDir> temporaryFolder() {
    auto folder = std::make_shared<QTemporaryDir>();
    if (!folder->isValid()) throw ValidationException(QStringLiteral("The image could not be prepared"));
    return folder;
}

} // namespace notification_image_upload_detail

namespace niud = notification_image_upload_detail;

QCoro::Task<std::optional<UploadedImage>> pickAndUploadNotificationImage(NotificationImageUploader upload) {
    auto folder = niud::temporaryFolder();
    GalleryImageRequest request;
    request.quality = kNotificationImageQuality;
    request.label = QStringLiteral("Images");
    request.folder = folder->path();
    auto picking = pickGalleryImage(request);
    GalleryImage picked = co_await std::move(picking);
    // Must come before uploadFrom, which throws for an image without a path, so that cancelling
    // gives an empty result.
    if (picked.cancelled()) co_return std::nullopt;
    auto uploading = niud::uploadFrom(folder, std::move(picked), std::move(upload));
    co_return co_await std::move(uploading);
}

QCoro::Task<UploadedImage> uploadNotificationImage(QString sourcePath, NotificationImageUploader upload) {
    auto folder = niud::temporaryFolder();
    auto uploading = niud::uploadFrom(folder, reencodeAsJpeg(sourcePath, kNotificationImageQuality, folder->path()),
                                      std::move(upload));
    co_return co_await std::move(uploading);
}

} // namespace platform_notification
