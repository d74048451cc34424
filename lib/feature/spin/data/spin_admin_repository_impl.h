#pragma once

#include "feature/spin/domain/spin_admin_repository.h"

#include <memory>

class ApiClient;
class RequestKeys;

namespace spin {

// The spin calls over the API client. Every request carries "X-Device-Id"; without an
// installation id the call fails before anything is sent. Ids travel as encoded path segments.
class SpinAdminRepositoryImpl final : public SpinAdminRepository {
public:
    explicit SpinAdminRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<QList<SpinGameSummary>> listGames() override;
    QCoro::Task<SpinGameDetail> createGame(JsonValue body) override;
    QCoro::Task<SpinGameDetail> getGame(QString gameId) override;
    QCoro::Task<SpinGameDetail> updateGame(QString gameId, JsonValue body) override;
    QCoro::Task<> deleteGame(QString gameId) override;
    QCoro::Task<SpinGameDetail> activateGame(QString gameId, bool active) override;
    QCoro::Task<SpinItemData> addItem(QString gameId, JsonValue itemBody) override;
    QCoro::Task<SpinItemData> updateItem(QString itemId, JsonValue itemBody) override;
    QCoro::Task<> deleteItem(QString itemId) override;
    QCoro::Task<SpinGameDetail> reorderItems(QString gameId, QStringList itemIds) override;
    QCoro::Task<SpinStats> getStats(std::optional<QString> gameId = std::nullopt) override;
    QCoro::Task<SpinUploadedImage> uploadItemImage(QString localPath) override;

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<RequestKeys> keys_;  // of new games and items
};

} // namespace spin
