#pragma once

#include "feature/platform_notification/domain/platform_notification_records.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace platform_notification {

inline constexpr int kNotificationImageQuality = 85;

using NotificationImageUploader = std::function<QCoro::Task<UploadedImage>(QString filePath)>;

// Opens the image picker (the registry's FileDialogs), writes the picked image again as a JPEG at
// quality 85 into a temporary file, uploads that file with `upload` and removes it afterwards.
// None when nothing was picked. An unreadable image and upload failures reach the caller.
QCoro::Task<std::optional<UploadedImage>> pickAndUploadNotificationImage(NotificationImageUploader upload);

// The same from a known file: re-encoded, uploaded and the temporary copy removed.
QCoro::Task<UploadedImage> uploadNotificationImage(QString sourcePath, NotificationImageUploader upload);

} // namespace platform_notification
