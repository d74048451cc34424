#pragma once

#include "core/state/cubit.h"
#include "core/utils/json_value.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace delivery_config {

class DeliveryConfigRepository;

enum class DeliveryConfigStatus { initial, loading, loaded, saving, error };

// "DeliveryConfigStatus.loading", ...
QString toString(DeliveryConfigStatus status);

struct DeliveryConfigState {
    DeliveryConfigStatus status = DeliveryConfigStatus::initial;
    JsonValue config = Json::object();  // the document last loaded or saved
    std::optional<QString> error;       // only in the error status

    bool operator==(const DeliveryConfigState &) const = default;
};

// Loads the delivery document of "mobile" and "KH" and saves the whole document. It keeps the
// last document the server gave, so a failed save leaves it and the form is not refilled. Every
// emit is announced: the screen redraws on each, even one equal to the last.
class DeliveryConfigCubit final : public Cubit<DeliveryConfigState> {
public:
    explicit DeliveryConfigCubit(std::shared_ptr<DeliveryConfigRepository> repository);

    QCoro::Task<> load();
    // true when saved; a failure ends in the error status with the config kept.
    QCoro::Task<bool> save(JsonValue document);

private:
    std::shared_ptr<DeliveryConfigRepository> repository_;
};

} // namespace delivery_config
