#pragma once

#include "core/utils/json.h"

#include <QString>

namespace delivery_config {

// A district or commune of the server's address service.
struct KhArea {
    QString id;
    QString nameEn;
    QString nameKm;

    // "English (Khmer)", or the English name alone without a Khmer one; shown in every language.
    QString label() const;

    bool operator==(const KhArea &) const = default;
};

// Every field as the text form of its value; "" when absent, null or not a scalar.
KhArea khAreaFromJson(const Json &json);

} // namespace delivery_config
