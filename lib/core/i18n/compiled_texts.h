#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The translation files as the build compiled them (tools/texts_table): per language one block of
// characters, its keys first, and a table of the keys sorted byte by byte. Read in place, so a
// start neither parses nor allocates for them.
namespace compiled_texts {

// The bit of each plural form in TextEntry::forms, and the order of its forms in Language::texts.
inline constexpr std::string_view kPluralForms[] = {"zero", "one", "two", "few", "many", "other"};

struct TextSpan {
    std::uint32_t offset;  // into Language::characters, UTF-8
    std::uint32_t length;
};

struct TextEntry {
    std::uint32_t key;        // offset into Language::characters
    std::uint32_t firstText;  // index into Language::texts of the text or of the first plural form
    std::uint16_t keyLength;
    std::uint8_t forms;       // 0: a plain text; else the plural forms it has, bit n for kPluralForms[n]
};

struct Language {
    std::string_view code;
    const char *characters;
    std::span<const TextEntry> entries;
    std::span<const TextSpan> texts;

    std::string_view key(const TextEntry &entry) const { return {characters + entry.key, entry.keyLength}; }
    std::string_view text(std::size_t index) const {
        return {characters + texts[index].offset, texts[index].length};
    }
    static bool hasForm(const TextEntry &entry, int form) { return entry.forms & (1u << form); }
    // The text of a form the plural entry has.
    std::string_view form(const TextEntry &entry, int form) const {
        return text(entry.firstText + std::popcount(unsigned(entry.forms & ((1u << form) - 1))));
    }
    const TextEntry *find(std::string_view wanted) const {
        const auto it = std::lower_bound(entries.begin(), entries.end(), wanted,
                                         [this](const TextEntry &entry, std::string_view k) { return key(entry) < k; });
        return it != entries.end() && key(*it) == wanted ? &*it : nullptr;
    }
};

// Defined by the generated source.
std::span<const Language> languages();

inline const Language *language(std::string_view code) {
    for (const Language &language : languages())
        if (language.code == code) return &language;
    return nullptr;
}

} // namespace compiled_texts
