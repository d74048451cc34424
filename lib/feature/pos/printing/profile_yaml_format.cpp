/*
 * Writes printer profiles as block-style YAML and reads them back with a parser for a subset of
 * the language. Writing turns the shared field lists into indented lines, quoting a free text
 * unless it reads back unchanged as a plain one. Reading splits the decoded text into numbered
 * lines, which YamlParser descends by indentation into a YamlValue tree; key lookups then pass
 * that tree to readProfile and readElement. The parse methods share one cursor, pos_, into the
 * lines that carry content (lines_), while quoted and block texts that span lines come from the
 * full list (raw_) and then move the cursor past what they used. Broken YAML ends the whole read,
 * whereas a bad profile or element costs just itself and adds an error.
 */
#include "feature/pos/printing/printer_profile_serializer.h"
#include "feature/pos/printing/profile_text_fields.h"
#include "feature/pos/printing/profile_yaml_parser.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace pos::profile_files {

namespace {

// Its two characters matter to both directions: writeFields puts it in place of the last two
// blanks of an indent, and parseSequence derives an item's column from its size.
const QString kItem = QStringLiteral("- ");

// Matches these exact spellings with at most one sign, so ".inf" or "nan" stays a text.
// parseScalar asks after the ordinary number forms have failed.
bool isSpecialReal(const QString &text) {
    QStringView t(text);
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) t = t.mid(1);
    return t == QLatin1String("NaN") || t == QLatin1String("Infinity");
}

// Marks the value as text whatever it spells, so a quoted "12" or "true" is not resolved into a
// number or flag.
YamlValue scalarOfText(QString text) {
    YamlValue v;
    v.kind = YamlValue::Kind::text;
    v.text = std::move(text);
    return v;
}

// keys[i] belongs to items[i], so both lists grow together. A repeated key keeps its first
// position and takes the last value: "name: A" and then "name: B" leave one entry holding B.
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

// Words that YAML 1.1 or 1.2 readers take for flags or null in some letter case.
bool isReservedWord(const QString &text) {
    // Kept in lower case because the lookup lowers the text first. "~" needs no entry, since
    // isPlainSafe already turns down a text that does not start with a letter.
    static const QStringList words{QStringLiteral("y"),    QStringLiteral("n"),     QStringLiteral("yes"),
                                   QStringLiteral("no"),   QStringLiteral("on"),    QStringLiteral("off"),
                                   QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("null")};
    return words.contains(text.toLower());
}

// Plain only for texts every YAML reader gives back as the same text: a letter first, then
// letters, digits, blanks and "_-./", no blank at the end, and no word a reader resolves.
bool isPlainSafe(const QString &text) {
    // The letter in front rules out numbers, "- " items and the YAML indicators. Colon, "#" and
    // quotes are missing from the allowed set below, so a plain text cannot pass for a key line or
    // a comment.
    if (text.isEmpty() || !text.front().isLetter() || text.back() == QLatin1Char(' ')) return false;
    for (const QChar c : text)
        if (!(c.isLetterOrNumber() || c.isMark() || c == QLatin1Char(' ') || c == QLatin1Char('_') ||
              c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('/')))
            return false;
    // Parsing the text back catches what the character test lets through: "NaN" and "Infinity"
    // consist of letters but would return as real numbers, so they get quotes.
    return !isReservedWord(text) && YamlParser::parseScalar(text) == scalarOfText(text);
}

// Characters a YAML file may not hold raw, or that readers take for line breaks.
bool needsEscape(char16_t c) {
    // The range from 0x7F holds NEL (0x85). Raw NEL, LS or PS would be folded by foldOtherBreaks
    // on reading; as escapes they survive, because folding runs before the escapes are decoded.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFEFF || c == 0xFFFE ||
           c == 0xFFFF;
}

// A text plain where every reader gives it back unchanged, else double-quoted with escapes.
QString yamlStr(const QString &text) {
    // An empty text fails the plain test and is written as "", which keeps it apart from null, the
    // meaning of a key with nothing after it.
    if (isPlainSafe(text)) return text;
    QString quoted = QStringLiteral("\"");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\\') quoted += QStringLiteral("\\\\");
        else if (c == u'"') quoted += QStringLiteral("\\\"");
        else if (c == u'\n') quoted += QStringLiteral("\\n");
        else if (c == u'\t') quoted += QStringLiteral("\\t");
        else if (c == u'\r') quoted += QStringLiteral("\\r");
        else if (QChar::isSurrogate(c) &&
                 !(QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) &&
                 !(QChar::isLowSurrogate(c) && i > 0 && text.at(i - 1).isHighSurrogate()))
            quoted += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        else if (needsEscape(c))
            quoted += c <= 0xFF ? QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'))
                                : QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        else quoted += QChar(c);
    }
    return quoted + QLatin1Char('"');
}

// Writes one "key: value" line per present field; an absent optional value leaves no line, so the
// reader applies its default. With firstAsItem and an indent of four blanks, the first line starts
// "  - id: " and the next ones with four blanks, so all keys share column 4. Field 0 must have a
// value then, because it alone carries the dash.
void writeFields(QString &out, const QList<TextField> &fields, const QString &indent, bool firstAsItem = false) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const auto &f = fields[i];
        if (!f.value) continue;
        const bool item = firstAsItem && i == 0;
        out += (item ? indent.chopped(2) + kItem : indent) + QLatin1String(f.key) + QStringLiteral(": ") +
               (f.isText ? yamlStr(*f.value) : *f.value) + QLatin1Char('\n');
    }
}

// The lookup keeps the bare pointer, so the tree must outlive it and stay unchanged. A null
// mapping is allowed and answers none for every key, which gives each field its default.
FieldLookup yamlLookup(const YamlValue *mapping) {
    return [mapping](const char *key) -> std::optional<FieldValue> {
        const YamlValue *v = mapping ? mapping->find(QString::fromLatin1(key)) : nullptr;
        if (!v) return std::nullopt;
        // Numbers travel with their spelling because the kind of the target field is not known
        // here: a name written as 1.50 must stay "1.50", while a width needs the number.
        switch (v->kind) {
        case YamlValue::Kind::boolean: return FieldValue(v->flag);
        case YamlValue::Kind::integer: return FieldValue(SpelledNumber{v->integer, v->text});
        case YamlValue::Kind::real: return FieldValue(SpelledNumber{v->real, v->text});
        case YamlValue::Kind::text: return FieldValue(v->text);
        default: return std::nullopt; // null, or a block where a value belongs: the default
        }
    };
}

// A nested mapping of a profile item: a mapping, or absent (every field at its default).
const YamlValue *optionalMapping(const YamlValue &item, const char *key) {
    // A missing key and an explicit null count alike. Any other kind, such as a list under
    // "config", throws, and decodeYamlFile then drops this profile and goes on with the next.
    const YamlValue *v = item.find(QString::fromLatin1(key));
    if (!v || v->kind == YamlValue::Kind::null) return nullptr;
    if (v->kind != YamlValue::Kind::mapping) throw ProfileFileError(std::string("\"") + key + "\" is not a mapping");
    return v;
}

// An empty text stays a value here because the writer tells the two cases apart: an absent value
// has no line, an empty one is written as "".
const TextReadRules kYamlRules{
    .emptyOptionalTextIsAbsent = false, .autoPrintUnlessFalse = true, .makeIdWhenMissing = true};

} // namespace

// Returns a pointer into this value's own items, valid until the mapping is changed or destroyed.
// Any kind other than a mapping yields nullptr, so callers may ask without testing the kind first.
const YamlValue *YamlValue::find(const QString &key) const {
    if (kind != Kind::mapping) return nullptr;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

namespace {

// Throws with the line number counted from 1, as an editor shows it. Being noreturn, it lets
// callers such as readValue end a branch without setting a value.
[[noreturn]] void failAt(int number, const QString &what) {
    throw ProfileFileError(QStringLiteral("line %1: %2").arg(number).arg(what).toStdString());
}

// The dash needs a blank after it or the line's end, so "-5" is a number and not a list item.
bool isItemLine(const QString &text) { return text.startsWith(kItem) || text == QLatin1String("-"); }

// The colon counts only before a blank or at the end of the line, so "12:30" is no key.
// readKeyLine splits by the same two forms; the two must change together.
bool looksLikeKeyLine(const QString &text) {
    return text.contains(QStringLiteral(": ")) || text.endsWith(QLatin1Char(':'));
}

// Counts spaces alone, so a tab after them is part of a block text's content rather than its
// indentation.
int leadingBlanks(const QString &line) {
    int n = 0;
    while (n < line.size() && line.at(n) == QLatin1Char(' ')) ++n;
    return n;
}

bool isBlank(const QString &line) { return line.trimmed().isEmpty(); }

// Strips spaces and tabs only. QString::trimmed would also take other Unicode white space, such as
// a no-break space that belongs to the text.
QString trimmedEnd(const QString &text) {
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == QLatin1Char(' ') || text.at(end - 1) == QLatin1Char('\t'))) --end;
    return text.left(end);
}

// The escapes of YAML double-quoted texts; a backslash before anything else stays as it is.
QString decodeDoubleQuoted(QStringView inner) {
    QString out;
    out.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        // Ordinary characters are copied, and so is a backslash with nothing after it.
        if (c != QLatin1Char('\\') || i + 1 >= inner.size()) {
            out += c;
            continue;
        }
        const char16_t next = inner.at(i + 1).unicode();
        static const QHash<char16_t, char16_t> simple{
            {u'0', 0},      {u'a', 7},      {u'b', 8},       {u't', 9},       {u'\t', 9},      {u'n', 10},
            {u'v', 11},     {u'f', 12},     {u'r', 13},      {u'e', 27},      {u' ', u' '},    {u'"', u'"'},
            {u'/', u'/'},   {u'\\', u'\\'}, {u'N', 0x85},    {u'_', 0xA0},    {u'L', 0x2028}, {u'P', 0x2029}};
        if (const auto it = simple.constFind(next); it != simple.constEnd()) {
            out += QChar(*it);
            ++i;
            continue;
        }
        // A numeric escape needs its full count of digits inside the text: \x41 takes two and
        // gives "A". Too few digits, an unreadable number or one above 0x10FFFF leaves the
        // backslash, and the characters after it are then copied as they stand.
        const int digits = next == u'x' ? 2 : next == u'u' ? 4 : next == u'U' ? 8 : 0;
        if (digits > 0 && i + 2 + digits <= inner.size()) {
            bool ok = false;
            const uint code = inner.mid(i + 2, digits).toUInt(&ok, 16);
            if (ok && code <= 0x10FFFF) {
                if (code > 0xFFFF) out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
                else out += QChar(char16_t(code));
                i += 1 + digits;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// YAML 1.1 breaks lines at NEL, LS and PS too; readers fold a quoted text there as at a line feed.
bool isOtherLineBreak(QChar c) { return c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029); }

// Folds a quoted text at NEL, LS and PS as YAML readers do: blanks around the break go, a lone NEL
// (a line feed to YAML 1.1) becomes a blank, LS and PS stay, and each further break is kept.
QString foldOtherBreaks(const QString &text) {
    // Must see the text before its escapes are decoded: an escaped NEL, LS or PS is content, and
    // only a raw one is a line break.
    if (std::none_of(text.begin(), text.end(), isOtherLineBreak)) return text;
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    const auto asRead = [](QChar c) { return c == QChar(0x85) ? QChar(QLatin1Char('\n')) : c; };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isOtherLineBreak(text.at(i))) {
            out += text.at(i);
            continue;
        }
        while (!out.isEmpty() && blank(out.back())) out.chop(1);
        // With the blanks around it gone, "a NEL b" becomes "a b". In "a NEL NEL b" the first
        // break vanishes and the second is kept as a line feed, much as an empty line works in
        // folded text. "a LS b" keeps its LS without the blanks.
        const QChar first = asRead(text.at(i));
        QString further;
        qsizetype j = i + 1;
        while (true) {
            while (j < text.size() && blank(text.at(j))) ++j;
            if (j < text.size() && isOtherLineBreak(text.at(j))) {
                further += asRead(text.at(j++));
                continue;
            }
            break;
        }
        if (first != QLatin1Char('\n')) out += first;
        else if (further.isEmpty()) out += QLatin1Char(' ');
        out += further;
        // The loop adds one, so reading resumes at the first character after the breaks and their
        // blanks.
        i = j - 1;
    }
    return out;
}

// Where the quote that opens `text` closes on the same line; -1 when it does not.
qsizetype closingQuote(const QString &text) {
    // The text must not be empty. Inside double quotes a backslash hides the next character;
    // inside single quotes a doubled quote is content. For 'it''s' the quotes at 3 and 4 are
    // passed over and 6 is returned.
    const QChar quote = text.front();
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quote == QLatin1Char('"') && c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c != quote) continue;
        if (quote == QLatin1Char('\'') && i + 1 < text.size() && text.at(i + 1) == quote) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

YamlValue emptyCollection(YamlValue::Kind kind) {
    YamlValue v;
    v.kind = kind;
    return v;
}

} // namespace

// Both lists come from the same body, so line n of the file is raw_[n - 1] and appears in lines_
// under number n if it carries content. The byte order mark has to go first, or it would become
// part of the first line.
YamlParser::YamlParser(const QString &text) {
    QString body = text;
    if (body.startsWith(QChar(0xFEFF))) body.remove(0, 1);
    raw_ = body.split(QLatin1Char('\n'));
    for (QString &line : raw_)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    lines_ = tokenise(body);
}

// Keeps indentation, content and number of each line, leaving out blank and comment lines. The
// number still counts those, which lets error texts name the right line and foldedPlain find the
// gaps.
QList<YamlLine> YamlParser::tokenise(const QString &text) {
    QList<YamlLine> lines;
    int number = 0;
    for (QString line : text.split(QLatin1Char('\n'))) {
        ++number;
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        int indent = 0;
        while (indent < line.size() && isWhiteSpace(line.at(indent))) ++indent;
        QString rest = line.mid(indent);
        if (rest.isEmpty() || rest.startsWith(QLatin1Char('#'))) continue;
        // YAML indents with spaces only; a tab would make the key's level a guess.
        if (line.left(indent).contains(QLatin1Char('\t')) && (looksLikeKeyLine(rest) || isItemLine(rest)))
            failAt(number, QStringLiteral("indented with a tab; YAML indents with spaces only"));
        lines.append({indent, std::move(rest), number});
    }
    return lines;
}

// Resolves one complete scalar; the order of the tests decides the kind. Quotes come before
// numbers, so "12" in quotes stays text, and just the lower-case "true", "false" and "null" are
// special. isPlainSafe relies on this method, so a new form recognised here also makes the writer
// quote it.
YamlValue YamlParser::parseScalar(const QString &raw) {
    const QString t = raw.trimmed();
    YamlValue v;
    if (t.isEmpty() || t == QLatin1String("null") || t == QLatin1String("~")) return v;
    if (t == QLatin1String("true") || t == QLatin1String("false")) {
        v.kind = YamlValue::Kind::boolean;
        v.flag = t == QLatin1String("true");
        return v;
    }
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return scalarOfText(decodeDoubleQuoted(foldOtherBreaks(t.mid(1, t.size() - 2))));
    if (t.size() >= 2 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\''))) {
        QString inner = foldOtherBreaks(t.mid(1, t.size() - 2));
        return scalarOfText(inner.replace(QStringLiteral("''"), QStringLiteral("'")));
    }
    v.text = t; // a number keeps its spelling
    // Integers are tried first because parseReal accepts whole numbers too. One beyond the range
    // of qint64 falls through to it and becomes a real number, with its spelling kept.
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
    // A sign before NaN has no effect; before Infinity it picks the side. These values are let
    // through here so that the failure can be reported for the profile they stand in, not for the
    // whole file.
    if (isSpecialReal(t)) {
        v.kind = YamlValue::Kind::real;
        v.real = t.endsWith(QLatin1String("NaN")) ? std::nan("")
                 : t.startsWith(QLatin1Char('-')) ? -HUGE_VAL
                                                  : HUGE_VAL;
        return v;
    }
    return scalarOfText(t);
}

// The first line with content sets the root's kind and its indentation, which need not be 0. A
// file of blank lines and comments gives null, which decodeYamlFile reports as a missing mapping.
YamlValue YamlParser::parse() {
    if (lines_.isEmpty()) return {};
    if (isItemLine(lines_.first().text)) return parseSequence(lines_.first().indent, 1);
    return parseMapping(lines_.first().indent, 1);
}

YamlValue YamlParser::parseMapping(int indent, int depth) {
    // Each level of nesting is a level of recursion, so this limit keeps a deeply nested file from
    // exhausting the stack.
    if (depth > kMaxDepth) throw ProfileFileError("nesting deeper than 64 levels");
    YamlValue mapping;
    mapping.kind = YamlValue::Kind::mapping;
    while (pos_ < lines_.size()) {
        const YamlLine &line = lines_[pos_];
        // A shallower line belongs to an enclosing block and is left to the caller. A deeper one
        // fits no level: with "a:" at 0 and its child at 4, a key at 2 ends the inner mapping and
        // fails in the outer one.
        if (line.indent < indent) break;
        if (line.indent > indent) failAt(line.number, QStringLiteral("indented deeper than the keys above it"));
        parseKVInto(mapping, indent, depth);
    }
    return mapping;
}

void YamlParser::parseKVInto(YamlValue &mapping, int indent, int depth) {
    // The cursor moves on before the value is read, since readValue expects it at the line after
    // the key.
    const YamlLine line = lines_[pos_++];
    readKeyLine(mapping, line.text, indent, line.number, depth);
}

// Splits at the first colon with a blank, so "note: a: b" has the key "note" and the value "a: b".
// The indent is the column of the key, which inside a list item is not that of the dash.
void YamlParser::readKeyLine(YamlValue &mapping, const QString &text, int indent, int number, int depth) {
    QString key;
    QString valueText;
    if (const qsizetype colon = text.indexOf(QStringLiteral(": ")); colon >= 0) {
        key = text.left(colon);
        valueText = withoutLeadingSpace(text.mid(colon + 2));
    } else if (text.endsWith(QLatin1Char(':'))) {
        key = text.chopped(1);
    } else {
        // This also lets a "---" line at the level of the keys pass without effect.
        return; // a line without a key adds nothing
    }
    setKey(mapping, key, readValue(valueText, indent, number, depth));
}

YamlValue YamlParser::readValue(const QString &valueText, int indent, int number, int depth) {
    // Nothing after the key means a block below or null. The next line decides: deeper starts a
    // nested block, an item at the same level starts a list, and anything else leaves the value
    // null.
    if (valueText.isEmpty()) {
        if (pos_ >= lines_.size()) return {};
        const YamlLine &next = lines_[pos_];
        if (next.indent > indent) return parseNestedBlock(depth + 1);
        // The common dump style: a list at the indentation of its key.
        if (next.indent == indent && isItemLine(next.text)) return parseSequence(indent, depth + 1);
        return {};
    }
    const QChar first = valueText.front();
    const QString trimmed = valueText.trimmed();
    YamlValue value;
    // The first character picks the form. Forms outside the subset are refused with their line
    // rather than taken as text, which would quietly change their meaning.
    if (first == QLatin1Char('|') || first == QLatin1Char('>')) {
        value = blockScalar(valueText, indent, number);
    } else if (first == QLatin1Char('&') || first == QLatin1Char('*') || first == QLatin1Char('!')) {
        failAt(number, QStringLiteral("anchors, aliases and tags are not read"));
    } else if ((first == QLatin1Char('[') && trimmed.endsWith(QLatin1Char(']'))) ||
               (first == QLatin1Char('{') && trimmed.endsWith(QLatin1Char('}')))) {
        // The empty pair is the one bracket form accepted, because it needs no parsing of
        // contents.
        if (trimmed == QLatin1String("[]")) return emptyCollection(YamlValue::Kind::sequence);
        if (trimmed == QLatin1String("{}")) return emptyCollection(YamlValue::Kind::mapping);
        failAt(number, QStringLiteral("lists and mappings in brackets or braces are not read"));
    } else if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && closingQuote(valueText) < 0) {
        value = quotedOverLines(valueText, number);
    } else if (first == QLatin1Char('"') || first == QLatin1Char('\'')) {
        // A comment may follow the quote, as in "a" # note. Both quotes are passed on to
        // parseScalar, which needs them to treat the content as text and to keep its outer blanks.
        const qsizetype close = closingQuote(valueText);
        const QString rest = valueText.mid(close + 1).trimmed();
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('#')))
            failAt(number, QStringLiteral("text after the closing quote"));
        value = parseScalar(valueText.left(close + 1));
    } else {
        // Resolved after joining, so a number or flag is recognised only when it is the whole
        // text, continuation lines included.
        value = parseScalar(foldedPlain(valueText, indent, number));
    }
    // By now the value has used up the lines that belong to it. A deeper key line under "name:
    // Bar" would otherwise have no owner.
    if (pos_ < lines_.size() && lines_[pos_].indent > indent)
        failAt(lines_[pos_].number, QStringLiteral("indented deeper than the key above it, which has a value"));
    return value;
}

// A plain text goes on over the deeper lines that follow it, joined by blanks (a blank line
// stands for a line feed).
QString YamlParser::foldedPlain(const QString &first, int indent, int number) {
    QString text = trimmedEnd(first);
    int previous = number;
    while (pos_ < lines_.size() && lines_[pos_].indent > indent) {
        const YamlLine &next = lines_[pos_];
        if (looksLikeKeyLine(next.text) || isItemLine(next.text)) break;
        int blanks = 0;
        for (int n = previous + 1; n < next.number; ++n) {
            if (!isBlank(raw_.at(n - 1))) failAt(n, QStringLiteral("a comment inside a text that goes on"));
            ++blanks;
        }
        text += blanks == 0 ? QString(QLatin1Char(' ')) : QString(blanks, QLatin1Char('\n'));
        text += trimmedEnd(next.text);
        previous = next.number;
        ++pos_;
    }
    return text;
}

// Reads from raw_, because blank lines and lines starting with "#" are content inside quotes. Each
// line is stripped of its outer blanks and joined by a blank, or by as many line feeds as there
// were blank lines in between.
YamlValue YamlParser::quotedOverLines(const QString &valueText, int number) {
    const QChar quote = valueText.front();
    const bool doubled = quote == QLatin1Char('"');
    QString joined;
    QString line = valueText.mid(1);
    int at = number;       // the line being read, counted from 1
    bool first = true;
    bool joinTight = false; // the line before ended in a backslash: no blank in between
    int blanks = 0;
    while (true) {
        // The quote is put back in front so that closingQuote can work on any line, which shifts
        // its result by one. For the line ab" x it returns 3: the content is left(2), and what
        // follows the quote starts at 3.
        const qsizetype close = closingQuote(QString(quote) + line);
        QString content = close < 0 ? line : line.left(close - 1);
        if (!first) content = withoutLeadingSpace(content);
        if (!first && close < 0 && content.trimmed().isEmpty()) {
            ++blanks;
        } else {
            if (!first && !joinTight)
                joined += blanks == 0 ? QString(QLatin1Char(' ')) : QString(blanks, QLatin1Char('\n'));
            blanks = 0;
            joinTight = false;
            if (close >= 0) {
                joined += content;
            } else {
                // An odd run of backslashes ends in one that escapes the line break; it is dropped
                // and the next line joins without a blank. An even run is made of escaped
                // backslashes and stays.
                qsizetype slashes = 0;
                while (slashes < content.size() && content.at(content.size() - 1 - slashes) == QLatin1Char('\\'))
                    ++slashes;
                if (doubled && slashes % 2 == 1) {
                    joined += content.chopped(1);
                    joinTight = true;
                } else {
                    joined += trimmedEnd(content);
                }
            }
        }
        first = false;
        if (close >= 0) {
            const QString rest = line.mid(close).trimmed();
            if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('#')))
                failAt(at, QStringLiteral("text after the closing quote"));
            break;
        }
        // The error names the line where the quote was opened, since the end of the file would say
        // little. As "at" counts from 1, it is also the index of the next line in raw_.
        if (at >= raw_.size()) failAt(number, QStringLiteral("a quoted text that is never closed"));
        line = raw_.at(at);
        ++at;
    }
    // Drops the entries of lines_ for the lines just read; otherwise parsing would resume inside
    // the quoted text and take its lines for keys.
    skipThrough(at);
    joined = foldOtherBreaks(joined);
    if (doubled) return scalarOfText(decodeDoubleQuoted(joined));
    return scalarOfText(joined.replace(QStringLiteral("''"), QStringLiteral("'")));
}

// Reads a "|" or ">" text from raw_, so that lines starting with "#" and blank lines count as
// content. The text is assembled first, and the line feeds at its end are settled last by the
// chomping sign.
YamlValue YamlParser::blockScalar(const QString &header, int indent, int number) {
    const bool folded = header.front() == QLatin1Char('>');
    QChar chomp;
    int explicitIndent = 0;
    qsizetype i = 1;
    // At most two indicators, in either order: "|2-" and "|-2" mean the same. A repeated kind ends
    // the loop and is refused below as stray text.
    for (; i < header.size() && i <= 2; ++i) {
        const QChar c = header.at(i);
        if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && chomp.isNull()) chomp = c;
        else if (c >= QLatin1Char('1') && c <= QLatin1Char('9') && explicitIndent == 0) explicitIndent = c.digitValue();
        else break;
    }
    const QString rest = header.mid(i).trimmed();
    if (!rest.isEmpty() && !(rest.startsWith(QLatin1Char('#')) && (i == header.size() || header.at(i).isSpace())))
        failAt(number, QStringLiteral("a block text whose first line is not \"|\" or \">\" and its indicators"));

    // A given digit counts from the parent's indent: 2 under a key at column 4 puts the text at
    // column 6. Without one, -1 waits for the first non-blank line to set the column.
    int contentIndent = explicitIndent > 0 ? indent + explicitIndent : -1;
    QStringList body;
    int last = number; // the last line of the block, counted from 1
    for (int n = number; n < raw_.size(); ++n) {
        const QString &line = raw_.at(n);
        if (isBlank(line)) {
            body << QString();
            continue;
        }
        const int blanks = leadingBlanks(line);
        if (contentIndent < 0) contentIndent = blanks;
        // A line left of the text's column ends the block. When the first text line is no deeper
        // than the key, it belongs to what follows and the block is empty.
        if (blanks < contentIndent || contentIndent <= indent) break;
        body << line.mid(contentIndent);
        last = n + 1;
    }
    // Cuts the blank lines collected after the last text line; they are counted separately next.
    body = body.mid(0, last - number);
    // Blank lines after the last text line belong to the chomping, not the text.
    int trailing = 0;
    for (int n = last; n < raw_.size() && isBlank(raw_.at(n)); ++n) ++trailing;
    while (!body.isEmpty() && body.last().isEmpty()) {
        body.removeLast();
        ++trailing;
    }
    QString text;
    if (!folded) {
        text = body.join(QLatin1Char('\n'));
    } else {
        const auto moreIndented = [](const QString &l) {
            return l.startsWith(QLatin1Char(' ')) || l.startsWith(QLatin1Char('\t'));
        };
        int blanks = 0;
        qsizetype previous = -1;
        for (qsizetype k = 0; k < body.size(); ++k) {
            if (body[k].isEmpty()) {
                ++blanks;
                continue;
            }
            if (previous >= 0) {
                // In folded texts a line indented further than the rest keeps its line breaks on
                // both sides. So "a", "b" gives "a b", while "a", "  x" keeps the line feed; a
                // blank line between them gives one feed in the first case and two in the second.
                const bool kept = moreIndented(body[previous]) || moreIndented(body[k]);
                text += blanks > 0 ? QString(blanks + (kept ? 1 : 0), QLatin1Char('\n'))
                                   : QString(kept ? QLatin1Char('\n') : QLatin1Char(' '));
            } else {
                // Blank lines ahead of the first text line have no break to fold, so each one
                // becomes a line feed.
                text += QString(blanks, QLatin1Char('\n'));
            }
            text += body[k];
            blanks = 0;
            previous = k;
        }
    }
    // For "a" followed by two blank lines and another key, "+" ends the text with three line
    // feeds, no sign with one, and "-" with none. An empty block gets feeds only from "+", one per
    // blank line.
    if (chomp == QLatin1Char('+')) text += QString((body.isEmpty() ? 0 : 1) + trailing, QLatin1Char('\n'));
    else if (chomp.isNull() && !body.isEmpty()) text += QLatin1Char('\n');
    skipThrough(last);
    return scalarOfText(text);
}

void YamlParser::skipThrough(int number) {
    while (pos_ < lines_.size() && lines_[pos_].number <= number) ++pos_;
}

// Callers make sure that a line is left. The block takes its level from that line's own
// indentation, so any depth below the parent will do.
YamlValue YamlParser::parseNestedBlock(int depth) {
    const YamlLine &next = lines_[pos_];
    if (isItemLine(next.text)) return parseSequence(next.indent, depth);
    return parseMapping(next.indent, depth);
}

YamlValue YamlParser::parseSequence(int indent, int depth) {
    if (depth > kMaxDepth) throw ProfileFileError("nesting deeper than 64 levels");
    YamlValue sequence;
    sequence.kind = YamlValue::Kind::sequence;
    // A key at the same indentation ends the list, which is what makes lists written at the level
    // of their key work.
    while (pos_ < lines_.size() && lines_[pos_].indent == indent && isItemLine(lines_[pos_].text)) {
        const YamlLine line = lines_[pos_++];
        const QString rest = line.text.mid(kItem.size());
        // For "  -   id: x" the dash is at 2 and two extra blanks follow it, so the item's column
        // is 2 + 2 + 2 = 6.
        const QString item = withoutLeadingSpace(rest);
        // The item's text stands at this column; its further keys line up with it.
        const int itemIndent = indent + int(kItem.size() + rest.size() - item.size());
        // An item such as "a: b" in quotes is a text, so the quote has to be noticed before the
        // search for a key.
        const bool quoted = item.startsWith(QLatin1Char('"')) || item.startsWith(QLatin1Char('\''));
        if (!quoted && looksLikeKeyLine(item)) {
            YamlValue mapping;
            mapping.kind = YamlValue::Kind::mapping;
            readKeyLine(mapping, item, itemIndent, line.number, depth + 1);
            // Lines deeper than the dash belong to this item and must stand exactly under its
            // first key. One at another column is refused rather than assigned to a guessed level.
            while (pos_ < lines_.size() && lines_[pos_].indent > indent) {
                if (lines_[pos_].indent != itemIndent)
                    failAt(lines_[pos_].number, QStringLiteral("indented unlike the keys above it"));
                parseKVInto(mapping, itemIndent, depth + 1);
            }
            sequence.items.push_back(std::move(mapping));
        } else if (item.isEmpty()) {
            if (pos_ < lines_.size() && lines_[pos_].indent > indent)
                sequence.items.push_back(parseNestedBlock(depth + 1));
            else
                sequence.items.push_back(YamlValue{});
        } else if (isItemLine(item)) {
            failAt(line.number, QStringLiteral("a list inside a list item is not read"));
        } else {
            // Passes the dash's column rather than the item's, so a text may go on over any line
            // deeper than the dash.
            sequence.items.push_back(readValue(item, indent, line.number, depth + 1));
        }
    }
    return sequence;
}

// Dashes of profiles stand at column 2 with keys at 4, the fields of config and template at 6, and
// elements have their dash at 8 and keys at 10. The indents given to writeFields must keep these
// steps, since the reader finds the structure by them.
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
        // Without elements the bare "elements:" line reads back as null, and the decoder then
        // leaves the list empty.
        for (const auto &element : p.receiptTemplate.elements)
            writeFields(out, elementFields(element), QStringLiteral("          "), true);
        // Two profiles report 0.45 and 0.9; the rest is left for the work after this loop.
        reportProgress(onProgress, i + 1, profiles.size(), 0.9);
    }
    // No warnings arise here: yamlStr has an escape for what YAML cannot hold raw, where the XML
    // writer must leave characters out.
    return {out.toUtf8(), 0, {}};
}

ProfileDecodeResult decodeYamlFile(const QByteArray &bytes) {
    YamlValue root;
    // A failure of decoding or parsing leaves no usable tree, so the result holds that one error
    // and no profiles.
    try {
        YamlParser parser(decodeUtf8Strict(bytes));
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
    // This pointer, and those the lookups below hold, lead into root, which lives unchanged until
    // the function returns.
    const YamlValue *list = root.find(QStringLiteral("profiles"));
    if (!list || list->kind != YamlValue::Kind::sequence) {
        result.errors.append(QStringLiteral("Expected \"profiles\" list in YAML"));
        return result;
    }
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        const YamlValue &item = list->items[i];
        // Each profile has its own try block, so one bad entry does not stop the others. The
        // number in the error texts is the profile's index counted from 0, for its elements as
        // well.
        try {
            if (item.kind != YamlValue::Kind::mapping) throw ProfileFileError("a profile must be a mapping");
            const YamlValue *receiptTemplate = optionalMapping(item, "template");
            auto profile = readProfile(yamlLookup(&item), yamlLookup(optionalMapping(item, "config")),
                                       yamlLookup(receiptTemplate), kYamlRules);
            // Anything but a list under "elements", null included, means no elements and is not an
            // error.
            const YamlValue *elements = receiptTemplate ? receiptTemplate->find(QStringLiteral("elements")) : nullptr;
            if (elements && elements->kind == YamlValue::Kind::sequence) {
                for (const YamlValue &element : elements->items) {
                    // The inner try confines a failure to one element: the profile keeps the
                    // elements that could be read, in file order.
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
            // Appended last, so a failure in the profile's own fields leaves no partly filled
            // entry in the result.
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
