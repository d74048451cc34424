#pragma once

// One image from the system's image picker, made ready for upload: decoded, then written again
// as a JPEG of the asked quality into the application's cache folder. The forms that upload
// icons, logos and banners share it.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

// The largest picture file the application takes: 5 MiB.
inline constexpr qint64 galleryImageMaxBytes = 5 * 1024 * 1024;

struct GalleryImageRequest {
    int quality = 80;            // JPEG quality, 0 to 100
    QString label;               // the picker's name for the file types
    QString folder;              // where the JPEG goes; the cache folder when empty
    int maxWidth = 0;            // wider images are scaled down to this width; 0 keeps the width
    qint64 maxBytes = galleryImageMaxBytes;  // larger files are refused, by their own size
};

// What a pick came to: nothing (cancelled or no picker), the new file, or a translation key of
// why the chosen file cannot be used.
struct GalleryImage {
    std::optional<QString> path;
    std::optional<QString> errorKey;
    QVariantMap errorArgs;  // the key's named arguments

    bool cancelled() const { return !path && !errorKey; }
};

// The refusal in words, in the current language; empty when there is none.
QString galleryImageErrorText(const GalleryImage &image);

// The extensions the picker offers.
QStringList galleryImageExtensions();

// Opens the picker for one image and re-encodes it. Never throws.
QCoro::Task<GalleryImage> pickGalleryImage(GalleryImageRequest request);

// The re-encoding alone: "shared_widgets.image_picker.too_large" (with the file's name, its own
// size and the limit in MB) when the file is larger than `maxBytes` (0 takes any size), "shared_widgets.image_picker.unreadable" when `source` does not decode,
// "shared_widgets.image_picker.save_failed" when the JPEG cannot be written.
// The JPEG is readable by its owner only. `maxWidth` above 0 scales a wider image down while it
// is decoded, keeping its proportions.
// A picture larger than the decoder's memory allows is decoded at a reduced scale.
GalleryImage reencodeAsJpeg(const QString &source, int quality, const QString &folder = {}, int maxWidth = 0,
                            qint64 maxBytes = galleryImageMaxBytes);
