#include "feature/category/data/category_repository_impl.h"

#include "core/network/api_client.h"
#include "feature/category/data/category_json.h"
#include "shared/request_key.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <nlohmann/json.hpp>

namespace category {

namespace category_repository_detail {

const QString kCategories = QStringLiteral("categories");

QString categoryPath(const QString &id) { return kCategories + QLatin1Char('/') + ApiClient::pathSegment(id); }

// A wire value as a query or form text: texts as they are, numbers and booleans as JSON writes them.
QString valueText(const Json &value) { return value.is_string() ? json::qstr(value.get<std::string>()) : json::qstr(value.dump()); }

QList<QPair<QString, QString>> textPairs(const Json &object) {
    QList<QPair<QString, QString>> pairs;
    for (const auto &[key, value] : object.items()) pairs.append({json::qstr(key), valueText(value)});
    return pairs;
}

// A list answer: the data itself, or the "data" array of an object; anything else is no rows.
QList<CategoryModel> listFromData(const Json &data) {
    if (data.is_array()) return categoryModelListFromJson(data);
    if (data.is_object()) {
        const auto rows = data.find("data");
        if (rows != data.end() && rows->is_array()) return categoryModelListFromJson(*rows);
    }
    return {};
}

CategoryModel savedCategory(const ApiResponse<Json> &raw) {
    if (!raw.data) throw JsonReadError(QStringLiteral("Category: the answer carries no category"));
    return ApiClient::convertData<CategoryModel>(*raw.data, categoryModelFromJson);
}

MultipartFile iconFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ValidationException(QStringLiteral("Cannot read the icon file"));
    const QString name = QFileInfo(path).fileName();
    // The media type named by the extension alone; the database answers octet-stream for anything unknown.
    const QString type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    return {QStringLiteral("icon"), name, type, file.readAll()};
}

// JSON without the unset keys, or with an icon to upload the same keys as form fields and the file.
RequestBody bodyOf(const Json &written, const std::optional<QString> &iconPath) {
    Json body = withoutNulls(written);
    if (!iconPath) return JsonValue(std::move(body));
    MultipartForm form;
    form.fields = textPairs(body);
    form.files.append(iconFile(*iconPath));
    return form;
}

} // namespace category_repository_detail

using namespace category_repository_detail;

CategoryRepositoryImpl::CategoryRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)), keys_(std::make_shared<RequestKeys>()) {}

QCoro::Task<QList<CategoryModel>> CategoryRepositoryImpl::getCategories(CategoryListQuery query) {
    auto api = api_;
    auto call = api->get(kCategories, {.query = textPairs(withoutNulls(toJson(query)))});
    const auto raw = co_await std::move(call);
    if (!raw.data) co_return QList<CategoryModel>();
    co_return ApiClient::convertData<QList<CategoryModel>>(*raw.data, listFromData);
}

QCoro::Task<CategoryModel> CategoryRepositoryImpl::getCategory(QString id) {
    auto api = api_;
    auto call = api->get(categoryPath(id));
    const auto raw = co_await std::move(call);
    co_return savedCategory(raw);
}

QCoro::Task<CategoryModel> CategoryRepositoryImpl::createCategory(CategoryCreateRequest request) {
    auto keys = keys_;
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), kCategories, {.data = bodyOf(toJson(request), request.iconPath)});
    auto call = api_->post(kCategories, write.args);
    const auto raw = co_await std::move(call);
    auto saved = savedCategory(raw);
    keys->settle(write);
    co_return saved;
}

QCoro::Task<CategoryModel> CategoryRepositoryImpl::updateCategory(QString id, CategoryUpdateRequest request) {
    auto api = api_;
    const QString path = categoryPath(id);
    auto call = api->put(path, {.data = bodyOf(toJson(request), request.iconPath)});
    const auto raw = co_await std::move(call);
    co_return savedCategory(raw);
}

} // namespace category
