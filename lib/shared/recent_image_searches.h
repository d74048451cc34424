#pragma once

// The photos a screen searched with, for its strip of recent photo chips.

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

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

// The pictures a search by photo sends: a JPEG of each picked file through the shared picker's
// size check and reduced decode, one copy per picked file, written again at each pick so the
// same photo picked again stays one recent search.
class PhotoSearchCopies {
public:
    static constexpr int kQuality = 90;

    // The copy to search with, named by the picked file; or the refusal in words.
    std::variant<ImageFile, QString> copyOf(const QString &picked);

private:
    QHash<QString, QString> copies_;  // picked file -> its copy
};
