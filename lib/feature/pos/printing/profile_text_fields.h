#pragma once

// What the profile file formats share: strict text decoding, failure texts, progress, and the
// fixed field set of the three text formats (CSV, XML, YAML) with their value forms and reading
// defaults. Only the serializer's own files include this.

#include "feature/pos/printing/profile_export_format.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <variant>

namespace pos::profile_files {

// A conversion failure inside one profile or element (the "<failure>" of the messages).
class ProfileFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict UTF-8: throws ProfileFileError at the first malformed sequence, or for a file above
// kMaxProfileFileBytes.
QString decodeUtf8Strict(const QByteArray &bytes);
// The description of a caught failure.
QString failureText(const std::exception_ptr &error);
// Calls onProgress (when set) with (done ÷ count) × share.
void reportProgress(const ProfileProgress &onProgress, qsizetype done, qsizetype count, double share);
bool isWhiteSpace(QChar c); // Unicode white space or a byte order mark
QString withoutLeadingSpace(const QString &text);
// Inside a catch: a result of the format whose only entry is the prefix and the failure's text.
ProfileDecodeResult failedDecode(ProfileExportFormat format, const QString &prefix);

// Throws ProfileFileError naming the field when a printer port lies outside 1–65535.
void checkPort(qint64 port);

// --- Value forms of the text formats ---
QString flagText(bool value);
// The shortest text that reads back to the same value, always with a fraction ("20.0", "2.5").
QString realText(double value);
QString dateText(const QDateTime &time);
// Decimal with an optional sign and blanks around; none for anything else or out of range.
std::optional<qint64> parseInteger(const QString &text);
// Decimal with optional sign, fraction and exponent, blanks around; none for anything else.
std::optional<double> parseReal(const QString &text);
// Absent or empty gives none, else the number (none when unreadable).
std::optional<double> parseDoubleOpt(const std::optional<QString> &text);

// --- Writing: the fields of each record in the order the XML and YAML writers use ---
struct TextField {
    const char *key;
    std::optional<QString> value; // none: an absent optional value
    bool isText;                  // free text (escaped or quoted by the format), not a name, flag or number
};
// id, name, isDefault, createdAt, updatedAt.
QList<TextField> profileFields(const PrinterProfileEntity &profile);
// name, paperWidth, ... retryDelayMs (14 fields; the kind, dpi, charset, inversion and output mode are not carried).
QList<TextField> configFields(const PrinterConfig &config);
// showLogo, logoHeightMm.
QList<TextField> templateFields(const ReceiptTemplateEntity &receiptTemplate);
// type, visible, order, alignment, bold, doubleHeight, then the texts and measures (20 fields).
QList<TextField> elementFields(const ReceiptTemplateElement &element);

// --- Reading ---
// A number as a file spells it: the number for number fields, the spelling for text fields
// ("1.5e3" stays that text).
struct SpelledNumber {
    std::variant<qint64, double> value;
    QString spelling;
};
// One field as a format holds it: CSV and XML give texts, YAML typed scalars.
using FieldValue = std::variant<QString, bool, qint64, double, SpelledNumber>;
// The value under a key; none when the key is missing or its value null.
using FieldLookup = std::function<std::optional<FieldValue>(const char *key)>;

struct TextReadRules {
    bool emptyOptionalTextIsAbsent; // CSV: an empty cell is no value
    bool autoPrintUnlessFalse;      // XML and YAML: only "false" turns printing on payment off
    bool makeIdWhenMissing;         // XML and YAML: a profile without an id gets a fresh one
};
// The profile from its own, its configuration's and its template's fields; no elements yet.
// Throws ProfileFileError for a value no field can take (a YAML number that is not finite).
PrinterProfileEntity readProfile(const FieldLookup &profile, const FieldLookup &config,
                                 const FieldLookup &receiptTemplate, const TextReadRules &rules);
ReceiptTemplateElement readElement(const FieldLookup &element, const TextReadRules &rules);

} // namespace pos::profile_files
