/*
 * Handles the disk side of profile export and import: building file names, replacing a file with a
 * way back, listing folders, cutting a preview and reading a file in steps. The writing and
 * listing functions report failure by throwing AppException through failProfileFile, while
 * readFileBytes returns none and isWritableFolder returns false. An export takes its name from the
 * two naming functions, then goes through writeFileWithRollback, and its bytes come back through
 * exportPreviewText. No state is kept between calls.
 */
#include "feature/pos/presentation/printer_settings/profile_files.h"

#include "core/errors/app_exception.h"
#include "core/platform/app_folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace pos {

namespace {

// Counted in bytes of UTF-8, not in characters, so a preview in a non-Latin script shows fewer
// characters.
constexpr qsizetype kExportPreviewBytes = 1200;
// Also sets how often progress is told: a file of 200000 bytes takes four reads, the last of 3392
// bytes.
constexpr qint64 kProfileReadChunk = 65536;

[[noreturn]] void failProfileFile(const QString &message) { throw AppException(message); }

bool isProfileSlugCharacter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// Flushes Qt's buffer and then the system's, so a full disk shows here and not after the rename.
bool flushProfileFile(QFile &file) { return file.flush() && ::fsync(file.handle()) == 0; }

// A short write or a failed flush counts as a failure, so a normal return means that all the bytes
// were handed over and synced. On a throw the partial file stays for the caller to remove.
void writeProfileFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) failProfileFile(path + QStringLiteral(": ") + file.errorString());
    if (file.write(bytes) != bytes.size() || !flushProfileFile(file))
        failProfileFile(path + QStringLiteral(": ") + file.errorString());
    file.close();
}

void removeProfileFile(const QString &path) {
    QFile file(path);
    if (!file.remove()) failProfileFile(path + QStringLiteral(": ") + file.errorString());
}

// Rename that replaces whatever is at `to`, as POSIX rename does.
void moveProfileFileOver(const QString &from, const QString &to) {
    // QFile::rename refuses an existing destination, so that has to go first. The result of the
    // removal can be ignored: if the file is still there, the rename fails and throws.
    if (QFileInfo::exists(to)) QFile::remove(to);
    QFile file(from);
    if (!file.rename(to)) failProfileFile(from + QStringLiteral(": ") + file.errorString());
}

// The length of the UTF-8 sequence a lead byte starts; 1 for anything else.
int utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Where the text of `bytes` may be cut at or before `limit` without splitting a character.
qsizetype utf8Boundary(const QByteArray &bytes, qsizetype limit) {
    if (limit >= bytes.size()) return bytes.size();
    // Steps back over continuation bytes (binary 10xxxxxx) to find the lead byte of the last
    // character before the cut. With limit 1200 and a three-byte character at 1198, the lead is
    // 1198 and 1198 + 3 exceeds 1200, so the cut moves to 1198. Starting at 1197 the character
    // just fits, and 1200 stands.
    qsizetype start = limit;
    while (start > 0 && limit - start < 4 && (static_cast<unsigned char>(bytes.at(start - 1)) & 0xC0) == 0x80) --start;
    if (start == 0) return limit;
    const qsizetype lead = start - 1;
    if (lead + utf8SequenceLength(static_cast<unsigned char>(bytes.at(lead))) > limit) return lead;
    return limit;
}

} // namespace

// "  Café No. 2 " gives "caf_no_2": the é and the space after it share one underscore, as do the
// dot and the space. Lower-casing comes first because the character test accepts no capitals.
QString profileSlug(const QString &text) {
    const QString lowered = text.trimmed().toLower();
    QString slug;
    for (const QChar c : lowered) {
        if (isProfileSlugCharacter(c)) slug.append(c);
        else if (!slug.endsWith(QLatin1Char('_'))) slug.append(QLatin1Char('_'));
    }
    // Runs were collapsed while appending, so removing one underscore at each end is enough.
    if (slug.startsWith(QLatin1Char('_'))) slug.remove(0, 1);
    if (slug.endsWith(QLatin1Char('_'))) slug.chop(1);
    return slug;
}

QString defaultExportFileName(const PrinterProfileEntity &profile, ProfileExportFormat format) {
    const QString slug = profileSlug(profile.name);
    const QString base = slug.isEmpty() ? QStringLiteral("printer_profile") : QStringLiteral("printer_profile_") + slug;
    return base + QLatin1Char('_') + profile.id + QLatin1Char('.') + fileExtension(format);
}

QString exportFileNameFromInput(const QString &typed, const QString &extension) {
    QString name = typed.trimmed();
    if (name.isEmpty()) return {};
    // Each of these characters is replaced one for one, so "a/b" and "a:b" both become "a_b".
    for (const QChar c : QStringLiteral("\\/:*?\"<>|")) name.replace(c, QLatin1Char('_'));
    const QString ending = QLatin1Char('.') + extension;
    if (!name.toLower().endsWith(ending.toLower())) name += ending;
    return name;
}

// The order matters: back up the old file, write and sync the new one under its temporary name,
// and touch the target after that. A failure during the long write therefore finds the target
// still in place.
void writeFileWithRollback(const QString &target, const QByteArray &bytes) {
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) failProfileFile(QStringLiteral("Directory not found: ") + folder);
    const QString temporary = target + QStringLiteral(".tmp");
    const QString backup = target + QStringLiteral(".bak");
    // Taken before anything changes. The handler below relies on it to restore a backup made by
    // this call, not a leftover from an earlier one.
    const bool existed = info.exists();
    if (existed) {
        // QFile::copy does not overwrite, so a leftover backup would make the copy fail.
        if (QFileInfo::exists(backup)) removeProfileFile(backup);
        QFile original(target);
        if (!original.copy(backup)) failProfileFile(target + QStringLiteral(": ") + original.errorString());
    }
    try {
        writeProfileFile(temporary, bytes);
        if (existed) removeProfileFile(target);
        moveProfileFileOver(temporary, target);
        if (QFileInfo::exists(backup)) QFile::remove(backup);
    } catch (const AppException &) {
        // exists() follows links and is false for a dangling one, hence the second test.
        if (QFileInfo(temporary).exists() || QFileInfo(temporary).isSymLink()) QFile::remove(temporary);
        if (existed && QFileInfo::exists(backup)) {
            try {
                moveProfileFileOver(backup, target);
            } catch (const AppException &) {
                // The first failure is the one to report; the backup stays beside the target.
            }
        }
        throw;
    }
}

bool isWritableFolder(const QString &folder) {
    const QString probe = QDir(folder).filePath(QStringLiteral(".orvane_write_test_") +
                                                QString::number(QDateTime::currentMSecsSinceEpoch() * 1000));
    QFile file(probe);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool written = file.write("ok") == 2 && flushProfileFile(file);
    file.close();
    // remove() stands first so that the probe is deleted even when the write failed; swapped, the
    // && would skip it.
    return file.remove() && written;
}

FolderListing listFolder(const QString &folder, const QStringList &fileExtensions) {
    const QDir dir(folder);
    // Checked beforehand because entryInfoList returns an empty list for a missing or unreadable
    // folder, which would look like an empty one.
    if (!dir.exists()) failProfileFile(QStringLiteral("Folder not found: ") + folder);
    if (!dir.isReadable()) failProfileFile(QStringLiteral("Cannot list folder: ") + folder);
    FolderListing listing;
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                           QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink()) continue;
        // Only the file's extension is lower-cased, so the requested ones must be lower case
        // already. The test for a dot rejects a file named just "json", whose last section is its
        // whole name.
        if (entry.isDir()) listing.folders << entry.absoluteFilePath();
        else if (entry.isFile() && fileExtensions.contains(entry.fileName().section(QLatin1Char('.'), -1).toLower()) &&
                 entry.fileName().contains(QLatin1Char('.')))
            listing.files << entry.absoluteFilePath();
    }
    const auto byName = [](const QString &a, const QString &b) {
        return QFileInfo(a).fileName() < QFileInfo(b).fileName();
    };
    std::sort(listing.folders.begin(), listing.folders.end(), byName);
    std::sort(listing.files.begin(), listing.files.end(), byName);
    return listing;
}

QString parentFolder(const QString &folder) {
    QDir dir(folder);
    // cdUp also fails when the parent does not exist, and the folder is then returned as given.
    if (!dir.cdUp()) return folder;
    return dir.absolutePath();
}

QString downloadsOrDocuments(const AppFolders &folders) {
    try {
        if (const auto downloads = folders.downloadsFolder()) return *downloads;
    } catch (const std::exception &) {
        // No downloads folder to be had: the documents folder serves.
    }
    return folders.documentsFolder();
}

QString exportPreviewText(const ProfileEncodeResult &encoded, ProfileExportFormat format) {
    // The CRC is padded to eight hex digits: 0xBEEF shows as 0x0000beef.
    if (format == ProfileExportFormat::binary)
        return QStringLiteral("(binary data \u2014 %1 bytes, CRC-32: 0x%2)")
            .arg(encoded.bytes.size())
            .arg(encoded.crc, 8, 16, QLatin1Char('0'));
    return QString::fromUtf8(encoded.bytes.left(utf8Boundary(encoded.bytes, kExportPreviewBytes)));
}

QCoro::Task<std::optional<QByteArray>> readFileBytes(QString path, ProgressReporter reporter) {
    QFile file(path);
    // Measured once, and the loop aims at this length: bytes appended meanwhile are ignored, and a
    // file that shrinks ends the loop early with what was read. An empty or missing file gives an
    // empty array, not none.
    const qint64 length = QFileInfo(path).size();
    if (length < 1) co_return QByteArray();
    if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
    const auto kilobytes = [](qint64 bytes) { return QString::number(std::llround(double(bytes) / 1024.0)); };
    QByteArray bytes;
    while (bytes.size() < length) {
        const QByteArray chunk = file.read(std::min(kProfileReadChunk, length - bytes.size()));
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError) co_return std::nullopt;
            break;
        }
        bytes += chunk;
        reporter.setProgress(double(bytes.size()) / double(length));
        reporter.setMessage(kilobytes(bytes.size()) + QStringLiteral(" KB / ") + kilobytes(length) +
                            QStringLiteral(" KB"));
        // A zero sleep returns to the event loop, which can then repaint; after the last chunk
        // there is nothing to wait for.
        if (bytes.size() < length) co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    co_return bytes;
}

} // namespace pos
