/*
 * Turns printer profiles into the bytes of a file and back, with the JSON and binary formats
 * written out here. encode picks the writer for the requested format; decode recognises the format
 * from the content, refuses oversized input and then runs the matching reader. Both readers here
 * build profiles through profileOfJson, since a binary block is itself JSON text. They catch
 * failures per profile, so one bad profile becomes an error text while its neighbours are still
 * read. No state is kept between calls.
 */
#include "feature/pos/printing/printer_profile_serializer.h"

#include "feature/pos/printing/printing_json.h"
#include "feature/pos/printing/profile_text_fields.h"

#include <QDebug>
#include <QtEndian>

#include <nlohmann/json.hpp>

namespace pos {

namespace {

// detectFormat and decodeBinary both test these four bytes, so changing them makes existing binary
// files unreadable.
const QByteArray kMagic("ORP\x01", 4);
// Four magic bytes, two fixed bytes and a two-byte count make 4 + 2 + 2 = 8, so the first block
// starts at offset 8.
constexpr qsizetype kHeaderSize = 8;
constexpr qsizetype kCrcSize = 4;
constexpr qsizetype kMaxBinaryProfiles = 0xFFFF;

// The first 512 bytes as text, malformed sequences replaced, leading white space removed.
QString headString(const QByteArray &bytes) {
    // The cut at 512 bytes may split a multi-byte character, but that only spoils the end of the
    // text, and detectFormat compares its beginning.
    const QString head = QString::fromUtf8(bytes.left(512));
    qsizetype start = 0;
    while (start < head.size() && profile_files::isWhiteSpace(head.at(start))) ++start;
    return head.mid(start);
}

// A fixed byte order keeps files identical on every host: 258 is written as 00 00 01 02.
void appendBigEndian32(QByteArray &out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// There is no bounds check here: the caller must make sure that four bytes exist from this
// position. The position need not be aligned.
quint32 bigEndian32(const QByteArray &bytes, qsizetype at) { return qFromBigEndian<quint32>(bytes.constData() + at); }

QString hex8(quint32 value) { return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')); }

QByteArray compactJson(const PrinterProfileEntity &profile) {
    return QByteArray::fromStdString(toJson(profile).dump());
}

// One profile of a JSON value; any failure becomes the "<failure>" of the caller's message.
PrinterProfileEntity profileOfJson(const Json &value) {
    // Tested before the mapping so that the message can name the type found: the array [3] gives
    // "expected a profile object, found number".
    if (!value.is_object())
        throw profile_files::ProfileFileError(std::string("expected a profile object, found ") + value.type_name());
    PrinterProfileEntity profile = printerProfileEntityFromJson(value);
    // The field tables have no rule for the port, so it is checked here, where both the JSON and
    // the binary reader pass.
    profile_files::checkPort(profile.config.port);
    return profile;
}

// Where the text stops being JSON, in words: the parser's own text names its internals.
QString jsonSyntaxError(const QByteArray &bytes, std::size_t byte) {
    // Blank input would otherwise be reported as JSON that ends too early.
    if (bytes.trimmed().isEmpty()) return QStringLiteral("the file is empty");
    const qsizetype at = std::min<qsizetype>(qsizetype(byte > 0 ? byte - 1 : 0), bytes.size());
    const QByteArray before = bytes.left(at);
    const qsizetype line = before.count('\n') + 1;
    // Decoding first makes the column count UTF-16 units instead of bytes, so an accented letter
    // before the error counts once. On the first line lastIndexOf gives -1, and adding 1 starts at
    // 0.
    const qsizetype column = QString::fromUtf8(before.mid(before.lastIndexOf('\n') + 1)).size() + 1;
    // Reading past the end counts as one more byte: for the two bytes of "[1" the parser reports
    // byte 3.
    if (byte >= std::size_t(bytes.size()) + 1)
        return QStringLiteral("the text ends before the JSON is complete (line %1)").arg(line);
    return QStringLiteral("the text is not valid JSON at line %1, column %2").arg(line).arg(column);
}

// The decoded text is dropped, so the first call matters only through an exception, which would
// come before the parser runs.
Json parseJsonStrict(const QByteArray &bytes) {
    profile_files::decodeUtf8Strict(bytes);
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

} // namespace

QString profileFileTooLargeText(qint64 bytes) {
    const auto megabytes = [](qint64 n) { return QString::number(double(n) / (1024.0 * 1024.0), 'f', 1); };
    // Both markers are filled in one call, so inserted text is not itself searched for markers.
    return QStringLiteral("The file is too large for a printer profile file (%1 MB; at most %2 MB).")
        .arg(megabytes(bytes), QString::number(kMaxProfileFileBytes / (1024 * 1024)));
}

// Apart from binary, the extension is the enumerator's name, so renaming an enumerator also
// renames the exported files' extension.
QString fileExtension(ProfileExportFormat format) {
    return format == ProfileExportFormat::binary ? QStringLiteral("orp") : enumName(format);
}

QString label(ProfileExportFormat format) {
    return format == ProfileExportFormat::binary ? QStringLiteral("Binary (.orp)") : enumName(format).toUpper();
}

QCoro::Task<ProfileEncodeResult> PrinterProfileSerializer::encode(QList<PrinterProfileEntity> profiles,
                                                                  ProfileExportFormat format,
                                                                  ProfileProgress onProgress) {
    qInfo().noquote() << "[ProfileSerializer]"
                      << QStringLiteral("Encoding %1 profile(s) as %2").arg(profiles.size()).arg(enumName(format));
    ProfileEncodeResult result;
    // An enumerator without a case here would leave the result default-constructed.
    switch (format) {
    case ProfileExportFormat::json: result = encodeJson(profiles, onProgress); break;
    case ProfileExportFormat::csv: result = encodeCsv(profiles, onProgress); break;
    case ProfileExportFormat::xml: result = encodeXml(profiles, onProgress); break;
    case ProfileExportFormat::yaml: result = encodeYaml(profiles, onProgress); break;
    case ProfileExportFormat::binary: result = encodeBinary(profiles, onProgress); break;
    }
    if (onProgress) onProgress(1.0);
    qInfo().noquote() << "[ProfileSerializer]" << QStringLiteral("Encoded %1 bytes").arg(result.bytes.size());
    co_return result;
}

QCoro::Task<ProfileDecodeResult> PrinterProfileSerializer::decode(QByteArray bytes, ProfileProgress onProgress) {
    // Detection can run before the size check because it looks at no more than the first 512
    // bytes.
    const ProfileExportFormat format = detectFormat(bytes);
    qInfo().noquote() << "[ProfileSerializer]"
                      << QStringLiteral("Decoding %1 bytes as %2").arg(bytes.size()).arg(enumName(format));
    ProfileDecodeResult result;
    // This matters for a refused file, which still reports its format; otherwise the chosen
    // reader's result replaces the whole object.
    result.format = format;
    // Refused before any reader walks it: a file this size is no profile set, and reading it would
    // take seconds and a gigabyte.
    if (bytes.size() > kMaxProfileFileBytes) {
        result.errors.append(profileFileTooLargeText(bytes.size()));
        if (onProgress) onProgress(1.0);
        co_return result;
    }
    switch (format) {
    case ProfileExportFormat::json: result = decodeJson(bytes); break;
    case ProfileExportFormat::csv: result = decodeCsv(bytes); break;
    case ProfileExportFormat::xml: result = decodeXml(bytes); break;
    case ProfileExportFormat::yaml: result = decodeYaml(bytes); break;
    case ProfileExportFormat::binary: result = decodeBinary(bytes); break;
    }
    if (onProgress) onProgress(1.0);
    if (result.hasErrors())
        qWarning().noquote() << "[ProfileSerializer]"
                             << QStringLiteral("Decode completed with %1 error(s)").arg(result.errors.size());
    else
        qInfo().noquote() << "[ProfileSerializer]"
                          << QStringLiteral("Decoded %1 profile(s)").arg(result.profiles.size());
    co_return result;
}

// The binary marker is compared with the raw bytes, before any text decoding. Text markers are
// compared after leading white space is dropped, so two blank lines before "<?xml" still give XML.
ProfileExportFormat PrinterProfileSerializer::detectFormat(const QByteArray &bytes) {
    if (bytes.size() >= 4 && bytes.startsWith(kMagic)) return ProfileExportFormat::binary;
    const QString head = headString(bytes);
    const auto begins = [&head](const char *marker) { return head.startsWith(QLatin1String(marker)); };
    if (begins("[PROFILES]") || begins("profileId,")) return ProfileExportFormat::csv;
    if (begins("<?xml") || begins("<printerProfiles")) return ProfileExportFormat::xml;
    // Other programs open YAML with a document marker or a version directive.
    if (begins("version:") || begins("profiles:") || begins("---\n") || begins("---\r") || begins("--- ") ||
        begins("%YAML"))
        return ProfileExportFormat::yaml;
    // JSON is the fallback, so unrecognised content gets decodeJson's syntax error instead of an
    // error of its own.
    return ProfileExportFormat::json;
}

quint32 PrinterProfileSerializer::crc32(const QByteArray &bytes) {
    // Bit by bit: files are small, and no table is worth keeping for them.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // Where char is signed, a byte of 0x80 or more would be sign-extended and disturb the
        // upper 24 bits without this cast.
        crc ^= static_cast<quint8>(byte);
        // Bits are taken lowest first, and the constant is mixed in only when the bit shifted out
        // is 1.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    // With no bytes the register still holds all ones, so the inversion gives 0.
    return ~crc;
}

ProfileEncodeResult PrinterProfileSerializer::encodeJson(const QList<PrinterProfileEntity> &profiles,
                                                         const ProfileProgress &onProgress) {
    // An explicit array makes an empty list come out as [] instead of null.
    Json list = Json::array();
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        list.push_back(toJson(profiles[i]));
        profile_files::reportProgress(onProgress, i + 1, profiles.size(), 0.9);
    }
    return {QByteArray::fromStdString(list.dump(2)), 0, {}};
}

ProfileDecodeResult PrinterProfileSerializer::decodeJson(const QByteArray &bytes) {
    ProfileDecodeResult result;
    result.format = ProfileExportFormat::json;
    Json root;
    try {
        root = parseJsonStrict(bytes);
    } catch (const Json::parse_error &e) {
        // A parse_error carries the byte position that jsonSyntaxError turns into a line and
        // column, so it is caught ahead of the general handler.
        result.errors.append(QStringLiteral("JSON parse error: ") + jsonSyntaxError(bytes, e.byte));
        return result;
    } catch (...) {
        return profile_files::failedDecode(ProfileExportFormat::json, QStringLiteral("JSON parse error: "));
    }
    // A file of one profile object is read as a list of one.
    if (!root.is_array()) root = Json::array({std::move(root)});
    // Each entry has its own try block: in a list of a good profile, the number 5 and another good
    // profile, two profiles are returned along with an error for "Profile [1]". An empty list
    // gives neither profiles nor errors.
    for (std::size_t i = 0; i < root.size(); ++i) {
        try {
            result.profiles.append(profileOfJson(root[i]));
        } catch (...) {
            result.errors.append(QStringLiteral("Profile [%1]: ").arg(i) +
                                 profile_files::failureText(std::current_exception()));
        }
    }
    return result;
}

ProfileEncodeResult PrinterProfileSerializer::encodeBinary(const QList<PrinterProfileEntity> &profiles,
                                                           const ProfileProgress &onProgress) {
    // The count field holds 65,535; export writes one profile per file, so more are left out.
    const qsizetype count = std::min(profiles.size(), kMaxBinaryProfiles);
    if (count < profiles.size())
        qWarning().noquote() << "[ProfileSerializer]"
                             << "Binary files hold at most" << kMaxBinaryProfiles << "profiles";
    QByteArray out = kMagic;
    // These fill offsets 4 and 5, so that the count lands at 6 and 7, where decodeBinary reads it.
    out.append('\x00');
    out.append('\x01');
    // High byte first: 300 is written as 01 2C and read back as 1 × 256 + 44.
    out.append(static_cast<char>((count >> 8) & 0xFF));
    out.append(static_cast<char>(count & 0xFF));
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray block = compactJson(profiles[i]);
        // The length covers the JSON bytes only, not these four, which is why the reader advances
        // by 4 + length.
        appendBigEndian32(out, static_cast<quint32>(block.size()));
        out.append(block);
        profile_files::reportProgress(onProgress, i + 1, count, 0.85);
    }
    // Computed before it is appended, so the checksum covers the header and the blocks but not
    // itself.
    const quint32 crc = crc32(out);
    appendBigEndian32(out, crc);
    return {out, crc, {}};
}

ProfileDecodeResult PrinterProfileSerializer::decodeBinary(const QByteArray &bytes) {
    ProfileDecodeResult result;
    result.format = ProfileExportFormat::binary;
    // The minimum is 8 + 4 = 12 bytes, exactly a file with no profiles. The fixed-offset reads
    // below rely on it.
    if (bytes.size() < kHeaderSize + kCrcSize) {
        result.errors.append(QStringLiteral("File too short to be a valid .orp file"));
        return result;
    }
    // decode has already seen the marker, but this reader is public and can be called directly.
    if (!bytes.startsWith(kMagic)) {
        result.errors.append(QStringLiteral("Invalid magic header \u2014 not a .orp file"));
        return result;
    }
    // Blocks must end before the checksum. In a 100-byte file limit is 96, and the last four bytes
    // are not offered as profile data.
    const qsizetype limit = bytes.size() - kCrcSize;
    const quint32 stored = bigEndian32(bytes, limit);
    const quint32 computed = crc32(bytes.left(limit));
    // A mismatch is only a warning, and reading goes on so that profiles which still parse can be
    // recovered.
    if (stored != computed)
        result.warnings.append(QStringLiteral("CRC-32 mismatch: stored=0x%1 computed=0x%2. File may be corrupted.")
                                   .arg(hex8(stored), hex8(computed)));

    const int count = (static_cast<quint8>(bytes[6]) << 8) | static_cast<quint8>(bytes[7]);
    // 64-bit offsets: a length near 4 GiB must not wrap around the bounds check.
    qint64 offset = kHeaderSize;
    for (int j = 0; j < count; ++j) {
        // Without a complete length there is no way to find the next block, so the loop ends but
        // keeps the profiles already read.
        if (offset + 4 > limit) {
            result.errors.append(QStringLiteral("Profile [%1]: unexpected end of file").arg(j));
            break;
        }
        const qint64 length = bigEndian32(bytes, offset);
        // With offset 8, limit 96 and a declared length of 100, the block would end at 112, so it
        // is refused before any of it is read.
        if (offset + 4 + length > limit) {
            result.errors.append(
                QStringLiteral("Profile [%1]: declared length %2 exceeds file bounds").arg(j).arg(length));
            break;
        }
        try {
            result.profiles.append(profileOfJson(parseJsonStrict(bytes.mid(offset + 4, length))));
        } catch (...) {
            result.errors.append(QStringLiteral("Profile [%1]: ").arg(j) +
                                 profile_files::failureText(std::current_exception()));
        }
        // Reached after a failed profile too: its length is still known, so the next block can be
        // tried.
        offset += 4 + length;
    }
    return result;
}

} // namespace pos
