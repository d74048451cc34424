#include "feature/pos/printing/printer_profile_serializer.h"
#include "feature/pos/printing/profile_text_fields.h"
#include "feature/pos/printing/profile_yaml_parser.h"

#include <QStringList>

#include <cmath>

namespace pos::profile_files {

namespace {

const QString kItem = QStringLiteral("- ");

bool isSpecialReal(const QString &text) {
    QStringView t(text);
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) t = t.mid(1);
    return t == QLatin1String("NaN") || t == QLatin1String("Infinity");
}

YamlValue scalarOfText(QString text) {
    YamlValue v;
    v.kind = YamlValue::Kind::text;
    v.text = std::move(text);
    return v;
}

void setKey(YamlValue &mapping, const QString &key, YamlValue value) {
    for (std::size_t i = 0; i < mapping.keys.size(); ++i) {
        if (mapping.keys[i] == key) {
            mapping.items[i] = std::move(value);
            return;
        }
    }
    mapping.keys.push_back(key);
    mapping.items.push_back(std::move(value));
}

// A text plain where the reader gives it back unchanged, else double-quoted with escapes.
QString yamlStr(const QString &text) {
    const bool plain = !text.isEmpty() && !text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('"')) &&
                       !text.contains(QLatin1Char('\'')) && !text.contains(QLatin1Char('\n')) &&
                       !text.contains(QLatin1Char('#')) && !isWhiteSpace(text.front()) && !isWhiteSpace(text.back()) &&
                       YamlParser::parseScalar(text) == scalarOfText(text);
    if (plain) return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    quoted.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void writeFields(QString &out, const QList<TextField> &fields, const QString &indent, bool firstAsItem = false) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const auto &f = fields[i];
        if (!f.value) continue;
        const bool item = firstAsItem && i == 0;
        out += (item ? indent.chopped(2) + kItem : indent) + QLatin1String(f.key) + QStringLiteral(": ") +
               (f.isText ? yamlStr(*f.value) : *f.value) + QLatin1Char('\n');
    }
}

FieldLookup yamlLookup(const YamlValue *mapping) {
    return [mapping](const char *key) -> std::optional<FieldValue> {
        const YamlValue *v = mapping ? mapping->find(QString::fromLatin1(key)) : nullptr;
        if (!v) return std::nullopt;
        switch (v->kind) {
        case YamlValue::Kind::boolean: return FieldValue(v->flag);
        case YamlValue::Kind::integer: return FieldValue(v->integer);
        case YamlValue::Kind::real: return FieldValue(v->real);
        case YamlValue::Kind::text: return FieldValue(v->text);
        default: return std::nullopt; // null, or a block where a value belongs: the default
        }
    };
}

// A nested mapping of a profile item: a mapping, or absent (every field at its default).
const YamlValue *optionalMapping(const YamlValue &item, const char *key) {
    const YamlValue *v = item.find(QString::fromLatin1(key));
    if (!v || v->kind == YamlValue::Kind::null) return nullptr;
    if (v->kind != YamlValue::Kind::mapping) throw ProfileFileError(std::string("\"") + key + "\" is not a mapping");
    return v;
}

const TextReadRules kYamlRules{
    .emptyOptionalTextIsAbsent = false, .autoPrintUnlessFalse = true, .makeIdWhenMissing = true};

} // namespace

const YamlValue *YamlValue::find(const QString &key) const {
    if (kind != Kind::mapping) return nullptr;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

QList<YamlLine> YamlParser::tokenise(const QString &text) {
    QList<YamlLine> lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        int indent = 0;
        while (indent < line.size() && isWhiteSpace(line.at(indent))) ++indent;
        QString rest = line.mid(indent);
        if (rest.isEmpty() || rest.startsWith(QLatin1Char('#'))) continue;
        lines.append({indent, std::move(rest)});
    }
    return lines;
}

YamlValue YamlParser::parseScalar(const QString &raw) {
    const QString t = raw.trimmed();
    YamlValue v;
    if (t.isEmpty() || t == QLatin1String("null") || t == QLatin1String("~")) return v;
    if (t == QLatin1String("true") || t == QLatin1String("false")) {
        v.kind = YamlValue::Kind::boolean;
        v.flag = t == QLatin1String("true");
        return v;
    }
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"'))) {
        QString out;
        const QString inner = t.mid(1, t.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            const QChar c = inner.at(i);
            if (c == QLatin1Char('\\') && i + 1 < inner.size()) {
                const QChar next = inner.at(i + 1);
                if (next == QLatin1Char('"') || next == QLatin1Char('\\')) {
                    out += next;
                    ++i;
                    continue;
                }
                if (next == QLatin1Char('n') || next == QLatin1Char('t')) {
                    out += next == QLatin1Char('n') ? QLatin1Char('\n') : QLatin1Char('\t');
                    ++i;
                    continue;
                }
            }
            out += c;
        }
        return scalarOfText(out);
    }
    if (t.size() >= 2 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\''))) {
        QString inner = t.mid(1, t.size() - 2);
        return scalarOfText(inner.replace(QStringLiteral("''"), QStringLiteral("'")));
    }
    if (const auto integer = parseInteger(t)) {
        v.kind = YamlValue::Kind::integer;
        v.integer = *integer;
        return v;
    }
    if (const auto real = parseReal(t)) {
        v.kind = YamlValue::Kind::real;
        v.real = *real;
        return v;
    }
    if (isSpecialReal(t)) {
        v.kind = YamlValue::Kind::real;
        v.real = t.endsWith(QLatin1String("NaN")) ? std::nan("")
                 : t.startsWith(QLatin1Char('-')) ? -HUGE_VAL
                                                  : HUGE_VAL;
        return v;
    }
    return scalarOfText(t);
}

YamlValue YamlParser::parse() {
    if (lines_.isEmpty()) return {};
    if (lines_.first().text.startsWith(kItem)) return parseSequence(lines_.first().indent, 1);
    return parseMapping(0, 1);
}

YamlValue YamlParser::parseMapping(int indent, int depth) {
    if (depth > kMaxDepth) throw ProfileFileError("nesting deeper than 64 levels");
    YamlValue mapping;
    mapping.kind = YamlValue::Kind::mapping;
    while (pos_ < lines_.size()) {
        const int lineIndent = lines_[pos_].indent;
        if (lineIndent < indent) break;
        if (lineIndent > indent) {
            ++pos_; // deeper than this mapping expects: skipped
            continue;
        }
        parseKVInto(mapping, indent, depth);
    }
    return mapping;
}

void YamlParser::parseKVInto(YamlValue &mapping, int indent, int depth) {
    const QString text = lines_[pos_++].text;
    const auto openKey = parseInlineKV(text, mapping);
    if (openKey && pos_ < lines_.size() && lines_[pos_].indent > indent)
        setKey(mapping, *openKey, parseNestedBlock(depth + 1));
}

std::optional<QString> YamlParser::parseInlineKV(const QString &text, YamlValue &mapping) {
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    if (colon >= 0) {
        const QString key = text.left(colon);
        const QString valueText = withoutLeadingSpace(text.mid(colon + 2));
        YamlValue value = valueText.isEmpty() ? YamlValue{} : parseScalar(valueText);
        const bool absent = value.kind == YamlValue::Kind::null;
        setKey(mapping, key, std::move(value));
        return absent ? std::optional<QString>(key) : std::nullopt;
    }
    if (text.endsWith(QLatin1Char(':'))) {
        const QString key = text.chopped(1);
        setKey(mapping, key, YamlValue{});
        return key;
    }
    return std::nullopt;
}

YamlValue YamlParser::parseNestedBlock(int depth) {
    const YamlLine &next = lines_[pos_];
    if (next.text.startsWith(kItem)) return parseSequence(next.indent, depth);
    return parseMapping(next.indent, depth);
}

YamlValue YamlParser::parseSequence(int indent, int depth) {
    if (depth > kMaxDepth) throw ProfileFileError("nesting deeper than 64 levels");
    YamlValue sequence;
    sequence.kind = YamlValue::Kind::sequence;
    while (pos_ < lines_.size() && lines_[pos_].indent == indent && lines_[pos_].text.startsWith(kItem)) {
        const QString item = withoutLeadingSpace(lines_[pos_++].text.mid(kItem.size()));
        if (item.contains(QStringLiteral(": ")) || item.endsWith(QLatin1Char(':'))) {
            YamlValue mapping;
            mapping.kind = YamlValue::Kind::mapping;
            parseInlineKV(item, mapping); // the item's own line opens no block
            while (pos_ < lines_.size() && lines_[pos_].indent > indent)
                parseKVInto(mapping, lines_[pos_].indent, depth + 1);
            sequence.items.push_back(std::move(mapping));
        } else if (item.isEmpty()) {
            if (pos_ < lines_.size() && lines_[pos_].indent > indent)
                sequence.items.push_back(parseMapping(lines_[pos_].indent, depth + 1));
            else
                sequence.items.push_back(YamlValue{});
        } else {
            sequence.items.push_back(parseScalar(item));
        }
    }
    return sequence;
}

ProfileEncodeResult encodeYamlFile(const QList<PrinterProfileEntity> &profiles, const ProfileProgress &onProgress) {
    QString out = QStringLiteral("version: 1\nprofiles:\n");
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        const auto &p = profiles[i];
        writeFields(out, profileFields(p), QStringLiteral("    "), true);
        out += QStringLiteral("    config:\n");
        writeFields(out, configFields(p.config), QStringLiteral("      "));
        out += QStringLiteral("    template:\n");
        writeFields(out, templateFields(p.receiptTemplate), QStringLiteral("      "));
        out += QStringLiteral("      elements:\n");
        for (const auto &element : p.receiptTemplate.elements)
            writeFields(out, elementFields(element), QStringLiteral("          "), true);
        reportProgress(onProgress, i + 1, profiles.size(), 0.9);
    }
    return {out.toUtf8(), 0};
}

ProfileDecodeResult decodeYamlFile(const QByteArray &bytes) {
    YamlValue root;
    try {
        YamlParser parser(YamlParser::tokenise(decodeUtf8Strict(bytes)));
        root = parser.parse();
    } catch (...) {
        return failedDecode(ProfileExportFormat::yaml, QStringLiteral("YAML parse error: "));
    }
    ProfileDecodeResult result;
    result.format = ProfileExportFormat::yaml;
    if (root.kind != YamlValue::Kind::mapping) {
        result.errors.append(QStringLiteral("Expected a YAML mapping at root"));
        return result;
    }
    const YamlValue *list = root.find(QStringLiteral("profiles"));
    if (!list || list->kind != YamlValue::Kind::sequence) {
        result.errors.append(QStringLiteral("Expected \"profiles\" list in YAML"));
        return result;
    }
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        const YamlValue &item = list->items[i];
        try {
            if (item.kind != YamlValue::Kind::mapping) throw ProfileFileError("a profile must be a mapping");
            const YamlValue *receiptTemplate = optionalMapping(item, "template");
            auto profile = readProfile(yamlLookup(&item), yamlLookup(optionalMapping(item, "config")),
                                       yamlLookup(receiptTemplate), kYamlRules);
            const YamlValue *elements = receiptTemplate ? receiptTemplate->find(QStringLiteral("elements")) : nullptr;
            if (elements && elements->kind == YamlValue::Kind::sequence) {
                for (const YamlValue &element : elements->items) {
                    try {
                        if (element.kind != YamlValue::Kind::mapping)
                            throw ProfileFileError("an element must be a mapping");
                        profile.receiptTemplate.elements.append(readElement(yamlLookup(&element), kYamlRules));
                    } catch (...) {
                        result.errors.append(QStringLiteral("YAML element [%1]: ").arg(i) +
                                             failureText(std::current_exception()));
                    }
                }
            }
            result.profiles.append(std::move(profile));
        } catch (...) {
            result.errors.append(QStringLiteral("YAML profile [%1]: ").arg(i) + failureText(std::current_exception()));
        }
    }
    return result;
}

} // namespace pos::profile_files

namespace pos {

ProfileEncodeResult PrinterProfileSerializer::encodeYaml(const QList<PrinterProfileEntity> &profiles,
                                                         const ProfileProgress &onProgress) {
    return profile_files::encodeYamlFile(profiles, onProgress);
}

ProfileDecodeResult PrinterProfileSerializer::decodeYaml(const QByteArray &bytes) {
    return profile_files::decodeYamlFile(bytes);
}

} // namespace pos
