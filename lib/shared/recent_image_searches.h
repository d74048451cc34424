#pragma once

// The photos a screen searched with, for its strip of recent photo chips.

#include <QList>
#include <QString>

#include <optional>

// A picture picked on this machine for a search by photo.
struct ImageFile {
    QString path;
    QString name;
    bool operator==(const ImageFile &) const = default;
};

// The photos searched with on one screen, newest first, at most eight, one per path, and the one
// whose results are shown.
struct RecentImageSearches {
    static constexpr int kMax = 8;

    QList<ImageFile> files;
    std::optional<ImageFile> active;

    // Moves (or puts) the file to the front and makes `makeActive` the active one.
    void add(const ImageFile &file, const std::optional<ImageFile> &makeActive);

    // What removing a photo asks of the list.
    enum class Next { nothing, searchOther, clearAndRefresh };
    struct Removal {
        Next next = Next::nothing;
        std::optional<ImageFile> search;  // with searchOther
    };
    Removal remove(const ImageFile &file);

    bool operator==(const RecentImageSearches &) const = default;
};
