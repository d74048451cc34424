#pragma once

#include "core/utils/json_value.h"
#include "feature/delivery_config/data/kh_area.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace delivery_config {

// The marketplace's delivery and cash-on-delivery document (one per platform and country) and
// the address service's districts and communes. Nothing is cached; failures propagate as
// AppException.
class DeliveryConfigRepository {
public:
    virtual ~DeliveryConfigRepository() = default;
    // The document, an empty object when the server sends none.
    virtual QCoro::Task<JsonValue> getConfig(QString country, QString platform) = 0;
    // The server's document after the write, or `document` itself when it answers none.
    virtual QCoro::Task<JsonValue> upsertConfig(JsonValue document) = 0;
    virtual QCoro::Task<QList<KhArea>> getDistricts(QString provinceId) = 0;
    virtual QCoro::Task<QList<KhArea>> getCommunes(QString districtId) = 0;
};

} // namespace delivery_config
