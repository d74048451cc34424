#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// A file the user picked on this machine and that has not been uploaded yet. Forms that keep
// their values as JSON hold it as an object with "local_path", which tells it apart from the
// text address of a stored file.
struct PickedFile {
    QString path;
    QString name;        // the file name shown and sent
    qint64 length = 0;   // bytes, as found when picked

    // The file at `path` as it is now; nullopt when it is not a readable file.
    static std::optional<PickedFile> fromPath(const QString &path);

    bool operator==(const PickedFile &) const = default;
};

// {"local_path": ..., "name": ..., "length": ...}
Json toJson(const PickedFile &file);
// An object with a text "local_path"; nullopt for anything else (a URL text, null, a number).
std::optional<PickedFile> pickedFileFromJson(const Json &value);
inline bool isPickedFile(const Json &value) { return pickedFileFromJson(value).has_value(); }
