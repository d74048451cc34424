/*
 * Loads a store's profile and KYC state and saves profile changes. Reads convert the answer's JSON
 * into entities, while a save first turns the payload into either a JSON body or a multipart form,
 * depending on whether new image files are attached. Profile calls let failures through to the
 * caller; the KYC read turns them into an empty result.
 */
#include "feature/store/data/repositories/store_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "feature/store/data/models/store_model_json.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <nlohmann/json.hpp>

namespace store {

namespace store_repository_detail {

// For example, id "42" with suffix "/kyc" gives "/stores/42/kyc". The suffix is appended
// unencoded, so it must be a fixed path text.
QString storePath(const QString &storeId, const char *suffix = "") {
    return QStringLiteral("/stores/") + ApiClient::pathSegment(storeId) + QLatin1String(suffix);
}

StoreModel storeFrom(const ApiResponse<StoreModel> &response) {
    if (!response.data) throw JsonReadError(QStringLiteral("the store answer carried no data"));
    return *response.data;
}

// The whole file as one part; a file that cannot be read fails before anything is sent.
MultipartFile filePart(const QString &field, const QString &path) {
    // Reads the file fully into memory, so the form no longer depends on the file once it is
    // built.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ValidationException(QStringLiteral("The image %1 cannot be read").arg(QFileInfo(path).fileName()));
    const QString name = QFileInfo(path).fileName();
    // The type comes from the file name's extension alone, not from the content: "a.png" gives
    // image/png, and an unknown extension gives the generic binary type.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const QString contentType = type.isDefault() ? QStringLiteral("application/octet-stream") : type.name();
    return {field, name, contentType, file.readAll()};
}

RequestBody saveBody(const UpdateStorePayload &payload) {
    const Json written = toJson(payload);
    Json fields = Json::object();
    // Unset fields are left out of the request, but an empty string is kept: a description of ""
    // is sent and an unset description is not.
    for (const auto &[key, value] : written.items())
        if (!value.is_null()) fields[key] = value;
    if (!payload.logoPath && !payload.bannerPath) return JsonValue(fields);
    MultipartForm form;
    // Form fields are text, so strings go in without JSON quotes and other values as their JSON
    // text.
    for (const auto &[key, value] : fields.items())
        form.fields.append({json::qstr(key), value.is_string() ? json::qstr(value.get<std::string>()) : json::qstr(value.dump())});
    if (payload.logoPath) form.files.append(filePart(QStringLiteral("logo"), *payload.logoPath));
    if (payload.bannerPath) form.files.append(filePart(QStringLiteral("banner"), *payload.bannerPath));
    return form;
}

} // namespace store_repository_detail

StoreRepositoryImpl::StoreRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<StoreModel> StoreRepositoryImpl::getStore(QString storeId) {
    namespace d = store_repository_detail;
    auto call = api_->get(d::storePath(storeId));
    const auto raw = co_await std::move(call);
    const auto response = ApiClient::convert<StoreModel>(raw, [](const Json &data) {
        if (!data.is_object()) throw JsonReadError(QStringLiteral("the store answer must be an object"));
        // Accepts both answer shapes: {"store": {...}} is unwrapped, and an object without a
        // "store" object is read as the store itself.
        const auto inner = data.find("store");
        return storeModelFromJson(inner != data.end() && inner->is_object() ? *inner : data);
    });
    co_return d::storeFrom(response);
}

QCoro::Task<std::optional<KycStatusModel>> StoreRepositoryImpl::getKycStatus(QString storeId) {
    namespace d = store_repository_detail;
    std::optional<KycStatusModel> kyc;
    try {
        // The path is built inside the try, so a refused store id also ends as no record.
        auto call = api_->get(d::storePath(storeId, "/kyc"));
        const auto raw = co_await std::move(call);
        // An answer without a status counts as no record; with a status, the other required fields
        // must be there too, or the read throws and is logged below.
        if (raw.data && raw.data->is_object() && json::hasValue(*raw.data, "status")) kyc = kycStatusFromJson(*raw.data);
    } catch (const NotFoundException &) {
        // No identity check has been submitted yet.
    } catch (const std::exception &e) {
        // Handlers are tried in order, so the silent one for a missing record stands before this
        // one, which logs.
        qInfo().noquote() << "[StoreRepository] no KYC record:" << e.what();
    }
    co_return kyc;
}

QCoro::Task<StoreModel> StoreRepositoryImpl::updateStore(QString storeId, UpdateStorePayload payload) {
    namespace d = store_repository_detail;
    const QString path = d::storePath(storeId);
    // saveBody() reads the image files before the request is made, so an unreadable image stops
    // the save.
    auto call = api_->patch(path, d::saveBody(payload));
    const auto raw = co_await std::move(call);
    const auto response = ApiClient::convert<StoreModel>(raw, [](const Json &data) {
        if (!data.is_object()) throw JsonReadError(QStringLiteral("the saved store must be an object"));
        // Unlike getStore(), this reads the answer as the store itself, without looking for a
        // "store" wrapper.
        return storeModelFromJson(data);
    });
    co_return d::storeFrom(response);
}

} // namespace store
