/*
 * Writes printer profiles as a CSV text of two marked sections and reads such a text back. On
 * writing, the named fields of a profile, its configuration and its template merge into one row,
 * and its receipt elements become rows of the second section that carry the profile's id. On
 * reading, the text is cut into records, the markers are found, and rows become maps from header
 * name to cell, from which the shared field readers take their values. Element rows rejoin their
 * profile by id. A broken file structure gives a single error and no profiles, while a profile row
 * that fails costs only itself.
 */
#include "feature/pos/printing/printer_profile_serializer.h"
#include "feature/pos/printing/profile_text_fields.h"

#include <QHash>

namespace pos::profile_files {

namespace {

// A marker must equal a whole record; trailing white space is already cut by then, but leading
// white space is not.
const QString kProfilesMarker = QStringLiteral("[PROFILES]");
const QString kElementsMarker = QStringLiteral("[ELEMENTS]");
// The CSV names of the profile's own, the configuration's and the template's fields, in column order.
const QStringList kProfileColumns =
    QStringLiteral("profileId,profileName,isDefault,createdAt,updatedAt,configName,paperWidth,connectionType,"
                   "printerLanguage,ipAddress,port,bluetoothDeviceId,bluetoothDeviceName,bluetoothServiceUuid,"
                   "bluetoothCharacteristicUuid,usbDevicePath,autoPrintOnPayment,maxRetries,retryDelayMs,showLogo,"
                   "logoHeightMm")
        .split(QLatin1Char(','));
// The first column comes from the owning profile, not from the element's own fields. This order
// governs writing only, since reading goes by the header's names.
const QStringList kElementColumns =
    QStringLiteral("profileId,type,visible,order,inputValue,customText,imagePath,alignment,bold,doubleHeight,fontSize,"
                   "fontFamily,fontColor,letterSpacing,lineSpacing,lineStyle,qrDataSource,qrSizeMm,qrCustomData,"
                   "imageWidthMm,imageHeightMm")
        .split(QLatin1Char(','));

using Row = QHash<QString, QString>;

// Quoted when a reader would split or trim it otherwise: a comma, a double quote, a line feed or
// carriage return (RFC 4180), or white space at either end.
QString csvQuote(const QString &value) {
    const bool plain = !value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) &&
                       !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')) &&
                       (value.isEmpty() || (!isWhiteSpace(value.front()) && !isWhiteSpace(value.back())));
    if (plain) return value;
    QString quoted = value;
    // Inner quotes are doubled before the outer pair is added, so 5" roll becomes "5"" roll" and
    // the outer pair stays single.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// One line: the cells of `row` in the order of `columns`, absent values as empty cells.
QString csvRow(const QStringList &columns, const QHash<QString, std::optional<QString>> &row) {
    // Walks the columns, not the row, so a field whose key is no column is dropped. Absent and
    // empty values both become an empty cell, which is why reading treats an empty optional text
    // as absent.
    QStringList cells;
    for (const QString &column : columns) cells.append(csvQuote(row.value(column).value_or(QString())));
    return cells.join(QLatin1Char(',')) + QLatin1Char('\n');
}

// The CSV column of a field whose name the profile row holds twice (the profile's and the printer's name).
using Renames = QHash<QString, QString>;
// All of a profile's fields share one row; without the renames the configuration's name would
// overwrite the profile's.
const Renames kProfileRenames{{QStringLiteral("id"), QStringLiteral("profileId")},
                              {QStringLiteral("name"), QStringLiteral("profileName")}};
const Renames kConfigRenames{{QStringLiteral("name"), QStringLiteral("configName")}};

QString columnOf(const char *key, const Renames &renames) {
    const QString name = QString::fromLatin1(key);
    return renames.value(name, name);
}

void addFields(QHash<QString, std::optional<QString>> &row, const QList<TextField> &fields,
               const Renames &renames = {}) {
    for (const auto &f : fields) row.insert(columnOf(f.key, renames), f.value);
}

// Records are cut at line feeds outside quoted cells; trailing white space (a CR too) goes.
QStringList csvRecords(const QString &text) {
    QStringList records;
    QString current;
    bool quoted = false;
    // True at the start of a record and just after a comma, the only places where a quote opens a
    // quoted cell.
    bool cellStart = true;
    qsizetype line = 1;
    qsizetype quoteLine = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Counts line feeds inside quoted cells too, so the error below names a line of the file,
        // not a record.
        if (c == QLatin1Char('\n')) ++line;
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    // Both quotes are kept because parseCsvRow undoes the doubling later; skipping
                    // the second one stops it from closing the cell.
                    current += QStringLiteral("\"\"");
                    ++i;
                    continue;
                }
                quoted = false;
                cellStart = false;
            }
            current += c;
            continue;
        }
        if (c == QLatin1Char('\n')) {
            records.append(current);
            current.clear();
            cellStart = true;
            continue;
        }
        // A quote in the middle of a cell, as in 5" roll, is ordinary text and does not hide the
        // next line feed.
        if (c == QLatin1Char('"') && cellStart) {
            quoted = true;
            quoteLine = line;
        }
        cellStart = c == QLatin1Char(',');
        current += c;
    }
    // Without its closing quote the rest of the file would be one cell, and its rows lost unseen.
    if (quoted)
        throw ProfileFileError(QStringLiteral("the quoted cell opened on line %1 is never closed").arg(quoteLine).toStdString());
    // Takes in a last record without a line feed. A text that ends in one adds an empty record
    // here, which dataRows skips.
    records.append(current);
    for (QString &record : records) {
        qsizetype end = record.size();
        while (end > 0 && isWhiteSpace(record.at(end - 1))) --end;
        // Lets files with CR LF line ends match the markers. It would also cut white space off an
        // unquoted last cell, hence the quoting of such values in csvQuote.
        record.truncate(end);
    }
    return records;
}

// Each round either moves `i` forward or leaves the loop. An empty record gives one empty cell,
// and a,,b gives three cells with the middle one empty.
QStringList parseCsvRow(const QString &record) {
    QStringList cells;
    qsizetype i = 0;
    const qsizetype n = record.size();
    while (true) {
        QString cell;
        if (i < n && record.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (record.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && record.at(i + 1) == QLatin1Char('"')) {
                        // Two quotes inside a quoted cell stand for one, which undoes csvQuote.
                        cell += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += record.at(i++);
            }
            cells.append(cell);
            // What follows a closing quote up to the next comma is a cell of its own.
            if (i >= n) break;
            if (record.at(i) == QLatin1Char(',')) {
                ++i;
                // A comma at the very end announces one more cell, so "a", gives two cells, the
                // second empty.
                if (i >= n) {
                    cells.append(QString());
                    break;
                }
            }
            continue;
        }
        const qsizetype comma = record.indexOf(QLatin1Char(','), i);
        if (comma < 0) {
            cells.append(record.mid(i));
            break;
        }
        cells.append(record.mid(i, comma - i));
        i = comma + 1;
        // The same rule for unquoted cells: a, gives a and an empty cell, which keeps the cell
        // count level with the header.
        if (i >= n) {
            cells.append(QString());
            break;
        }
    }
    return cells;
}

// No profile field comes near these; a file beyond them was not written as a profile file.
constexpr qsizetype kMaxCsvColumns = 64;
// Counted in QString's UTF-16 units, so 65536 of them.
constexpr qsizetype kMaxCsvCellChars = 64 * 1024;

// The cells of record `r`, refused in words when the record cannot be a profile file's.
QStringList checkedCsvRow(const QStringList &records, qsizetype r) {
    const QStringList cells = parseCsvRow(withoutLeadingSpace(records[r]));
    QString fault;
    if (cells.size() > kMaxCsvColumns)
        fault = QStringLiteral("%1 columns; a profile file has at most %2").arg(cells.size()).arg(kMaxCsvColumns);
    for (const QString &cell : cells)
        if (fault.isEmpty() && cell.size() > kMaxCsvCellChars)
            fault = QStringLiteral("a cell of %1 characters; a profile field holds at most %2")
                        .arg(cell.size())
                        .arg(kMaxCsvCellChars);
    // The number counts records from 1, so it lags behind the line number after a quoted cell with
    // line feeds. The throw leaves dataRows as well and so ends the reading of the whole file.
    if (!fault.isEmpty()) throw ProfileFileError(QStringLiteral("record %1 has %2").arg(r + 1).arg(fault).toStdString());
    return cells;
}

// The data rows of the records [from, to): cells stored under the header's names.
QList<Row> dataRows(const QStringList &records, qsizetype headerAt, qsizetype to) {
    QList<Row> rows;
    // A marker that is the last record has no header after it and yields no rows.
    if (headerAt < 0 || headerAt >= records.size()) return rows;
    const QStringList header = checkedCsvRow(records, headerAt);
    for (qsizetype r = headerAt + 1; r < to; ++r) {
        // Covers the blank line the writer puts between the sections.
        if (withoutLeadingSpace(records[r]).isEmpty()) continue;
        const QStringList cells = checkedCsvRow(records, r);
        // Keeps cells[k] below within range; cells beyond the header's length are ignored.
        if (cells.size() < header.size()) continue;
        Row row;
        // Keyed by header name, so the columns may stand in a different order. If a name occurs
        // twice, the later cell wins.
        for (qsizetype k = 0; k < header.size(); ++k) row.insert(header[k], cells[k]);
        rows.append(row);
    }
    return rows;
}

FieldLookup rowLookup(const Row &row, const Renames &renames = {}) {
    // The row is captured by reference and must outlive the lookup. The renames are copied,
    // because the default argument is a temporary that ends with the call.
    return [&row, renames](const char *key) -> std::optional<FieldValue> {
        const auto it = row.constFind(columnOf(key, renames));
        // A missing column reads as none, while an empty cell reads as empty text.
        if (it == row.constEnd()) return std::nullopt;
        return FieldValue(*it);
    };
}

// Automatic printing needs an explicit "true", and a profile without an id column keeps an empty
// id.
const TextReadRules kCsvRules{
    .emptyOptionalTextIsAbsent = true, .autoPrintUnlessFalse = false, .makeIdWhenMissing = false};

// What an element row that cannot be read becomes: a visible blank line, everything else at its default.
ReceiptTemplateElement blankLineElement() { return ReceiptTemplateElement(ReceiptElementType::blankLine); }

} // namespace

ProfileEncodeResult encodeCsvFile(const QList<PrinterProfileEntity> &profiles, const ProfileProgress &onProgress) {
    // Both sections grow during one pass over the profiles and are joined at the end.
    QString profileLines =
        kProfilesMarker + QLatin1Char('\n') + kProfileColumns.join(QLatin1Char(',')) + QLatin1Char('\n');
    QString elementLines =
        kElementsMarker + QLatin1Char('\n') + kElementColumns.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        const auto &p = profiles[i];
        QHash<QString, std::optional<QString>> row;
        addFields(row, profileFields(p), kProfileRenames);
        addFields(row, configFields(p.config), kConfigRenames);
        addFields(row, templateFields(p.receiptTemplate));
        profileLines += csvRow(kProfileColumns, row);
        for (const auto &element : p.receiptTemplate.elements) {
            QHash<QString, std::optional<QString>> cells;
            addFields(cells, elementFields(element));
            // elementFields knows nothing of the owner, so the id that ties the element to its
            // profile is added here.
            cells.insert(QStringLiteral("profileId"), p.id);
            elementLines += csvRow(kElementColumns, cells);
        }
        // Stops at 0.9: two profiles report 0.45 and then 0.9, leaving the last tenth to the
        // caller.
        reportProgress(onProgress, i + 1, profiles.size(), 0.9);
    }
    return {(profileLines + QLatin1Char('\n') + elementLines).toUtf8(), 0, {}};
}

ProfileDecodeResult decodeCsvFile(const QByteArray &bytes) {
    ProfileDecodeResult result;
    result.format = ProfileExportFormat::csv;
    try {
        const QStringList records = csvRecords(decodeUtf8Strict(bytes));
        const qsizetype profileMarker = records.indexOf(kProfilesMarker);
        if (profileMarker < 0) {
            result.errors.append(QStringLiteral("Missing [PROFILES] section"));
            return result;
        }
        const qsizetype elementMarker = records.indexOf(kElementsMarker);
        // Without an elements section the profile rows run to the last record.
        const qsizetype profilesEnd = elementMarker > 0 ? elementMarker : records.size();
        const QList<Row> profileRows = dataRows(records, profileMarker + 1, profilesEnd);
        const QList<Row> elementRows =
            elementMarker >= 0 ? dataRows(records, elementMarker + 1, records.size()) : QList<Row>{};

        // The inner try confines a failure, such as a port out of range, to its own profile.
        for (qsizetype k = 0; k < profileRows.size(); ++k) {
            const Row &row = profileRows[k];
            try {
                // Three views of the same row: the key "name" finds profileName through the first
                // and configName through the second.
                auto profile = readProfile(rowLookup(row, kProfileRenames), rowLookup(row, kConfigRenames),
                                           rowLookup(row), kCsvRules);
                for (const Row &elementRow : elementRows) {
                    const auto owner = elementRow.constFind(QStringLiteral("profileId"));
                    // Elements keep their file order. Rows whose id matches no profile are left
                    // out, and two profiles with the same id both receive them.
                    if (owner == elementRow.constEnd() || *owner != profile.id) continue;
                    try {
                        profile.receiptTemplate.elements.append(readElement(rowLookup(elementRow), kCsvRules));
                    } catch (...) {
                        profile.receiptTemplate.elements.append(blankLineElement());
                    }
                }
                result.profiles.append(std::move(profile));
            } catch (...) {
                // The number counts from 0 over the rows dataRows kept, so blank and short rows do
                // not count.
                result.errors.append(QStringLiteral("Profile row [%1]: ").arg(k) +
                                     failureText(std::current_exception()));
            }
        }
    } catch (...) {
        // A failure of the file as a whole replaces whatever was collected with this one error.
        result.profiles.clear();
        result.errors = {QStringLiteral("CSV parse error: ") + failureText(std::current_exception())};
    }
    return result;
}

} // namespace pos::profile_files

namespace pos {

ProfileEncodeResult PrinterProfileSerializer::encodeCsv(const QList<PrinterProfileEntity> &profiles,
                                                        const ProfileProgress &onProgress) {
    return profile_files::encodeCsvFile(profiles, onProgress);
}

ProfileDecodeResult PrinterProfileSerializer::decodeCsv(const QByteArray &bytes) {
    return profile_files::decodeCsvFile(bytes);
}

} // namespace pos
