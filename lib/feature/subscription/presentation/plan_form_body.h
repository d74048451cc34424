#pragma once

// What the plan form sends: its fields as typed, the checks under each field, and the request
// body built from them.

#include "core/utils/json_value.h"
#include "core/utils/typed_number.h"
#include "feature/subscription/domain/entities/admin_subscription_entities.h"

#include <QMap>
#include <QString>

#include <optional>

namespace subscription {

struct PlanFormInput {
    bool isNew = true;
    QString tier;
    QString name;
    QString nameKm;
    QString tagline;
    QString monthly = QStringLiteral("0");
    QString yearly = QStringLiteral("0");
    QString productLimit = QStringLiteral("50");
    bool productUnlimited = false;
    QString notifLimit = QStringLiteral("100");
    bool notifUnlimited = false;
    QString bannerLimit = QStringLiteral("0");
    QString analytics = QStringLiteral("basic");
    QString support = QStringLiteral("email");
    bool analyticsExport = false;
    bool featuredStore = false;
    QString highlights;
    QString sortOrder = QStringLiteral("99");
    bool isActive = true;
    bool operator==(const PlanFormInput &) const = default;
};

// The form's starting values: the plan's, or those of a new plan.
PlanFormInput planFormInput(const std::optional<AdminPlanConfig> &plan);

// Trimmed, lower-cased, 2 to 32 of a-z, 0-9, "_" and "-".
bool isValidTierSlug(const QString &text);
// How the form reads its prices (dollars to the cent) and its counts (whole numbers); neither
// takes a minus.
TypedNumberRule planPriceRule();
TypedNumberRule planCountRule();
// The text as a count by that rule, at most 999,999,999; none when empty or not one.
std::optional<int> planWholeNumber(const QString &text);
// The text as a price by that rule; none when empty or not one.
std::optional<double> planDecimalNumber(const QString &text);

// Field name ("tier", "name", "monthly", "yearly", "productLimit", "notifLimit", "bannerLimit",
// "sortOrder")
// to the message shown under it; empty when the form may be sent.
QMap<QString, QString> planFormErrors(const PlanFormInput &input);

// The request body, keys in the order the server documents. Call it on input without errors.
JsonValue planFormBody(const PlanFormInput &input);

} // namespace subscription
