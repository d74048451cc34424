#include "feature/brand/data/brand_repository_impl.h"

#include "core/network/api_client.h"
#include "feature/brand/data/brand_json.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <nlohmann/json.hpp>

namespace brand {

namespace brand_repository_detail {

const QString kBrands = QStringLiteral("/brands");

// The keys whose value is set, each as text: texts as they are, anything else as JSON writes it.
QList<QPair<QString, QString>> setEntries(const Json &written) {
    QList<QPair<QString, QString>> entries;
    for (const auto &[key, value] : written.items()) {
        if (value.is_null()) continue;
        entries.append({json::qstr(key), value.is_string() ? json::qstr(value.get<std::string>()) : json::qstr(value.dump())});
    }
    return entries;
}

Json withoutNullValues(const Json &written) {
    Json body = Json::object();
    for (const auto &[key, value] : written.items())
        if (!value.is_null()) body[key] = value;
    return body;
}

// The file at `path` as the "logo" part, typed by its extension alone (octet-stream when the
// extension names no type). Read before anything is sent.
MultipartFile logoPart(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ValidationException(QStringLiteral("Cannot read the logo file"));
    const QFileInfo info(path);
    return {QStringLiteral("logo"), info.fileName(),
            QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).name(), file.readAll()};
}

// JSON of the set keys, or, with a logo to upload, the same keys as text fields beside the file.
template <class Tag>
RequestBody saveBody(const BrandPayload<Tag> &payload) {
    const Json written = toJson(payload);
    if (!payload.logoPath) return JsonValue(withoutNullValues(written));
    MultipartForm form;
    form.fields = setEntries(written);
    form.files.append(logoPart(*payload.logoPath));
    return form;
}

// The server has acted by now: a failure to read its answer says so by its kind.
Brand savedBrand(const ApiResponse<Json> &raw) {
    if (!raw.data || !raw.data->is_object())
        throw SavedBrandUnreadable(QStringLiteral("Brand: the answer to the save carries no brand"));
    try {
        return brandFromJson(*raw.data);
    } catch (const AppException &e) {
        throw SavedBrandUnreadable(e.message);
    }
}

} // namespace brand_repository_detail

using namespace brand_repository_detail;

QCoro::Task<BrandPage> BrandRepositoryImpl::getBrands(BrandListQuery query) {
    auto api = api_;
    auto call = api->get(kBrands, {.query = setEntries(toJson(query))});
    const auto raw = co_await std::move(call);
    BrandPage page;
    if (raw.data) page.brands = ApiClient::convertData<QList<Brand>>(*raw.data, brandListFromData);
    page.total = raw.meta ? raw.meta->total : int(page.brands.size());
    co_return page;
}

QCoro::Task<Brand> BrandRepositoryImpl::createBrand(CreateBrandPayload payload) {
    auto api = api_;
    auto call = api->post(kBrands, {.data = saveBody(payload)});
    const auto raw = co_await std::move(call);
    co_return savedBrand(raw);
}

QCoro::Task<Brand> BrandRepositoryImpl::updateBrand(QString id, UpdateBrandPayload payload) {
    auto api = api_;
    const QString path = kBrands + QLatin1Char('/') + ApiClient::pathSegment(id);
    auto call = api->put(path, {.data = saveBody(payload)});
    const auto raw = co_await std::move(call);
    co_return savedBrand(raw);
}

} // namespace brand
