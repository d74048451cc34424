#pragma once

#include "core/utils/json_value.h"
#include "feature/uom/domain/unit.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace uom {

// The server's "units" resource: the platform's global units and the store's custom ones.
// Failures reach the caller as AppException.
class UomRepository {
public:
    virtual ~UomRepository() = default;

    // Global and custom units, in the server's order.
    virtual QCoro::Task<QList<Unit>> getUnits() = 0;
    // `payload` is the unit payload object, sent unchanged. The answer is the stored unit, or none
    // when the server accepted the write without sending the unit back.
    virtual QCoro::Task<std::optional<Unit>> createUnit(JsonValue payload) = 0;
    virtual QCoro::Task<std::optional<Unit>> updateUnit(QString id, JsonValue payload) = 0;
    virtual QCoro::Task<> deleteUnit(QString id) = 0;
};

} // namespace uom
