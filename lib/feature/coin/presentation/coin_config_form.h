#pragma once

#include "core/utils/typed_number.h"

#include "core/utils/json_value.h"
#include "feature/coin/domain/coin_admin_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace coin {

// One field of the configuration tab: a number at `key` of `section`.
struct CoinConfigField {
    const char *labelKey;
    const char *section;  // "economy", "fraud" or "seller"
    const char *key;
    bool percent = false;  // stored as a fraction, shown and typed as a percentage
    const char *hintKey = nullptr;
};

// The eight fields, in the tab's order.
const QList<CoinConfigField> &coinConfigFields();

// The field's text for a configuration: its number as plain text, "0" when the key is missing.
QString coinConfigFieldText(const CoinConfig &config, const CoinConfigField &field);

// What is wrong with the field's text, in words: a minus, letters, a digit too many after the
// point; nothing for a number or an empty field.
std::optional<QString> coinConfigTextError(const QString &text, const CoinConfigField &field);
// How the field's text is read: no minus; a percentage to two decimals, other numbers to four.
TypedNumberRule coinConfigFieldRule(const CoinConfigField &field);

// The write's body: the loaded sections with every edited field merged in, so keys the console
// does not show survive the replacing write; a field that no longer reads as a number drops its
// key, and a field still showing what it was filled with keeps the stored value as it is.
// `texts` and `filled` follow coinConfigFields().
JsonValue coinConfigSaveBody(const CoinConfig &loaded, const QList<QString> &texts, const QList<QString> &filled);

// Whole coins and counts as every coin field reads them: the shared reader with no decimals and
// no minus, so "1,250" and Khmer digits count and letters are refused in words.
TypedNumberRule coinCountRule();
// The count typed; none for an empty text, text that is no count, or one too large to hold.
std::optional<qint64> typedCoinCount(const QString &text);

} // namespace coin
