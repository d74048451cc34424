#include "shared/recent_image_searches.h"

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
    if (!active) return {Next::clearAndRefresh, std::nullopt};
    return {};
}
