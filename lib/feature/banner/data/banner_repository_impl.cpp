/*
 * Carries out the banner list, create, update and delete calls against the admin API. Saves build
 * a multipart form from the request, send it, and read the answer through savedBanner, which
 * reports an unreadable answer as none instead of failing. Only creation goes through the shared
 * RequestKeys, which are settled once the post has returned. The methods are coroutines, so what
 * they need after a suspension is held in locals.
 */
#include "feature/banner/data/banner_repository_impl.h"

#include "core/network/api_client.h"
#include "feature/banner/data/banner_json.h"
#include "shared/request_key.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <nlohmann/json.hpp>

namespace banner {

namespace banner_repository_detail {

const QString kBanners = QStringLiteral("admin/banners");

QString bannerPath(const QString &id) { return kBanners + QLatin1Char('/') + ApiClient::pathSegment(id); }

// Takes a bare array or an object with an array under "data". Any other shape, such as {"data":
// null}, gives an empty list, but a bad row inside an array still throws.
QList<BannerModel> bannersFromData(const Json &data) {
    if (data.is_array()) return bannerModelListFromJson(data);
    if (data.is_object()) {
        const auto rows = data.find("data");
        if (rows != data.end() && rows->is_array()) return bannerModelListFromJson(*rows);
    }
    return {};
}

// The banner of a save's answer, or none when the answer cannot be read: the server took the
// save all the same, so the caller must see it as done.
std::optional<BannerModel> savedBanner(const ApiResponse<Json> &raw) {
    try {
        // Thrown inside its own try, so a wrong shape ends the same way as a banner that fails to
        // parse: a warning and none.
        if (!raw.data || !raw.data->is_object()) throw JsonReadError(QStringLiteral("Unexpected banner response format"));
        const auto inner = raw.data->find("data");
        // Both {"data": {...}} and a bare banner object are read. A null under "data" is still
        // chosen, fails in bannerModelFromJson and ends as none.
        const Json &object = inner != raw.data->end() ? *inner : *raw.data;
        return bannerModelFromJson(object);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[BannerRepository] saved, but the answer is unreadable:" << e.what();
        return std::nullopt;
    }
}

// Reads the whole file into memory while the form is being built, so an image that cannot be
// opened stops the save before any request is made.
MultipartFile imagePart(const QString &field, const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ValidationException(QStringLiteral("Cannot read the banner image"));
    const QString name = QFileInfo(path).fileName();
    // Named by the extension alone; an unknown one gives octet-stream.
    const QString type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    return {field, name, type, file.readAll()};
}

// The parts in the order the server documents them: the images first, then the text fields,
// each optional one only when set.
template <class Request>
MultipartForm formOf(const Request &r, const std::optional<QString> &image) {
    MultipartForm form;
    // Files and fields sit in separate lists, so their relative order has to travel as this flag.
    form.filesFirst = true;
    if (image) form.files.append(imagePart(QStringLiteral("image"), *image));
    if (r.thumbnail) form.files.append(imagePart(QStringLiteral("thumbnail"), *r.thumbnail));
    auto add = [&form](const char *key, const QString &value) { form.fields.append({QLatin1String(key), value}); };
    add("title", r.title);
    if (r.subtitle) add("subtitle", *r.subtitle);
    add("link_type", wireValue(r.linkType));
    if (r.linkRef) add("link_ref", *r.linkRef);
    add("placement", bannerPlacementToJson(r.placement));
    if (r.platform) add("platform", bannerPlatformToJson(*r.platform));
    // Form fields are text, so the flag is spelled out as a word.
    add("is_active", r.isActive ? QStringLiteral("true") : QStringLiteral("false"));
    // The start and end times are passed on as the request's own text, with no parsing or
    // conversion to UTC here.
    if (r.startsAt) add("starts_at", *r.startsAt);
    if (r.endsAt) add("ends_at", *r.endsAt);
    return form;
}

RequestOptions multipartOptions() {
    RequestOptions options;
    options.contentType = QStringLiteral("multipart/form-data");
    return options;
}

} // namespace banner_repository_detail

using namespace banner_repository_detail;

// The keys are shared so that a createBanner still in flight can hold them after the repository is
// gone.
BannerRepositoryImpl::BannerRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)), keys_(std::make_shared<RequestKeys>()) {}

QCoro::Task<QList<BannerModel>> BannerRepositoryImpl::getBanners(BannerListQuery query) {
    // The copy lives in the coroutine frame and keeps the client alive while the request runs,
    // even if the repository is destroyed meanwhile.
    auto api = api_;
    auto call = api->get(kBanners, {.query = toQuery(query)});
    const auto raw = co_await std::move(call);
    if (!raw.data) co_return QList<BannerModel>();
    co_return ApiClient::convertData<QList<BannerModel>>(*raw.data, bannersFromData);
}

QCoro::Task<std::optional<BannerModel>> BannerRepositoryImpl::createBanner(BannerCreateRequest request) {
    auto keys = keys_;
    // Kept in a local because the same write is needed twice: its arguments for the post and the
    // write itself for settling.
    const KeyedWrite write =
        keys->keyed(QStringLiteral("POST"), kBanners, {.data = formOf(request, request.image), .options = multipartOptions()});
    auto call = api_->post(kBanners, write.args);
    const auto raw = co_await std::move(call);
    auto saved = savedBanner(raw);
    // Reached only when the post did not throw. An unreadable answer gets here too, since
    // savedBanner swallows the parse error, so a save the server took is still settled.
    keys->settle(write);
    co_return saved;
}

// The id and request are taken by value, so the frame owns them however long the caller's
// originals live. Unlike createBanner, this sends no request key.
QCoro::Task<std::optional<BannerModel>> BannerRepositoryImpl::updateBanner(QString id, BannerUpdateRequest request) {
    auto api = api_;
    const QString path = bannerPath(id);
    auto call = api->patch(path, formOf(request, request.image), {.options = multipartOptions()});
    const auto raw = co_await std::move(call);
    co_return savedBanner(raw);
}

QCoro::Task<> BannerRepositoryImpl::deleteBanner(QString id) {
    auto api = api_;
    const QString path = bannerPath(id);
    auto call = api->del(path);
    // The answer's content is ignored; an exception from the call passes to the caller, so a
    // normal finish means it did not throw.
    co_await std::move(call);
}

} // namespace banner
