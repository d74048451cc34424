#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/app_config/presentation/app_config_state.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace app_config {

class AppConfigRepository;

// The configuration screen's holder: which app type is shown and its document as last read.
class AppConfigCubit final : public Cubit<AppConfigState> {
    Q_OBJECT
public:
    explicit AppConfigCubit(std::shared_ptr<AppConfigRepository> repository);

    // Reads `appType` (else the one in the state). A failure after a document was on screen goes
    // back to that document's app type, so the form and its app type never disagree.
    QCoro::Task<> load(std::optional<QString> appType = std::nullopt);
    // Waits for a running read, then writes `config` when it is the loaded app type's document and
    // reads it back. True when both succeeded.
    QCoro::Task<bool> save(JsonValue config);
    // Completes once no read runs.
    QCoro::Task<> untilReadEnded();

private:
    std::shared_ptr<AppConfigRepository> repository_;
    RequestGeneration loads_;
};

} // namespace app_config
