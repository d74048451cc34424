/*
 * Turns a plan into editable form text and the edited text back into a request body. planFormInput
 * fills the fields, planFormErrors checks them, and planFormBody builds the JSON once no errors
 * are left. Checks and body read numbers through the same two rules, one for prices and one for
 * counts. The body puts fallbacks in place of numbers it can't read, so it reports nothing itself
 * and relies on the checks having run first.
 */
#include "feature/subscription/presentation/plan_form_body.h"

#include "core/i18n/i18n.h"
#include "core/utils/record_text_form.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace subscription {

PlanFormInput planFormInput(const std::optional<AdminPlanConfig> &plan) {
    PlanFormInput input;
    if (!plan) return input;
    input.isNew = false;
    input.tier = plan->tier;
    input.name = plan->name;
    input.nameKm = plan->nameKm;
    input.tagline = plan->tagline;
    input.monthly = record_text::decimalText(plan->monthlyPrice);
    input.yearly = record_text::decimalText(plan->yearlyPrice);
    // An absent limit means unlimited. The text still gets a number (50 here, 100 for
    // notifications), so that switching unlimited off leaves a usable value in the field.
    input.productUnlimited = !plan->limits.productLimit;
    input.productLimit = QString::number(plan->limits.productLimit.value_or(50));
    input.notifUnlimited = !plan->limits.followerNotificationsPerMonth;
    input.notifLimit = QString::number(plan->limits.followerNotificationsPerMonth.value_or(100));
    input.bannerLimit = QString::number(plan->limits.bannerLimit);
    input.analytics = plan->limits.analytics;
    input.support = plan->limits.support;
    input.analyticsExport = plan->limits.analyticsExport;
    input.featuredStore = plan->limits.featuredStore;
    input.highlights = plan->highlights.join(QLatin1Char('\n'));
    input.sortOrder = QString::number(plan->sortOrder);
    input.isActive = plan->isActive;
    return input;
}

bool isValidTierSlug(const QString &text) {
    // The pattern sees the trimmed, lower-cased text, so " Gold-1 " passes as "gold-1" while "a"
    // is too short. planFormBody applies the same trimming and lower-casing, so what is sent is
    // what was checked.
    static const QRegularExpression slug(QStringLiteral("^[a-z0-9_-]{2,32}$"));
    return slug.match(text.trimmed().toLower()).hasMatch();
}

TypedNumberRule planPriceRule() { return TypedNumberRule{}; }

TypedNumberRule planCountRule() { return TypedNumberRule{.decimals = 0}; }

namespace {
// Stays below the largest 32-bit int (2,147,483,647), so the cast in planWholeNumber can't
// overflow.
constexpr double kPlanCountMax = 999999999;
}

std::optional<int> planWholeNumber(const QString &text) {
    const auto value = readTypedNumber(text, planCountRule()).value;
    if (!value || *value > kPlanCountMax) return std::nullopt;
    return int(*value);
}

std::optional<double> planDecimalNumber(const QString &text) { return readTypedNumber(text, planPriceRule()).value; }

QMap<QString, QString> planFormErrors(const PlanFormInput &input) {
    QMap<QString, QString> errors;
    // The tier is checked for a new plan only; an existing plan's key isn't sent, so an old key
    // outside the pattern doesn't block an edit.
    if (input.isNew && !isValidTierSlug(input.tier)) errors.insert(QStringLiteral("tier"), i18n(QStringLiteral("subscription_admin.form.slug_rule")));
    if (input.name.trimmed().isEmpty()) errors.insert(QStringLiteral("name"), i18n(QStringLiteral("subscription_admin.form.required")));
    const QString price = i18n(QStringLiteral("subscription_admin.form.enter_price"));
    const QString whole = i18n(QStringLiteral("subscription_admin.form.enter_whole_number"));
    // What the reader refuses says why in its own words; an empty or oversized field gets the form's.
    const auto check = [&errors](const char *name, const QString &text, const TypedNumberRule &rule, double max,
                                 const QString &fallback) {
        const TypedNumber read = readTypedNumber(text, rule);
        if (read.error)
            errors.insert(QLatin1String(name), *read.error);
        else if (!read.value || *read.value > max)
            errors.insert(QLatin1String(name), fallback);
    };
    // Infinity switches the upper bound off for prices: no finite value is greater than it.
    const double anyPrice = std::numeric_limits<double>::infinity();
    check("monthly", input.monthly, planPriceRule(), anyPrice, price);
    check("yearly", input.yearly, planPriceRule(), anyPrice, price);
    // With unlimited on, the text is left unchecked, because the body then sends null whatever the
    // field holds.
    if (!input.productUnlimited) check("productLimit", input.productLimit, planCountRule(), kPlanCountMax, whole);
    if (!input.notifUnlimited) check("notifLimit", input.notifLimit, planCountRule(), kPlanCountMax, whole);
    check("bannerLimit", input.bannerLimit, planCountRule(), kPlanCountMax, whole);
    // The sort order has a fallback when empty, but text that is no count is not replaced by it.
    if (const TypedNumber sort = readTypedNumber(input.sortOrder, planCountRule()); sort.error)
        errors.insert(QStringLiteral("sortOrder"), *sort.error);
    return errors;
}

JsonValue planFormBody(const PlanFormInput &input) {
    // Null stands for unlimited and 0 for a real limit of none, so the two must not be mixed up by
    // whoever reads the body.
    const auto limit = [](bool unlimited, const QString &text) {
        return unlimited ? Json(nullptr) : Json(planWholeNumber(text).value_or(0));
    };
    Json body = Json::object();
    if (input.isNew) body["tier"] = json::str(input.tier.trimmed().toLower());
    body["name"] = json::str(input.name.trimmed());
    body["name_km"] = json::str(input.nameKm.trimmed());
    body["tagline"] = json::str(input.tagline.trimmed());
    body["monthly_price"] = planDecimalNumber(input.monthly).value_or(0.0);
    body["yearly_price"] = planDecimalNumber(input.yearly).value_or(0.0);
    body["limits"] = Json{{"product_limit", limit(input.productUnlimited, input.productLimit)},
                          {"follower_notifications_per_month", limit(input.notifUnlimited, input.notifLimit)},
                          {"banner_limit", planWholeNumber(input.bannerLimit).value_or(0)},
                          {"analytics", json::str(input.analytics)},
                          {"analytics_export", input.analyticsExport},
                          {"support", json::str(input.support)},
                          {"featured_store", input.featuredStore}};
    Json highlights = Json::array();
    // Each non-blank line becomes one highlight: "A", an empty line and " B " give ["A", "B"].
    for (const auto &line : input.highlights.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) highlights.push_back(json::str(trimmed));
    }
    body["highlights"] = std::move(highlights);
    // An empty sort order is sent as 99, the same value a new form starts with.
    body["sort_order"] = planWholeNumber(input.sortOrder).value_or(99);
    body["is_active"] = input.isActive;
    return JsonValue(std::move(body));
}

} // namespace subscription
