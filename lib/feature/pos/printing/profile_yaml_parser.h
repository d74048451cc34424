#pragma once

#include <QList>
#include <QString>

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

// One significant line: the white space before its text and the text (trailing white space kept).
struct YamlLine {
    int indent = 0;
    QString text;
};

// Reads a fixed subset of YAML: block mappings and sequences by indentation, one-line scalars.
// No flow collections, block scalars, anchors, tags, document markers or comments after values.
class YamlParser {
public:
    // Nesting deeper than this fails the parse instead of exhausting the stack.
    static constexpr int kMaxDepth = 64;

    explicit YamlParser(QList<YamlLine> lines) : lines_(std::move(lines)) {}
    static QList<YamlLine> tokenise(const QString &text);
    static YamlValue parseScalar(const QString &text);

    // The document's root; throws ProfileFileError when nested too deeply.
    YamlValue parse();

private:
    YamlValue parseMapping(int indent, int depth);
    void parseKVInto(YamlValue &mapping, int indent, int depth);
    // Reads "key: value" or "key:" into the mapping; gives the key when its value is absent.
    std::optional<QString> parseInlineKV(const QString &text, YamlValue &mapping);
    YamlValue parseSequence(int indent, int depth);
    YamlValue parseNestedBlock(int depth);

    QList<YamlLine> lines_;
    qsizetype pos_ = 0;
};

} // namespace pos::profile_files
