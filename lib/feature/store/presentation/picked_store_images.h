#pragma once

#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace store {

// The logo and banner files picked on the store settings page and not saved yet. They outlive
// the page, so leaving it by any way (back, the rail, another section) loses neither: the next
// visit shows them again, waiting for Save. One pair per signed-in user and store; the files sit
// in a folder only the owner can read, and go when saved, replaced, or when the program ends.
class PickedStoreImages {
public:
    struct Picked {
        std::optional<QString> logo;
        std::optional<QString> banner;
        bool operator==(const Picked &) const = default;
    };

    // Where the picker writes the files.
    QString folder() const { return folder_.path(); }
    // What `key` has waiting; a file gone meanwhile is none.
    Picked of(const QString &key) const;
    // Keeps `path` as the logo or the banner of `key`; the file it replaces goes.
    void keep(const QString &key, bool logo, const QString &path);
    // Both files of `key` go (the save took them).
    void drop(const QString &key);

private:
    QTemporaryDir folder_;
    QHash<QString, Picked> picked_;
};

} // namespace store
