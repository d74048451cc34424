/*
 * Builds PickedFile values from paths on disk and carries them through JSON and back, without
 * looking at the disk again when reading JSON.
 */
#include "shared/picked_file.h"

#include <QFileInfo>

std::optional<PickedFile> PickedFile::fromPath(const QString &path) {
    const QFileInfo info(path);
    // A folder fails isFile, so it gives nullopt just as a missing file does.
    if (path.isEmpty() || !info.isFile() || !info.isReadable()) return std::nullopt;
    return PickedFile{info.absoluteFilePath(), info.fileName(), info.size()};
}

Json toJson(const PickedFile &file) {
    return {{"local_path", json::str(file.path)}, {"name", json::str(file.name)}, {"length", file.length}};
}

std::optional<PickedFile> pickedFileFromJson(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    const auto path = value.find("local_path");
    if (path == value.end() || !path->is_string()) return std::nullopt;
    PickedFile file;
    file.path = json::qstr(path->get<std::string>());
    const auto name = value.find("name");
    // A missing or non-text name falls back to the last part of the path: /tmp/a.png gives a.png.
    file.name = name != value.end() && name->is_string() ? json::qstr(name->get<std::string>())
                                                         : QFileInfo(file.path).fileName();
    const auto length = value.find("length");
    // Without a whole number here the length stays 0.
    if (length != value.end() && length->is_number_integer()) file.length = length->get<qint64>();
    return file;
}
