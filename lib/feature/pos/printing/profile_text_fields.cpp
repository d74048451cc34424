/*
 * Turns printer profiles and receipt elements into lists of named text values and builds them
 * again from a lookup by the same names. The lookup hands back an optional value that may be text,
 * a flag or a number, and small converters bring it to the type a field needs. A value that is
 * absent or unreadable becomes a default or none, whereas a port out of range or a whole number
 * given as a non-finite real throws and fails the record. The rules passed to the readers decide
 * how empty text, missing ids and automatic printing are treated. Strict decoding, number spelling
 * and failure wording live here too.
 */
#include "feature/pos/printing/profile_text_fields.h"

#include "core/errors/app_exception.h"

#include <QStringDecoder>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace pos::profile_files {

namespace {

std::optional<QString> textOf(const std::optional<FieldValue> &value) {
    if (!value) return std::nullopt;
    if (const auto *text = std::get_if<QString>(&*value)) return *text;
    if (const auto *flag = std::get_if<bool>(&*value)) return flagText(*flag);
    if (const auto *integer = std::get_if<qint64>(&*value)) return QString::number(*integer);
    // Gives back the stored spelling, not a reformatted value; formatting the number 1.50 again
    // would yield 1.5.
    if (const auto *number = std::get_if<SpelledNumber>(&*value)) return number->spelling;
    // std::get throws on a type not tested above, so a further kind of value needs its own line
    // before this one.
    return realText(std::get<double>(*value));
}

// The number a spelled number holds, as a plain value.
std::optional<FieldValue> numberOf(const std::optional<FieldValue> &value) {
    if (const auto *number = value ? std::get_if<SpelledNumber>(&*value) : nullptr)
        return std::visit([](auto v) { return FieldValue(v); }, number->value);
    return value;
}

std::optional<double> realOf(const std::optional<FieldValue> &given) {
    const auto value = numberOf(given);
    if (!value) return std::nullopt;
    if (const auto *real = std::get_if<double>(&*value)) return *real;
    if (const auto *integer = std::get_if<qint64>(&*value)) return static_cast<double>(*integer);
    if (const auto *text = std::get_if<QString>(&*value)) return parseReal(*text);
    // A flag is no number and ends here as none.
    return std::nullopt;
}

std::optional<int> narrow(qint64 value) {
    // Out of range gives none instead of a wrapped number, so 2147483648 ends as the caller's
    // fallback.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

// A YAML real is cut toward zero; one that is not finite fails the record. None: unreadable.
std::optional<qint64> wholeOf(const char *key, const std::optional<FieldValue> &given) {
    const auto value = numberOf(given);
    if (!value) return std::nullopt;
    if (const auto *real = std::get_if<double>(&*value)) {
        // Only a typed real gets here. The text "NaN" goes through parseInteger below, counts as
        // unreadable and leads to the fallback.
        if (!std::isfinite(*real)) throw ProfileFileError(std::string(key) + " is not a finite number");
        // 3.9 becomes 3 and -3.9 becomes -3.
        const double cut = std::trunc(*real);
        // The bounds lie just inside the 64-bit range, because casting a double beyond that range
        // is undefined.
        if (cut < -9.2e18 || cut > 9.2e18) return std::nullopt;
        return static_cast<qint64>(cut);
    }
    if (const auto *integer = std::get_if<qint64>(&*value)) return *integer;
    // Text must be a whole number already: "3.9" is unreadable here, although a typed real 3.9 is
    // cut to 3.
    if (const auto *text = std::get_if<QString>(&*value)) return parseInteger(*text);
    return std::nullopt;
}

int integerOf(const char *key, const std::optional<FieldValue> &value, int fallback) {
    const auto whole = wholeOf(key, value);
    if (!whole) return fallback;
    // The fallback serves twice, for an unreadable value and for one too large for an int.
    return narrow(*whole).value_or(fallback);
}

// Unreadable gives the usual port; a number outside the range of ports fails the profile.
int portOf(const std::optional<FieldValue> &value) {
    const auto whole = wholeOf("port", value);
    if (!whole) return 9100;
    // Checked at 64 bits, before the cast; otherwise 4294976396 could wrap to 9100 and pass as a
    // port.
    checkPort(*whole);
    return static_cast<int>(*whole);
}

// Only the exact text "true" counts, so "TRUE", "1" and an absent value are all false. A typed
// flag matches because textOf spells it the same way.
bool isTrue(const std::optional<FieldValue> &value) { return textOf(value) == QStringLiteral("true"); }

template <class E> E enumOf(const std::optional<FieldValue> &value, E fallback) {
    const auto text = textOf(value);
    if (!text) return fallback;
    // An unknown name gives the same fallback as an absent value, without an error.
    return enumFromName<E>(text->toStdString()).value_or(fallback);
}

std::optional<QString> optionalText(const std::optional<FieldValue> &value, const TextReadRules &rules) {
    auto text = textOf(value);
    // A format that writes absent and empty alike needs this rule, or absent fields would come
    // back as empty texts.
    if (text && text->isEmpty() && rules.emptyOptionalTextIsAbsent) return std::nullopt;
    return text;
}

QDateTime dateOf(const std::optional<FieldValue> &value, const QDateTime &now) {
    const auto text = textOf(value);
    if (!text) return now;
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    return time.isValid() ? time : now;
}

// The last member is true for free text and dates, and false for flags, numbers and enum names,
// whose spelling this code chooses itself.
TextField text(const char *key, const std::optional<QString> &value) { return {key, value, true}; }
TextField plain(const char *key, QString value) { return {key, std::move(value), false}; }
TextField measure(const char *key, const std::optional<double> &value) {
    // An absent measure stays absent and is not written as 0.0.
    return {key, value ? std::optional<QString>(realText(*value)) : std::nullopt, false};
}

// Digits with an optional leading sign, nothing else.
bool isSignedDigits(QStringView text) {
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) text = text.mid(1);
    // Catches a sign that stands alone as well as empty text.
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace

QString decodeUtf8Strict(const QByteArray &bytes) {
    // Every text reader starts here, so no reader walks a file no profile set reaches.
    if (bytes.size() > kMaxProfileFileBytes) throw ProfileFileError(profileFileTooLargeText(bytes.size()).toStdString());
    // Stateless makes a sequence cut off at the end of the bytes an error; otherwise it would be
    // held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts only when its result is turned into a QString, so this must come before
    // hasError is asked.
    QString text = decoder(bytes);
    if (decoder.hasError()) throw ProfileFileError("the bytes are not valid UTF-8");
    return text;
}

QString failureText(const std::exception_ptr &error) {
    try {
        // Rethrowing is how the type behind the pointer is found. The pointer must not be null, so
        // callers take it inside a catch block.
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message;
    } catch (const std::exception &e) {
        // The JSON library puts its own exception id in front ("[json.exception.type_error.302] ").
        QString text = QString::fromUtf8(e.what());
        if (text.startsWith(QLatin1String("[json.exception."))) text = text.mid(text.indexOf(QLatin1String("] ")) + 2);
        return text;
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

void reportProgress(const ProfileProgress &onProgress, qsizetype done, qsizetype count, double share) {
    // The count test avoids dividing by zero. One of four done with a share of 0.9 reports 0.225.
    if (onProgress && count > 0) onProgress(static_cast<double>(done) / static_cast<double>(count) * share);
}

// U+FEFF, the byte order mark, is not a space to QChar, so it is named here to be trimmed like
// one.
bool isWhiteSpace(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }

QString withoutLeadingSpace(const QString &text) {
    qsizetype start = 0;
    while (start < text.size() && isWhiteSpace(text.at(start))) ++start;
    return text.mid(start);
}

ProfileDecodeResult failedDecode(ProfileExportFormat format, const QString &prefix) {
    // Call it only inside a catch block, because it reads the exception being handled. The result
    // carries no profiles.
    ProfileDecodeResult result;
    result.format = format;
    result.errors.append(prefix + failureText(std::current_exception()));
    return result;
}

void checkPort(qint64 port) {
    // Both ends are allowed: 1 and 65535 pass, 0 and 65536 throw.
    if (port < 1 || port > 65535)
        throw ProfileFileError(QStringLiteral("port %1 is outside 1\u201365535").arg(port).toStdString());
}

QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString realText(double value) {
    // parseReal refuses these words, so a value written this way reads back from text as
    // unreadable.
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    std::array<char, 400> buffer{};
    const double size = std::fabs(value);
    // Plain decimals between a millionth and 1e21, exponent form outside, as people write them.
    const auto style =
        (size == 0.0 || (size >= 1e-6 && size < 1e21)) ? std::chars_format::fixed : std::chars_format::scientific;
    // Given no precision, to_chars writes the shortest digits that read back as the same double,
    // so 0.1 stays "0.1".
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, style).ptr;
    QString out = QString::fromLatin1(buffer.data(), end - buffer.data());
    if (out.contains(QLatin1Char('.'))) return out;
    const qsizetype exponent = out.indexOf(QLatin1Char('e'));
    // A real always shows a decimal point, which sets it apart from an integer: 20 is written
    // "20.0".
    if (exponent < 0) return out + QStringLiteral(".0");
    // The point goes before the exponent, so "1e+21" becomes "1.0e+21".
    return out.insert(exponent, QStringLiteral(".0"));
}

QString dateText(const QDateTime &time) { return time.toString(Qt::ISODateWithMs); }

std::optional<qint64> parseInteger(const QString &text) {
    const QString trimmed = text.trimmed();
    // Refuses "3.0" and "1e3"; the conversion below then fails only on numbers beyond 64 bits.
    if (!isSignedDigits(trimmed)) return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<double> parseReal(const QString &text) {
    QString trimmed = text.trimmed();
    // from_chars takes neither a leading "+" nor the spellings of infinity and NaN.
    if (trimmed.startsWith(QLatin1Char('+'))) trimmed.remove(0, 1);
    const QStringView digits = QStringView(trimmed).mid(trimmed.startsWith(QLatin1Char('-')) ? 1 : 0);
    // The first character after a minus must be a digit or a point, which shuts out words such as
    // inf and nan.
    if (digits.isEmpty() || !(digits.front().isDigit() || digits.front() == QLatin1Char('.'))) return std::nullopt;
    for (QChar c : digits)
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('e') || c == QLatin1Char('E') ||
              c == QLatin1Char('+') || c == QLatin1Char('-')))
            return std::nullopt;
    const QByteArray latin = trimmed.toLatin1();
    double value = 0;
    const auto [end, error] = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    // The whole text has to be used up: "1.5.2" stops after 1.5 and gives none, as does "1e999",
    // which overflows.
    if (error != std::errc() || end != latin.constData() + latin.size()) return std::nullopt;
    return value;
}

std::optional<double> parseDoubleOpt(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return parseReal(*text);
}

QList<TextField> profileFields(const PrinterProfileEntity &p) {
    return {text("id", p.id), text("name", p.name), plain("isDefault", flagText(p.isDefault)),
            text("createdAt", dateText(p.createdAt)), text("updatedAt", dateText(p.updatedAt))};
}

// The keys must match those readProfile asks for; nothing ties the two together at compile time,
// and a mismatch would read back as the default.
QList<TextField> configFields(const PrinterConfig &c) {
    return {text("name", c.name),
            plain("paperWidth", enumName(c.paperWidth)),
            plain("connectionType", enumName(c.connectionType)),
            plain("printerLanguage", enumName(c.printerLanguage)),
            text("ipAddress", c.ipAddress),
            plain("port", QString::number(c.port)),
            text("bluetoothDeviceId", c.bluetoothDeviceId),
            text("bluetoothDeviceName", c.bluetoothDeviceName),
            text("bluetoothServiceUuid", c.bluetoothServiceUuid),
            text("bluetoothCharacteristicUuid", c.bluetoothCharacteristicUuid),
            text("usbDevicePath", c.usbDevicePath),
            plain("autoPrintOnPayment", flagText(c.autoPrintOnPayment)),
            plain("maxRetries", QString::number(c.maxRetries)),
            plain("retryDelayMs", QString::number(c.retryDelayMs))};
}

QList<TextField> templateFields(const ReceiptTemplateEntity &t) {
    return {plain("showLogo", flagText(t.showLogo)), measure("logoHeightMm", t.logoHeightMm)};
}

QList<TextField> elementFields(const ReceiptTemplateElement &e) {
    return {plain("type", enumName(e.type)),
            plain("visible", flagText(e.visible)),
            plain("order", QString::number(e.order)),
            plain("alignment", enumName(e.alignment)),
            plain("bold", flagText(e.bold)),
            plain("doubleHeight", flagText(e.doubleHeight)),
            text("inputValue", e.inputValue),
            text("customText", e.customText),
            text("imagePath", e.imagePath),
            measure("fontSize", e.fontSize),
            text("fontFamily", e.fontFamily),
            text("fontColor", e.fontColor),
            measure("letterSpacing", e.letterSpacing),
            measure("lineSpacing", e.lineSpacing),
            plain("lineStyle", enumName(e.lineStyle)),
            plain("qrDataSource", enumName(e.qrDataSource)),
            measure("qrSizeMm", e.qrSizeMm),
            text("qrCustomData", e.qrCustomData),
            measure("imageWidthMm", e.imageWidthMm),
            measure("imageHeightMm", e.imageHeightMm)};
}

PrinterProfileEntity readProfile(const FieldLookup &profile, const FieldLookup &config,
                                 const FieldLookup &receiptTemplate, const TextReadRules &rules) {
    // Taken once, so a profile that lacks both dates gets the same moment for each.
    const QDateTime now = QDateTime::currentDateTime();
    PrinterProfileEntity p;
    // Ids are made per profile, so two profiles of one file never replace each other when saved.
    p.id = textOf(profile("id")).value_or(rules.makeIdWhenMissing ? PrinterProfileEntity::newId() : QString());
    // The default is for an absent name only; an empty one stays empty.
    p.name = textOf(profile("name")).value_or(QStringLiteral("Imported"));
    p.isDefault = isTrue(profile("isDefault"));
    p.createdAt = dateOf(profile("createdAt"), now);
    p.updatedAt = dateOf(profile("updatedAt"), now);

    // The kind, dpi, charset, inversion and output mode are not carried: the defaults of a receipt printer.
    PrinterConfig &c = p.config;
    // The defaults come from the freshly built configuration, so each is read before the field is
    // overwritten.
    c.name = textOf(config("name")).value_or(c.name);
    c.paperWidth = enumOf(config("paperWidth"), c.paperWidth);
    c.connectionType = enumOf(config("connectionType"), c.connectionType);
    c.printerLanguage = enumOf(config("printerLanguage"), c.printerLanguage);
    // Not passed through optionalText, so an empty address stays empty under either rule.
    c.ipAddress = textOf(config("ipAddress")).value_or(c.ipAddress);
    c.port = portOf(config("port"));
    c.bluetoothDeviceId = optionalText(config("bluetoothDeviceId"), rules);
    c.bluetoothDeviceName = optionalText(config("bluetoothDeviceName"), rules);
    c.bluetoothServiceUuid = optionalText(config("bluetoothServiceUuid"), rules);
    c.bluetoothCharacteristicUuid = optionalText(config("bluetoothCharacteristicUuid"), rules);
    c.usbDevicePath = optionalText(config("usbDevicePath"), rules);
    // A missing value counts as true under the first rule, since none differs from "false", and as
    // false under the second.
    const auto autoPrint = textOf(config("autoPrintOnPayment"));
    c.autoPrintOnPayment =
        rules.autoPrintUnlessFalse ? autoPrint != QStringLiteral("false") : autoPrint == QStringLiteral("true");
    c.maxRetries = integerOf("maxRetries", config("maxRetries"), 3);
    c.retryDelayMs = integerOf("retryDelayMs", config("retryDelayMs"), 2000);

    p.receiptTemplate.showLogo = isTrue(receiptTemplate("showLogo"));
    p.receiptTemplate.logoHeightMm = realOf(receiptTemplate("logoHeightMm")).value_or(20.0);
    return p;
}

ReceiptTemplateElement readElement(const FieldLookup &element, const TextReadRules &rules) {
    // An unknown type name does not fail the element; it turns into custom text.
    ReceiptTemplateElement e(enumOf(element("type"), ReceiptElementType::customText));
    e.visible = isTrue(element("visible"));
    e.order = integerOf("order", element("order"), 0);
    e.inputValue = optionalText(element("inputValue"), rules);
    e.customText = optionalText(element("customText"), rules);
    e.imagePath = optionalText(element("imagePath"), rules);
    e.alignment = enumOf(element("alignment"), TextAlignLabel::left);
    e.bold = isTrue(element("bold"));
    e.doubleHeight = isTrue(element("doubleHeight"));
    // Has no fallback, so an unreadable size stays unset, unlike the QR size below, which becomes
    // 25.0.
    e.fontSize = realOf(element("fontSize"));
    e.fontFamily = optionalText(element("fontFamily"), rules);
    e.fontColor = optionalText(element("fontColor"), rules);
    e.letterSpacing = realOf(element("letterSpacing"));
    e.lineSpacing = realOf(element("lineSpacing"));
    e.lineStyle = enumOf(element("lineStyle"), LineStyle::solid);
    e.qrDataSource = enumOf(element("qrDataSource"), QrDataSource::transactionId);
    e.qrSizeMm = realOf(element("qrSizeMm")).value_or(25.0);
    e.qrCustomData = optionalText(element("qrCustomData"), rules);
    e.imageWidthMm = realOf(element("imageWidthMm"));
    e.imageHeightMm = realOf(element("imageHeightMm"));
    return e;
}

} // namespace pos::profile_files
