// texts_table <output.cpp> <translation.json>...
// Writes the translation files as the constant tables of lib/core/i18n/compiled_texts.h, one
// language per file, named by the file's name without ".json". The keys are flattened as the
// localisation layer reads a file: sections joined with ".", a plural object ({"one": ..., "other":
// ...}) kept whole under its key, values that are neither left out.
#include <nlohmann/json.hpp>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// The position here is the bit number in Value::forms and also the order in which a plural's texts
// are stored and written, so reordering the names changes the meaning of every emitted mask. A
// mask of eight bits leaves room for two more forms.
constexpr std::array<const char *, 6> kForms{"zero", "one", "two", "few", "many", "other"};

// With forms at 0 there is exactly one text; otherwise there is one text per set bit, lowest bit
// first.
struct Value {
    std::uint8_t forms = 0;          // 0: a plain text
    std::vector<std::string> texts;  // the text, or the forms present in kForms order
};

std::optional<int> formIndex(const std::string &name) {
    for (std::size_t i = 0; i < kForms.size(); ++i)
        if (name == kForms[i]) return int(i);
    return std::nullopt;
}

// One key that is not a form name, or one value that is not a string, makes the whole object a
// section: {"other": "x", "title": "y"} under "a" becomes "a.other" and "a.title".
bool isPlural(const Json &value) {
    if (!value.is_object() || value.empty() || !value.contains("other")) return false;
    for (auto it = value.begin(); it != value.end(); ++it)
        if (!formIndex(it.key()) || !it->is_string()) return false;
    return true;
}

// Recurses through sections and collects into a map, which leaves the keys sorted by byte for the
// binary search whatever order the file has. If two paths join to the same key, the later one
// replaces the earlier.
void flatten(const Json &node, const std::string &prefix, std::map<std::string, Value> &out) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string key = prefix.empty() ? it.key() : prefix + '.' + it.key();
        if (isPlural(*it)) {
            Value value;
            for (std::size_t i = 0; i < kForms.size(); ++i) {
                if (!it->contains(kForms[i])) continue;
                // {"one": ..., "other": ...} sets bits 1 and 5, giving 2 + 32 = 34 and two texts.
                value.forms |= std::uint8_t(1u << i);
                value.texts.push_back(it->at(kForms[i]).get<std::string>());
            }
            out[key] = std::move(value);
        } else if (it->is_object()) {
            flatten(*it, key, out);
        } else if (it->is_string()) {
            out[key] = Value{0, {it->get<std::string>()}};
        }
    }
}

// The bytes as a C++ string literal: UTF-8 as it is (the files are read as UTF-8), the rest escaped.
void writeLiteral(std::ostream &out, const std::string &bytes) {
    out << '"';
    for (const unsigned char c : bytes) {
        if (c == '"' || c == '\\' || c == '?') {  // "?": no trigraph where a compiler still reads them
            out << '\\' << c;
        } else if (c < 0x20 || c == 0x7f) {
            // Always three digits, because an octal escape ends after three: a newline followed by
            // "7" becomes \0127 and still reads as two characters. Five bytes hold the backslash,
            // the digits and the terminator.
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out << octal;
        } else {
            out << c;
        }
    }
    out << '"';
}

// Makes a language code usable as a suffix of the table names: "pt-BR" gives "pt_BR". The cast is
// needed because isalnum is undefined for negative char values.
std::string identifier(const std::string &code) {
    std::string name;
    for (const char c : code) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// Works out all offsets first, then writes the characters, the entries and the texts. Each pass
// walks the same sorted map in the same order, which is what keeps offsets and bytes in step. On
// failure it sets error and returns before anything has gone to out.
bool writeLanguage(std::ostream &out, const std::string &code, const std::map<std::string, Value> &texts,
                   std::string &error) {
    // Keys first, so a lookup's binary search reads few pages.
    std::uint64_t offset = 0;
    std::vector<std::uint64_t> keyOffsets, textOffsets;
    for (const auto &[key, value] : texts) {
        if (key.size() > std::numeric_limits<std::uint16_t>::max()) {
            error = "a key longer than 65535 bytes";
            return false;
        }
        // Offsets count the raw bytes, not their escaped spelling: a newline written as \012 takes
        // one.
        keyOffsets.push_back(offset);
        offset += key.size();
    }
    for (const auto &[key, value] : texts)
        for (const std::string &text : value.texts) {
            textOffsets.push_back(offset);
            offset += text.size();
        }
    // The sum is kept in 64 bits so that it cannot wrap before this test; as the total, it bounds
    // each offset too.
    if (offset > std::numeric_limits<std::uint32_t>::max()) {
        error = "more than 4 GB of texts";
        return false;
    }

    const std::string name = identifier(code);
    // The compiler joins the adjacent literals into one array with no separator between them, so a
    // string can be found only by its offset and length.
    out << "constexpr char kCharacters_" << name << "[] =\n";
    for (const auto &[key, value] : texts) {
        out << "    ";
        writeLiteral(out, key);
        out << '\n';
    }
    for (const auto &[key, value] : texts)
        for (const std::string &text : value.texts) {
            out << "    ";
            writeLiteral(out, text);
            out << '\n';
        }
    out << "    \"\";\n";

    // Each list ends in an unused zero record: a file without texts still makes a valid array.
    out << "constexpr TextEntry kEntries_" << name << "[] = {\n";
    // firstText is an index into kTexts, not a byte offset: a plain text, a plural with two forms
    // and another plain text get 0, 1 and 3.
    std::size_t index = 0, firstText = 0;
    for (const auto &[key, value] : texts) {
        // Without the cast to int the mask would be streamed as a character, since uint8_t is a
        // character type.
        out << "    {" << keyOffsets[index++] << ", " << firstText << ", " << key.size() << ", " << int(value.forms)
            << "},\n";
        firstText += value.texts.size();
    }
    out << "    {0, 0, 0, 0}};\n";
    out << "constexpr TextSpan kTexts_" << name << "[] = {\n";
    index = 0;
    for (const auto &[key, value] : texts)
        for (const std::string &text : value.texts) out << "    {" << textOffsets[index++] << ", " << text.size() << "},\n";
    out << "    {0, 0}};\n\n";
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::cerr << "usage: texts_table <output.cpp> <translation.json>...\n";
        return 2;
    }
    const std::filesystem::path output = argv[1];
    // Everything is gathered in memory, so an error in any translation file ends the run before
    // the output is touched.
    std::ostringstream out;
    out << "// Written by tools/texts_table from the translation files; edit those, not this.\n"
           "#include \"core/i18n/compiled_texts.h\"\n\n"
           "namespace compiled_texts {\nnamespace {\n\n";
    std::vector<std::pair<std::string, std::size_t>> languages;  // code, number of keys
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        const std::string code = path.stem().string();
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            std::cerr << "texts_table: cannot read " << path.string() << '\n';
            return 1;
        }
        Json document;
        try {
            document = Json::parse(file);
        } catch (const Json::exception &e) {
            std::cerr << "texts_table: " << path.string() << " is not valid JSON: " << e.what() << '\n';
            return 1;
        }
        if (!document.is_object()) {
            std::cerr << "texts_table: " << path.string() << " is not a JSON object\n";
            return 1;
        }
        std::map<std::string, Value> texts;
        // The empty prefix keeps top-level keys free of a leading dot. The root itself is not
        // tested for being a plural, so its members are always separate keys.
        flatten(document, {}, texts);
        std::string error;
        if (!writeLanguage(out, code, texts, error)) {
            std::cerr << "texts_table: " << path.string() << ": " << error << '\n';
            return 1;
        }
        languages.emplace_back(code, texts.size());
    }
    out << "constexpr Language kLanguages[] = {\n";
    for (const auto &[code, count] : languages) {
        const std::string name = identifier(code);
        out << "    {";
        writeLiteral(out, code);
        // The "- 1" drops the closing zero record from the span of texts; the entry count comes
        // from the map and never included it.
        out << ", kCharacters_" << name << ", {kEntries_" << name << ", " << count << "}, {kTexts_" << name
            << ", sizeof kTexts_" << name << " / sizeof kTexts_" << name << "[0] - 1}},\n";
    }
    // The closing empty record keeps the array valid when no translation files are given, and the
    // emitted size leaves it out.
    out << "    {}};\n\n} // namespace\n\n"
           "std::span<const Language> languages() { return {kLanguages, "
        << languages.size() << "}; }\n\n} // namespace compiled_texts\n";

    // Replaced whole, so a failed run leaves no half-written source behind.
    const std::filesystem::path partial = output.string() + ".partial";
    {
        // The inner scope closes the stream before the rename, which some platforms refuse for an
        // open file.
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << out.str();
        // Flushing brings out errors still hidden by buffering, such as a full disk; a failed open
        // is caught here as well.
        if (!file.flush()) {
            std::cerr << "texts_table: cannot write " << partial.string() << '\n';
            return 1;
        }
    }
    std::error_code renamed;
    std::filesystem::rename(partial, output, renamed);
    if (renamed) {
        std::cerr << "texts_table: cannot write " << output.string() << ": " << renamed.message() << '\n';
        return 1;
    }
    return 0;
}
