#pragma once

#include "core/utils/json_value.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace app_config {

// The marketplace's remote application configuration, one document per app type.
class AppConfigRepository {
public:
    virtual ~AppConfigRepository() = default;
    // The configuration of one app type ("customer" or "seller"): the envelope's data, an empty
    // object when the server sends none. Failures propagate as AppException.
    virtual QCoro::Task<JsonValue> getConfig(QString appType) = 0;
    // Writes a whole configuration document (it names its own "app_type").
    virtual QCoro::Task<> upsertConfig(JsonValue config) = 0;
};

} // namespace app_config
