#pragma once

#include "core/utils/json_value.h"
#include "feature/spin/domain/spin_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace spin {

// The one gateway of the spin-game API. Nothing is cached or caught: every failure reaches the caller.
class SpinAdminRepository {
public:
    virtual ~SpinAdminRepository() = default;

    virtual QCoro::Task<QList<SpinGameSummary>> listGames() = 0;
    // body: a JSON object; the games list sends only "name".
    virtual QCoro::Task<SpinGameDetail> createGame(JsonValue body) = 0;
    virtual QCoro::Task<SpinGameDetail> getGame(QString gameId) = 0;
    // body: the game's generalJson.
    virtual QCoro::Task<SpinGameDetail> updateGame(QString gameId, JsonValue body) = 0;
    virtual QCoro::Task<> deleteGame(QString gameId) = 0;
    virtual QCoro::Task<SpinGameDetail> activateGame(QString gameId, bool active) = 0;
    // itemBody: SpinItemData::toJson; "game_id" is added last.
    virtual QCoro::Task<SpinItemData> addItem(QString gameId, JsonValue itemBody) = 0;
    virtual QCoro::Task<SpinItemData> updateItem(QString itemId, JsonValue itemBody) = 0;
    virtual QCoro::Task<> deleteItem(QString itemId) = 0;
    virtual QCoro::Task<SpinGameDetail> reorderItems(QString gameId, QStringList itemIds) = 0;
    // Without a game id the figures cover every game.
    virtual QCoro::Task<SpinStats> getStats(std::optional<QString> gameId = std::nullopt) = 0;
    // Sends the file at the local path under directory "spin".
    virtual QCoro::Task<SpinUploadedImage> uploadItemImage(QString localPath) = 0;
};

} // namespace spin
