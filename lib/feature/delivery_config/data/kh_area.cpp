/*
 * Reads an area from the id, name_en and name_km keys and joins its two names for display.
 */
#include "feature/delivery_config/data/kh_area.h"

#include <nlohmann/json.hpp>

namespace delivery_config {

QString KhArea::label() const { return nameKm.isEmpty() ? nameEn : QStringLiteral("%1 (%2)").arg(nameEn, nameKm); }

KhArea khAreaFromJson(const Json &json) {
    return {json::string(json, "id"), json::string(json, "name_en"), json::string(json, "name_km")};
}

} // namespace delivery_config
