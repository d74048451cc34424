/*
 * Turns the coin configuration into field texts and the typed texts back into the body of a save.
 * The table in coinConfigFields() drives both directions, and texts are matched to it by index, so
 * its order is binding for callers. Percent fields are multiplied by 100 when shown and divided by
 * 100 when read. The error check and the save read text by the same rule, so a text reported as
 * wrong is not saved as a number.
 */
#include "feature/coin/presentation/coin_config_form.h"

#include "core/utils/json.h"
#include "core/utils/typed_number.h"

#include <cmath>

namespace coin {

namespace coin_config_form_detail {

// Any name other than "fraud" and "seller" gives the economy section, so a misspelt section in the
// table would read from there without an error.
const JsonValue &sectionOf(const CoinConfig &config, const QString &name) {
    if (name == QLatin1String("fraud")) return config.fraud;
    if (name == QLatin1String("seller")) return config.seller;
    return config.economy;
}

// Fifteen significant digits drop the noise of binary fractions: 0.07 * 100 is 7.000000000000001
// as a double and shows as "7".
QString numberText(double value) {
    return QString::number(value, 'g', 15);
}

TypedNumberRule ruleOf(const CoinConfigField &field) {
    TypedNumberRule rule;
    rule.decimals = field.percent ? 2 : 4;
    return rule;
}

// Text typed without a decimal point stays whole on the wire; anything else goes as a decimal.
std::optional<Json> typedNumber(const QString &text, const CoinConfigField &field) {
    const TypedNumber read = readTypedNumber(text, ruleOf(field));
    if (!read.value || !std::isfinite(*read.value)) return std::nullopt;
    // Comes before the whole-number case, so a percentage typed without a point still becomes a
    // fraction: "5" gives 0.05.
    if (field.percent) return Json(*read.value / 100.0);
    // 9e15 lies just under 2^53, up to which a double holds every whole number exactly. "5" goes
    // out as 5, "5.0" as 5.0.
    if (!text.contains(u'.') && std::abs(*read.value) < 9e15) return Json(static_cast<qlonglong>(std::llround(*read.value)));
    return Json(*read.value);
}

} // namespace coin_config_form_detail

const QList<CoinConfigField> &coinConfigFields() {
    static const QList<CoinConfigField> fields = {
        {"coin.admin.config.earn_rate", "economy", "earn_rate_per_dollar"},
        {"coin.admin.config.redeem_rate", "economy", "redeem_rate"},
        {"coin.admin.config.first_purchase_bonus", "economy", "first_purchase_bonus"},
        {"coin.admin.config.referral_bonus", "economy", "referral_bonus"},
        {"coin.admin.config.daily_cap", "fraud", "daily_earn_cap"},
        {"coin.admin.config.withdraw_fee", "seller", "withdrawal_fee_pct", true},
        {"coin.admin.config.min_order_value", "economy", "min_order_value_to_earn"},
        {"coin.admin.config.seller_sale_earn_rate", "seller", "sale_earn_rate_per_dollar", false,
         "coin.admin.config.seller_sale_earn_rate_hint"},
    };
    return fields;
}

QString coinConfigFieldText(const CoinConfig &config, const CoinConfigField &field) {
    using namespace coin_config_form_detail;
    const Json &section = *sectionOf(config, QString::fromLatin1(field.section));
    const auto found = section.is_object() ? section.find(field.key) : section.end();
    // A section that is no object and a value that is no number also show as "0".
    if (!section.is_object() || found == section.end() || !found->is_number()) return QStringLiteral("0");
    if (field.percent) return numberText(found->get<double>() * 100.0);
    // Whole numbers skip the double, so large ones keep all their digits.
    if (found->is_number_integer()) return QString::number(found->get<qlonglong>());
    return numberText(found->get<double>());
}

TypedNumberRule coinConfigFieldRule(const CoinConfigField &field) {
    return coin_config_form_detail::ruleOf(field);
}

std::optional<QString> coinConfigTextError(const QString &text, const CoinConfigField &field) {
    return readTypedNumber(text, coin_config_form_detail::ruleOf(field)).error;
}

JsonValue coinConfigSaveBody(const CoinConfig &loaded, const QList<QString> &texts, const QList<QString> &filled) {
    using namespace coin_config_form_detail;
    Json body = Json::object();
    for (const char *name : {"economy", "fraud", "seller"}) {
        const Json &section = *sectionOf(loaded, QString::fromLatin1(name));
        // A section that is no object starts empty, so the writes by key below have an object to
        // work on.
        body[name] = section.is_object() ? section : Json::object();
    }
    const auto &fields = coinConfigFields();
    for (int i = 0; i < fields.size() && i < texts.size(); ++i) {
        const auto &field = fields[i];
        Json &section = body[field.section];
        // Texts are compared, not numbers. A stored 0.12345 shows as "12.345", one decimal more
        // than a percentage may have; without this check, saving the form unedited would drop the
        // key.
        const bool untouched = i < filled.size() && texts[i].trimmed() == filled[i].trimmed();
        if (untouched) continue;
        if (auto number = typedNumber(texts[i], field))
            section[field.key] = std::move(*number);
        else
            section.erase(field.key);
    }
    return body;
}

TypedNumberRule coinCountRule() {
    return TypedNumberRule{.decimals = 0};
}

std::optional<qint64> typedCoinCount(const QString &text) {
    const TypedNumber read = readTypedNumber(text, coinCountRule());
    // Refuses what a double may no longer hold exactly, so the count returned is the one typed.
    if (!read.value || !std::isfinite(*read.value) || *read.value > 9e15) return std::nullopt;
    return static_cast<qint64>(std::llround(*read.value));
}

} // namespace coin
