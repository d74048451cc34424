/*
 * Maps each key to its waiting logo and banner paths, and deletes a file once its entry is
 * replaced or dropped.
 */
#include "feature/store/presentation/picked_store_images.h"

#include <QFile>

namespace store {

PickedStoreImages::Picked PickedStoreImages::of(const QString &key) const {
    Picked picked = picked_.value(key);
    for (auto *path : {&picked.logo, &picked.banner})
        if (*path && !QFile::exists(**path)) path->reset();
    return picked;
}

void PickedStoreImages::keep(const QString &key, bool logo, const QString &path) {
    std::optional<QString> &slot = logo ? picked_[key].logo : picked_[key].banner;
    // Keeping the same path a second time must not delete the very file it names.
    if (slot && *slot != path) QFile::remove(*slot);
    slot = path;
}

void PickedStoreImages::drop(const QString &key) {
    const Picked picked = picked_.take(key);
    for (const auto &path : {picked.logo, picked.banner})
        if (path) QFile::remove(*path);
}

} // namespace store
