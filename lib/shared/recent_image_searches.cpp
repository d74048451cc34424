/*
 * Keeps a screen's recent photo searches and the JPEG copies they send. Photos count as the same
 * when their paths match, so copyOf() reuses one copy path per picked file and add() then moves
 * that entry to the front instead of duplicating it.
 */
#include "shared/recent_image_searches.h"

#include "shared/gallery_image_picker.h"

#include <QFile>
#include <QFileInfo>

void RecentImageSearches::add(const ImageFile &file, const std::optional<ImageFile> &makeActive) {
    files.removeIf([&](const ImageFile &f) { return f.path == file.path; });
    files.prepend(file);
    while (files.size() > kMax) files.removeLast();
    active = makeActive;
}

RecentImageSearches::Removal RecentImageSearches::remove(const ImageFile &file) {
    files.removeIf([&](const ImageFile &f) { return f.path == file.path; });
    if (active && active->path == file.path) {
        active = files.isEmpty() ? std::nullopt : std::optional(files.first());
        if (active) return {Next::searchOther, active};
    }
    // Also reached when nothing was active before the removal, whichever photo went.
    if (!active) return {Next::clearAndRefresh, std::nullopt};
    return {};
}

std::variant<ImageFile, QString> PhotoSearchCopies::copyOf(const QString &picked) {
    const QFileInfo info(picked);
    const GalleryImage copy = reencodeAsJpeg(picked, kQuality);
    if (!copy.path) return galleryImageErrorText(copy);
    const QString source = info.absoluteFilePath();
    const QString known = copies_.value(source);
    if (!known.isEmpty()) {
        // QFile::rename does not overwrite, so the old copy must go first.
        QFile::remove(known);
        if (QFile::rename(*copy.path, known)) return ImageFile{known, info.fileName()};
    }
    copies_.insert(source, *copy.path);
    return ImageFile{*copy.path, info.fileName()};
}
