/*
 * Talks to the spin admin endpoints through ApiClient and turns the answers into domain records. A
 * method prepares device options, path and body, awaits the call and reads the answer, mostly
 * through srd::single; the two deletes ignore what comes back. Creating a game or an item goes
 * further: the shared RequestKeys wrap the POST, and that write is settled only once its answer
 * has been read. Nothing is caught here, so a failure travels through the task to whoever awaits
 * it.
 */
#include "feature/spin/data/spin_admin_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/network/device_request_options.h"
#include "feature/spin/data/spin_json.h"
#include "shared/request_key.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace spin {

namespace spin_repository_detail {

// The result refers either into the response or to one static empty object, so it must not outlive
// the response.
const Json &dataObject(const ApiResponse<Json> &response) {
    static const Json kEmpty = Json::object();
    return response.data && response.data->is_object() ? *response.data : kEmpty;
}

// A model of the answer's object (defaults for anything else); an answer without data fails.
template <class Model>
Model single(const ApiResponse<Json> &response, Model (*read)(const Json &)) {
    // Has to come before dataObject, which would turn missing data into an empty object and so
    // into a record full of defaults.
    if (!response.data || response.data->is_null())
        throw UnknownException(QStringLiteral("The answer carried no data"));
    // A list such as [] gets this far and is read as {}, which gives a game named "Lucky Wheel"
    // with no slices.
    return ApiClient::convertData<Model>(dataObject(response), read);
}

// The suffix is added after the id is encoded, so its slash still separates segments: id 42 with
// "/activate" ends in games/42/activate.
QString gamePath(const QString &id, const char *suffix = "") {
    return QStringLiteral("super-admin/spin/games/") + ApiClient::pathSegment(id) + QLatin1String(suffix);
}

QString itemPath(const QString &id) { return QStringLiteral("super-admin/spin/items/") + ApiClient::pathSegment(id); }

// Goes by the name alone, not by the file's bytes: "Wheel.PNG" gives image/png, while "jpg", an
// unknown suffix or none gives image/jpeg.
QString imageType(const QString &name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("png")) return QStringLiteral("image/png");
    if (suffix == QLatin1String("webp")) return QStringLiteral("image/webp");
    if (suffix == QLatin1String("gif")) return QStringLiteral("image/gif");
    return QStringLiteral("image/jpeg");
}

} // namespace spin_repository_detail

namespace srd = spin_repository_detail;

SpinAdminRepositoryImpl::SpinAdminRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)), keys_(std::make_shared<RequestKeys>()) {}

QCoro::Task<QList<SpinGameSummary>> SpinAdminRepositoryImpl::listGames() {
    auto options = deviceRequestOptions();
    auto call = api_->get(QStringLiteral("super-admin/spin/games"), {.options = options});
    const auto response = co_await std::move(call);
    QList<SpinGameSummary> out;
    // Missing data means no games; without this check a null would reach the reader below and
    // throw as a non-list.
    if (!response.data || response.data->is_null()) co_return out;
    co_return ApiClient::convertData<QList<SpinGameSummary>>(*response.data, [](const Json &data) {
        if (!data.is_array()) throw JsonReadError(QStringLiteral("The games must be a list"));
        QList<SpinGameSummary> games;
        // Entries that are not objects are dropped, but a field of the wrong kind inside an object
        // still throws and ends the read.
        for (const auto &entry : data)
            if (entry.is_object()) games.append(spinGameSummaryFromJson(entry));
        return games;
    });
}

QCoro::Task<SpinGameDetail> SpinAdminRepositoryImpl::createGame(JsonValue body) {
    // This copy keeps the keys alive across the await even if the repository is destroyed in the
    // meantime.
    auto keys = keys_;
    const QString path = QStringLiteral("super-admin/spin/games");
    // The device options are evaluated before keyed is entered, so a missing installation id fails
    // without starting a keyed write.
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = body, .options = deviceRequestOptions()});
    auto call = api_->post(path, write.args);
    const auto response = co_await std::move(call);
    auto game = srd::single(response, &spinGameDetailFromJson);
    // Reached only after the answer was read; a failed call or an unreadable answer throws earlier
    // and leaves the write unsettled.
    keys->settle(write);
    co_return game;
}

QCoro::Task<SpinGameDetail> SpinAdminRepositoryImpl::getGame(QString gameId) {
    auto options = deviceRequestOptions();
    auto call = api_->get(srd::gamePath(gameId), {.options = options});
    const auto response = co_await std::move(call);
    co_return srd::single(response, &spinGameDetailFromJson);
}

QCoro::Task<SpinGameDetail> SpinAdminRepositoryImpl::updateGame(QString gameId, JsonValue body) {
    auto options = deviceRequestOptions();
    auto call = api_->put(srd::gamePath(gameId), {.data = body, .options = options});
    const auto response = co_await std::move(call);
    co_return srd::single(response, &spinGameDetailFromJson);
}

QCoro::Task<> SpinAdminRepositoryImpl::deleteGame(QString gameId) {
    auto options = deviceRequestOptions();
    auto call = api_->del(srd::gamePath(gameId), {.options = options});
    co_await std::move(call);
}

QCoro::Task<SpinGameDetail> SpinAdminRepositoryImpl::activateGame(QString gameId, bool active) {
    auto options = deviceRequestOptions();
    // One endpoint serves both directions: active = false sends {"is_active": false}.
    JsonValue body = Json{{"is_active", active}};
    auto call = api_->post(srd::gamePath(gameId, "/activate"), {.data = body, .options = options});
    const auto response = co_await std::move(call);
    co_return srd::single(response, &spinGameDetailFromJson);
}

QCoro::Task<SpinItemData> SpinAdminRepositoryImpl::addItem(QString gameId, JsonValue itemBody) {
    // Anything but an object is replaced by {}, because the erase and the assignment by key below
    // need an object.
    Json body = itemBody->is_object() ? *itemBody : Json::object();
    // Drops a "game_id" the caller may have put in, so the one sent is the argument's, inserted as
    // a new key.
    body.erase("game_id");
    body["game_id"] = json::str(gameId);
    auto keys = keys_;
    const QString path = QStringLiteral("super-admin/spin/items");
    const KeyedWrite write =
        keys->keyed(QStringLiteral("POST"), path, {.data = JsonValue(std::move(body)), .options = deviceRequestOptions()});
    auto call = api_->post(path, write.args);
    const auto response = co_await std::move(call);
    auto item = srd::single(response, &spinItemFromJson);
    // As in createGame, settling waits until the item has been read.
    keys->settle(write);
    co_return item;
}

QCoro::Task<SpinItemData> SpinAdminRepositoryImpl::updateItem(QString itemId, JsonValue itemBody) {
    auto options = deviceRequestOptions();
    auto call = api_->put(srd::itemPath(itemId), {.data = itemBody, .options = options});
    const auto response = co_await std::move(call);
    co_return srd::single(response, &spinItemFromJson);
}

QCoro::Task<> SpinAdminRepositoryImpl::deleteItem(QString itemId) {
    auto options = deviceRequestOptions();
    auto call = api_->del(srd::itemPath(itemId), {.options = options});
    co_await std::move(call);
}

QCoro::Task<SpinGameDetail> SpinAdminRepositoryImpl::reorderItems(QString gameId, QStringList itemIds) {
    auto options = deviceRequestOptions();
    // The array keeps the order of itemIds, and that order is the message; the game is named in
    // the body, not in the path.
    Json ids = Json::array();
    for (const QString &id : itemIds) ids.push_back(json::str(id));
    JsonValue body = Json{{"game_id", json::str(gameId)}, {"item_ids", std::move(ids)}};
    auto call = api_->put(QStringLiteral("super-admin/spin/items/reorder"), {.data = body, .options = options});
    const auto response = co_await std::move(call);
    co_return srd::single(response, &spinGameDetailFromJson);
}

QCoro::Task<SpinStats> SpinAdminRepositoryImpl::getStats(std::optional<QString> gameId) {
    auto options = deviceRequestOptions();
    QueryParams query;
    // Without an id the parameter is left out altogether, not sent empty.
    if (gameId) query.append({QStringLiteral("game_id"), *gameId});
    auto call = api_->get(QStringLiteral("super-admin/spin/stats"), {.query = query, .options = options});
    const auto response = co_await std::move(call);
    co_return srd::single(response, &spinStatsFromJson);
}

QCoro::Task<SpinUploadedImage> SpinAdminRepositoryImpl::uploadItemImage(QString localPath) {
    auto options = deviceRequestOptions();
    // Opened before any request is made, so an unreadable path throws with nothing sent.
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw ValidationException(QStringLiteral("The picture could not be read"));
    const QString name = QFileInfo(localPath).fileName();
    MultipartForm form;
    form.fields.append({QStringLiteral("directory"), QStringLiteral("spin")});
    form.files.append({QStringLiteral("file"), name, srd::imageType(name), file.readAll()});
    auto call = api_->post(QStringLiteral("upload/single"), {.data = std::move(form), .options = options});
    const auto response = co_await std::move(call);
    // Does not go through single: an answer without data gives an empty key and url, not an
    // exception.
    co_return spinUploadedImageFromJson(srd::dataObject(response));
}

} // namespace spin
