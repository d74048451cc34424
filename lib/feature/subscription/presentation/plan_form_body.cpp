#include "feature/subscription/presentation/plan_form_body.h"

#include "core/i18n/i18n.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <cmath>

namespace subscription {

PlanFormInput planFormInput(const std::optional<AdminPlanConfig> &plan) {
    PlanFormInput input;
    if (!plan) return input;
    input.isNew = false;
    input.tier = plan->tier;
    input.name = plan->name;
    input.nameKm = plan->nameKm;
    input.tagline = plan->tagline;
    input.monthly = QString::number(plan->monthlyPrice, 'g', 15);
    input.yearly = QString::number(plan->yearlyPrice, 'g', 15);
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
    static const QRegularExpression slug(QStringLiteral("^[a-z0-9_-]{2,32}$"));
    return slug.match(text.trimmed().toLower()).hasMatch();
}

std::optional<int> planWholeNumber(const QString &text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch()) return std::nullopt;
    return trimmed.toInt();
}

std::optional<double> planDecimalNumber(const QString &text) {
    static const QRegularExpression decimal(QStringLiteral("^([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QMap<QString, QString> planFormErrors(const PlanFormInput &input) {
    QMap<QString, QString> errors;
    if (input.isNew && !isValidTierSlug(input.tier)) errors.insert(QStringLiteral("tier"), i18n(QStringLiteral("subscription_admin.form.slug_rule")));
    if (input.name.trimmed().isEmpty()) errors.insert(QStringLiteral("name"), i18n(QStringLiteral("subscription_admin.form.required")));
    const QString price = i18n(QStringLiteral("subscription_admin.form.enter_price"));
    const QString whole = i18n(QStringLiteral("subscription_admin.form.enter_whole_number"));
    if (!planDecimalNumber(input.monthly)) errors.insert(QStringLiteral("monthly"), price);
    if (!planDecimalNumber(input.yearly)) errors.insert(QStringLiteral("yearly"), price);
    if (!input.productUnlimited && !planWholeNumber(input.productLimit)) errors.insert(QStringLiteral("productLimit"), whole);
    if (!input.notifUnlimited && !planWholeNumber(input.notifLimit)) errors.insert(QStringLiteral("notifLimit"), whole);
    if (!planWholeNumber(input.bannerLimit)) errors.insert(QStringLiteral("bannerLimit"), whole);
    return errors;
}

JsonValue planFormBody(const PlanFormInput &input) {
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
    for (const auto &line : input.highlights.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) highlights.push_back(json::str(trimmed));
    }
    body["highlights"] = std::move(highlights);
    body["sort_order"] = planWholeNumber(input.sortOrder).value_or(99);
    body["is_active"] = input.isActive;
    return JsonValue(std::move(body));
}

} // namespace subscription
