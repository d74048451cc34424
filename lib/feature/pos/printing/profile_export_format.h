#pragma once

#include "feature/pos/printing/print_enum_names.h"
#include "feature/pos/printing/printer_profile_entity.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

namespace pos {

// The printer-profile file formats, in the order they are offered to the user.
enum class ProfileExportFormat { json, csv, xml, yaml, binary };

template <> struct PrintEnumNames<ProfileExportFormat> {
    static constexpr const char *type = "ProfileExportFormat";
    static constexpr std::array<const char *, 5> names{"json", "csv", "xml", "yaml", "binary"};
};

// Profile files hold a few profiles; anything larger is not one and is not read.
inline constexpr qint64 kMaxProfileFileBytes = 4 * 1024 * 1024;
// "The file is too large for a printer profile file (<size> MB; at most 4 MB)."
QString profileFileTooLargeText(qint64 bytes);

// "json", "csv", "xml", "yaml", "orp".
QString fileExtension(ProfileExportFormat format);
// "JSON", "CSV", "XML", "YAML", "Binary (.orp)".
QString label(ProfileExportFormat format);

struct ProfileEncodeResult {
    QByteArray bytes; // the whole file
    quint32 crc = 0;  // the stored CRC-32 of a binary file, 0 for the other formats
    QStringList warnings; // what the format could not carry and how it was written instead

    bool operator==(const ProfileEncodeResult &) const = default;
};

struct ProfileDecodeResult {
    QList<PrinterProfileEntity> profiles; // in file order
    ProfileExportFormat format = ProfileExportFormat::json;
    QStringList errors;   // data that could not be read, in the order met
    QStringList warnings; // a file that was read but may be damaged

    bool hasErrors() const { return !errors.isEmpty(); }
    bool operator==(const ProfileDecodeResult &) const = default;
};

// The fraction of the work done, 0 to 1.
using ProfileProgress = std::function<void(double)>;

} // namespace pos
