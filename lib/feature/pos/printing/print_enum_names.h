#pragma once

#include <QLatin1String>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace pos {

// Names of the printing enumerations as they travel in JSON, preferences and profile files.
// Each enumeration specialises this with `type` (its own name) and `names` (in declaration order).
template <class E>
struct PrintEnumNames;

// The value's name ("mm80").
template <class E>
QString enumName(E value) {
    return QLatin1String(PrintEnumNames<E>::names[static_cast<std::size_t>(value)]);
}

// The text form: the enumeration's name, a dot and the value's name ("PaperWidth.mm80").
template <class E>
QString enumText(E value) {
    return QLatin1String(PrintEnumNames<E>::type) + QLatin1Char('.') + enumName(value);
}

// The value whose name equals `name` exactly (case matters); none otherwise.
template <class E>
std::optional<E> enumFromName(std::string_view name) {
    const auto &names = PrintEnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (name == names[i]) return static_cast<E>(i);
    return std::nullopt;
}

} // namespace pos
