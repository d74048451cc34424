/*
 * Makes a variant's readable name from its options, so color "red" and size 12 give "Color: red,
 * Size: 12", with the SKU as fallback.
 */
#include "feature/product/domain/product_variant.h"

#include <nlohmann/json.hpp>

namespace product {

namespace {

QString capitalize(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};
    // Only the first character changes: " dark Red" becomes "Dark Red".
    return trimmed.left(1).toUpper() + trimmed.mid(1);
}

// Strings as they are, everything else as JSON text (null, true, 12, 12.5).
QString textForm(const Json &value) {
    // Dumping a string would add quotes and escapes, so strings are taken directly.
    if (value.is_string()) return json::qstr(value.get_ref<const std::string &>());
    return json::qstr(value.dump());
}

} // namespace

QString ProductVariant::name() const {
    if (!options || !(*options)->is_object() || (*options)->empty()) return sku;
    QStringList parts;
    parts.reserve(static_cast<qsizetype>((*options)->size()));
    for (const auto &[key, value] : (*options)->items())
        parts << capitalize(json::qstr(key)) + QStringLiteral(": ") + textForm(value);
    return parts.join(QStringLiteral(", "));
}

} // namespace product
