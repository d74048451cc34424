#pragma once

#include "feature/streak/domain/streak_admin_repository.h"

#include <memory>

class ApiClient;

namespace streak {

// The streak calls over the API client. Every request carries "X-Device-Id" with the installation
// id; without one the call fails before anything is sent.
class StreakAdminRepositoryImpl final : public StreakAdminRepository {
public:
    explicit StreakAdminRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<StreakConfigAdmin> getConfig() override;
    QCoro::Task<StreakConfigAdmin> updateConfig(JsonValue body) override;
    QCoro::Task<StreakConfigAdmin> setEnabled(bool enabled) override;
    QCoro::Task<StreakStats> getStats() override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace streak
