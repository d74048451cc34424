#pragma once

// The delivery document as the configuration form reads and writes it: amounts as the texts of
// their fields, the whole document rebuilt on every save.

#include "core/utils/json.h"
#include "core/utils/typed_number.h"
#include "feature/delivery_config/presentation/pages/area_rule.h"

#include <QList>
#include <QString>

#include <optional>

namespace delivery_config {

struct DeliveryConfigFormValues {
    QString deliveryMode = QStringLiteral("base");  // "base" or "area"
    QString baseDeliveryFee = QStringLiteral("1");
    QString freeShippingThreshold = QStringLiteral("25");
    QString codFee = QStringLiteral("0");
    QString codMinOrder = QStringLiteral("5");
    QString codMaxOrder = QStringLiteral("200");
    bool codEnabled = true;
    QList<AreaRule> areaRules;

    bool operator==(const DeliveryConfigFormValues &) const = default;
};

// Mode "area" only for exactly "area"; each amount as the text form of its number or text, its
// default when absent; COD on unless a boolean says otherwise; rules from a list, objects only.
DeliveryConfigFormValues deliveryFormFromDocument(const Json &document);

// How every amount of the page is typed and read: dollars to the cent, no minus.
TypedNumberRule deliveryAmountRule();
// The text read by that rule, or `fallback` when it is empty or no amount.
double parseAmount(const QString &text, double fallback);
std::optional<double> amountValue(const QString &text);

// The whole document in its key order: scope, mode, the five amounts as decimals (their defaults
// when a text does not parse), COD, no province restriction and every rule, also in base mode.
Json deliveryDocument(const QString &platform, const QString &country, const DeliveryConfigFormValues &values);

} // namespace delivery_config
