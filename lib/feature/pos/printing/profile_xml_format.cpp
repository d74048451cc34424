#include "feature/pos/printing/printer_profile_serializer.h"
#include "feature/pos/printing/profile_text_fields.h"

#include <QHash>
#include <QRegularExpression>

#include <array>
#include <optional>

namespace pos::profile_files {

namespace {

using Attributes = QHash<QString, QString>;

// Whether XML 1.0 can carry the character at all (as itself or as a reference).
bool isXmlChar(const QString &text, qsizetype i) {
    const char16_t c = text.at(i).unicode();
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c == 0xFFFE || c == 0xFFFF) return false;
    if (QChar::isHighSurrogate(c)) return i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    if (QChar::isLowSurrogate(c)) return i > 0 && text.at(i - 1).isHighSurrogate();
    return true;
}

// The characters XML 1.0 cannot carry, met while writing, for the export to name.
struct XmlDropped {
    QString profile;
    QStringList warnings;

    void note(const char *field, const QString &text, qsizetype i) {
        const QString what = QStringLiteral("U+%1").arg(uint(text.at(i).unicode()), 4, 16, QLatin1Char('0')).toUpper();
        warnings.append(QStringLiteral("Profile \"%1\", field %2: XML cannot carry the character %3; it was left out.")
                            .arg(profile, QLatin1String(field), what));
    }
};

// An attribute value as every XML reader gives it back: markup characters as references, line
// feeds, tabs and carriage returns as character references (a reader turns them raw into
// blanks), and what XML 1.0 cannot carry left out, each named in `dropped`.
QString xmlEscape(const QString &text, const char *field, XmlDropped &dropped) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'\n': out += QStringLiteral("&#10;"); break;
        case u'\t': out += QStringLiteral("&#9;"); break;
        case u'\r': out += QStringLiteral("&#13;"); break;
        default:
            if (isXmlChar(text, i)) out += c;
            else dropped.note(field, text, i);
        }
    }
    return out;
}

// The character a numeric reference names, when XML 1.0 allows it.
std::optional<QString> numericReference(QStringView digits, bool hex) {
    bool ok = false;
    const uint code = digits.toUInt(&ok, hex ? 16 : 10);
    if (!ok || digits.isEmpty() || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    const QString text = QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
    if (!isXmlChar(text, 0) || (text.size() > 1 && !isXmlChar(text, 1))) return std::nullopt;
    return text;
}

// One pass from left to right, so a replacement never forms a further reference. The five named
// references and numeric ones are read; any other "&" stays as it is.
QString xmlUnescape(const QString &text) {
    static const std::array<std::pair<QLatin1String, QChar>, 5> kReferences{
        {{QLatin1String("&amp;"), QLatin1Char('&')},
         {QLatin1String("&quot;"), QLatin1Char('"')},
         {QLatin1String("&lt;"), QLatin1Char('<')},
         {QLatin1String("&gt;"), QLatin1Char('>')},
         {QLatin1String("&apos;"), QLatin1Char('\'')}}};
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        bool replaced = false;
        if (text.at(i) == QLatin1Char('&')) {
            const QStringView rest = QStringView(text).mid(i);
            for (const auto &[reference, character] : kReferences) {
                if (rest.startsWith(reference)) {
                    out += character;
                    i += reference.size();
                    replaced = true;
                    break;
                }
            }
            const qsizetype end = rest.indexOf(QLatin1Char(';'));
            if (!replaced && rest.startsWith(QLatin1String("&#")) && end > 2 && end <= 12) {
                const bool hex = rest.at(2) == QLatin1Char('x');
                if (const auto character = numericReference(rest.mid(hex ? 3 : 2, end - (hex ? 3 : 2)), hex)) {
                    out += *character;
                    i += end + 1;
                    replaced = true;
                }
            }
        }
        if (!replaced) out += text.at(i++);
    }
    return out;
}

// Every name="value" pair of a tag's text; a name given twice keeps its last value.
Attributes xmlAttrs(const QString &tag) {
    static const QRegularExpression pair(QStringLiteral("(\\w+)=\"([^\"]*)\""));
    Attributes attributes;
    auto it = pair.globalMatch(tag);
    while (it.hasNext()) {
        const auto match = it.next();
        attributes.insert(match.captured(1), xmlUnescape(match.captured(2)));
    }
    return attributes;
}

// The text of the tag opened at `from` up to its first ">" (none without one).
std::optional<QString> tagAt(const QString &block, qsizetype from) {
    const qsizetype close = block.indexOf(QLatin1Char('>'), from);
    if (close < 0) return std::nullopt;
    return block.mid(from, close - from + 1);
}

std::optional<QString> firstTag(const QString &block, const QString &opening) {
    const qsizetype at = block.indexOf(opening);
    if (at < 0) return std::nullopt;
    return tagAt(block, at);
}

// Every tag opened by `opening` that closes with "/>", in text order.
QStringList selfClosingTags(const QString &block, const QString &opening) {
    QStringList tags;
    for (qsizetype at = block.indexOf(opening); at >= 0; at = block.indexOf(opening, at + opening.size())) {
        const auto tag = tagAt(block, at);
        if (!tag) break;
        if (tag->endsWith(QStringLiteral("/>"))) tags.append(*tag);
    }
    return tags;
}

FieldLookup attributeLookup(Attributes attributes) {
    return [attributes = std::move(attributes)](const char *key) -> std::optional<FieldValue> {
        const auto it = attributes.constFind(QString::fromLatin1(key));
        if (it == attributes.constEnd()) return std::nullopt;
        return FieldValue(*it);
    };
}

QString attributeText(const QList<TextField> &fields, XmlDropped &dropped) {
    QString out;
    for (const auto &f : fields)
        if (f.value)
            out += QLatin1Char(' ') + QLatin1String(f.key) + QStringLiteral("=\"") + xmlEscape(*f.value, f.key, dropped) +
                   QLatin1Char('"');
    return out;
}

// Ours nests four deep; a file far deeper is no profile file, whatever its blocks hold.
constexpr int kMaxXmlDepth = 32;

qsizetype lineAt(const QString &text, qsizetype at) { return QStringView(text).left(at).count(QLatin1Char('\n')) + 1; }

// What no profile can be read from: a tag cut short, or elements nested beyond any profile file.
// Reading goes on by patterns, so a tag that is opened and never closed is tolerated here.
std::optional<QString> xmlStructureFault(const QString &text) {
    int depth = 0;
    for (qsizetype at = text.indexOf(QLatin1Char('<')); at >= 0; at = text.indexOf(QLatin1Char('<'), at + 1)) {
        const QChar next = at + 1 < text.size() ? text.at(at + 1) : QChar();
        const qsizetype close = text.indexOf(QLatin1Char('>'), at);
        if (close < 0)
            return QStringLiteral("the file ends inside a tag opened on line %1; it may be cut short")
                .arg(lineAt(text, at));
        if (next == QLatin1Char('/')) --depth;
        else if (next != QLatin1Char('?') && next != QLatin1Char('!') && text.at(close - 1) != QLatin1Char('/')) ++depth;
        if (depth > kMaxXmlDepth)
            return QStringLiteral("elements nest deeper than %1 levels (line %2)").arg(kMaxXmlDepth).arg(lineAt(text, at));
        at = close;
    }
    return std::nullopt;
}

const TextReadRules kXmlRules{
    .emptyOptionalTextIsAbsent = false, .autoPrintUnlessFalse = true, .makeIdWhenMissing = true};

} // namespace

ProfileEncodeResult encodeXmlFile(const QList<PrinterProfileEntity> &profiles, const ProfileProgress &onProgress) {
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<printerProfiles version=\"1\">\n");
    XmlDropped dropped;
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        const auto &p = profiles[i];
        dropped.profile = p.name;
        out += QStringLiteral("  <profile");
        for (const auto &f : profileFields(p))
            out += QStringLiteral("\n    ") + QLatin1String(f.key) + QStringLiteral("=\"") +
                   xmlEscape(f.value.value_or(QString()), f.key, dropped) + QLatin1Char('"');
        out += QStringLiteral(">\n    <config") + attributeText(configFields(p.config), dropped) + QStringLiteral("/>\n");
        out += QStringLiteral("    <template") + attributeText(templateFields(p.receiptTemplate), dropped) +
               QStringLiteral(">\n");
        for (const auto &element : p.receiptTemplate.elements)
            out += QStringLiteral("      <element") + attributeText(elementFields(element), dropped) +
                   QStringLiteral("/>\n");
        out += QStringLiteral("    </template>\n  </profile>\n");
        reportProgress(onProgress, i + 1, profiles.size(), 0.9);
    }
    out += QStringLiteral("</printerProfiles>\n");
    return {out.toUtf8(), 0, dropped.warnings};
}

ProfileDecodeResult decodeXmlFile(const QByteArray &bytes) {
    QString text;
    try {
        text = decodeUtf8Strict(bytes);
    } catch (...) {
        return failedDecode(ProfileExportFormat::xml, QStringLiteral("XML parse error: "));
    }
    ProfileDecodeResult result;
    result.format = ProfileExportFormat::xml;
    if (const auto fault = xmlStructureFault(text)) {
        result.errors.append(QStringLiteral("XML parse error: ") + *fault);
        return result;
    }
    const QString opening = QStringLiteral("<profile");
    const QString closing = QStringLiteral("</profile>");
    for (qsizetype start = text.indexOf(opening); start >= 0;) {
        const qsizetype end = text.indexOf(closing, start + opening.size());
        if (end < 0) {
            // Its fields are not read, and the file says so rather than looking complete.
            result.errors.append(QStringLiteral("XML parse error: the profile opened on line %1 is never closed")
                                     .arg(lineAt(text, start)));
            break;
        }
        const QString block = text.mid(start, end + closing.size() - start);
        start = text.indexOf(opening, end + closing.size());

        QList<ReceiptTemplateElement> elements;
        for (const QString &tag : selfClosingTags(block, QStringLiteral("<element"))) {
            try {
                elements.append(readElement(attributeLookup(xmlAttrs(tag)), kXmlRules));
            } catch (...) {
                result.errors.append(QStringLiteral("XML element parse: ") + failureText(std::current_exception()));
            }
        }
        try {
            const auto configTags = selfClosingTags(block, QStringLiteral("<config"));
            auto profile = readProfile(
                attributeLookup(xmlAttrs(firstTag(block, opening).value_or(QString()))),
                attributeLookup(configTags.isEmpty() ? Attributes{} : xmlAttrs(configTags.first())),
                attributeLookup(xmlAttrs(firstTag(block, QStringLiteral("<template")).value_or(QString()))), kXmlRules);
            profile.receiptTemplate.elements = std::move(elements);
            result.profiles.append(std::move(profile));
        } catch (...) {
            result.errors.append(QStringLiteral("XML profile parse: ") + failureText(std::current_exception()));
        }
    }
    return result;
}

} // namespace pos::profile_files

namespace pos {

ProfileEncodeResult PrinterProfileSerializer::encodeXml(const QList<PrinterProfileEntity> &profiles,
                                                        const ProfileProgress &onProgress) {
    return profile_files::encodeXmlFile(profiles, onProgress);
}

ProfileDecodeResult PrinterProfileSerializer::decodeXml(const QByteArray &bytes) {
    return profile_files::decodeXmlFile(bytes);
}

} // namespace pos
