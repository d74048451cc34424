#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pos::profile_files {

// A parsed YAML value of the subset the profile files use.
struct YamlValue {
    enum class Kind { null, boolean, integer, real, text, mapping, sequence };
    Kind kind = Kind::null;
    bool flag = false;
    qint64 integer = 0;
    double real = 0;
    QString text;
    std::vector<QString> keys;    // a mapping's keys in insertion order, `items` beside them
    std::vector<YamlValue> items; // a mapping's values or a sequence's items

    // The value under a key of a mapping; none for a missing key or a value that is not a mapping.
    const YamlValue *find(const QString &key) const;
    bool operator==(const YamlValue &) const = default;
};

// One significant line: the white space before its text, the text (trailing white space kept)
// and its line number in the file, counted from 1.
struct YamlLine {
    int indent = 0;
    QString text;
    int number = 0;
};

// Reads the YAML that profile files use: block mappings and sequences by indentation (a list may
// stand at its key's indentation), one-line and multi-line scalars, literal and folded blocks.
// Anchors, aliases, tags and non-empty flow collections are refused with the line named.
class YamlParser {
public:
    // Nesting deeper than this fails the parse instead of exhausting the stack.
    static constexpr int kMaxDepth = 64;

    explicit YamlParser(const QString &text);
    static QList<YamlLine> tokenise(const QString &text);
    static YamlValue parseScalar(const QString &text);

    // The document's root; throws ProfileFileError ("line <n>: ...") for what it cannot read.
    YamlValue parse();

private:
    YamlValue parseMapping(int indent, int depth);
    void parseKVInto(YamlValue &mapping, int indent, int depth);
    void readKeyLine(YamlValue &mapping, const QString &text, int indent, int number, int depth);
    YamlValue readValue(const QString &valueText, int indent, int number, int depth);
    YamlValue parseSequence(int indent, int depth);
    YamlValue parseNestedBlock(int depth);
    YamlValue blockScalar(const QString &header, int indent, int number);
    YamlValue quotedOverLines(const QString &valueText, int number);
    QString foldedPlain(const QString &first, int indent, int number);
    void skipThrough(int number);

    QStringList raw_; // every line of the text, one carriage return removed from each
    QList<YamlLine> lines_;
    qsizetype pos_ = 0;
};

} // namespace pos::profile_files
