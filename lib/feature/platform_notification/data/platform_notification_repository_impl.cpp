/*
 * Turns each repository call into an HTTP request through the shared ApiClient and, except for a
 * delete, makes a domain record or list out of the answer. JSON answers are first checked by
 * hasData, then stripped of an optional "data" wrapper by unwrap or unwrapList, then converted.
 * When the server answers without data, lists come back empty, the estimate is zero and written
 * records are rebuilt from what was sent. send and createTemplate also share keys_: they draw a
 * key before the post and settle it after the answer has been converted. uploadImage differs in
 * that it throws when the answer lacks the stored key.
 */
#include "feature/platform_notification/data/platform_notification_repository_impl.h"

#include "feature/platform_notification/data/platform_notification_json.h"
#include "shared/request_key.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace platform_notification {

namespace platform_notification_repository_detail {

// The paths of history, sends and templates hang under this one; the image upload posts to a path
// outside it.
const QString kBase = QStringLiteral("super-admin/notifications");

// A record bare or wrapped once more under "data"; anything but an object reads as empty.
Json unwrap(const Json &value) {
    if (!value.is_object()) return Json::object();
    const auto inner = value.find("data");
    // Only an inner object counts as a wrapper: {"data": {"id": "7"}} gives {"id": "7"}, while a
    // record whose own "data" field holds text is returned whole.
    if (inner != value.end() && inner->is_object()) return *inner;
    return value;
}

// Takes a bare array or one held directly under "data". Anything else, such as {"data": {"data":
// [1]}}, reads as an empty array, so the list converters are handed an array whatever came in.
Json unwrapList(const Json &value) {
    if (value.is_array()) return value;
    if (value.is_object()) {
        const auto inner = value.find("data");
        if (inner != value.end() && inner->is_array()) return *inner;
    }
    return Json::array();
}

// Has to come before *response.data is read, since the optional may be unset. JSON null counts as
// no data, but an empty object or array counts as data and goes on to the converter.
bool hasData(const ApiResponse<Json> &response) { return response.data && !response.data->is_null(); }

QString imageType(const QString &name) {
    // Judges by the name alone, never by the file's bytes. The suffix is what follows the last
    // dot, in lower case, so "Photo.JPG" gives image/jpeg and a name without a dot falls through
    // to the generic type.
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return QStringLiteral("image/jpeg");
    if (suffix == QLatin1String("png")) return QStringLiteral("image/png");
    if (suffix == QLatin1String("webp")) return QStringLiteral("image/webp");
    if (suffix == QLatin1String("gif")) return QStringLiteral("image/gif");
    return QStringLiteral("application/octet-stream");
}

// What a send that the server took without answering the record stands for.
PlatformNotification sentFromRequest(const SendNotificationRequest &request) {
    PlatformNotification n;
    // A request made from a template carries only its id and no inline content, so these fallbacks
    // then apply: promotional and empty texts. The record's id stays empty in either case, as the
    // server named none.
    n.category = request.category.value_or(PlatformNotificationCategory::promotional);
    n.title = request.title.value_or(LocalizedText{});
    n.message = request.message.value_or(LocalizedText{});
    n.deepLink = request.deepLink;
    n.targetType = request.targetType;
    n.isTest = request.isTest;
    // The request may hold any zone, while the record's dates are local time.
    if (request.scheduleAt) n.scheduleAt = request.scheduleAt->toLocalTime();
    n.status = request.scheduleAt ? PlatformNotificationStatus::scheduled : PlatformNotificationStatus::sending;
    return n;
}

// The fields a payload cannot supply (code, imageUrl, createdAt) stay unset. createTemplate passes
// an empty id because none is known yet; updateTemplate passes the id it wrote to.
NotificationTemplate templateFromPayload(QString id, const TemplatePayload &payload) {
    NotificationTemplate t;
    t.id = std::move(id);
    t.name = payload.name;
    t.category = payload.category;
    t.title = payload.title;
    t.message = payload.message;
    t.image = payload.image;
    t.deepLink = payload.deepLink;
    t.actionButtons = payload.actionButtons;
    t.isActive = payload.isActive;
    return t;
}

} // namespace platform_notification_repository_detail

namespace pnrd = platform_notification_repository_detail;

// One RequestKeys is made per repository and lives across calls, so a repeated send meets the keys
// that earlier attempts drew.
PlatformNotificationRepositoryImpl::PlatformNotificationRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)), keys_(std::make_shared<RequestKeys>()) {}

QCoro::Task<QList<PlatformNotification>> PlatformNotificationRepositoryImpl::getHistory() {
    auto call = api_->get(pnrd::kBase + QStringLiteral("/history"));
    const auto response = co_await std::move(call);
    if (!pnrd::hasData(response)) co_return QList<PlatformNotification>{};
    co_return ApiClient::convertData<QList<PlatformNotification>>(
        *response.data, [](const Json &data) { return platformNotificationsFrom(pnrd::unwrapList(data)); });
}

QCoro::Task<PlatformNotification> PlatformNotificationRepositoryImpl::cancelScheduled(QString id) {
    const QString path = pnrd::kBase + QStringLiteral("/history/") + ApiClient::pathSegment(id) + QStringLiteral("/cancel");
    auto call = api_->post(path);
    const auto response = co_await std::move(call);
    // The substitute holds just the id and the new status. Title, dates and counts are defaults,
    // so a caller that swaps it in for a full record would lose them.
    if (!pnrd::hasData(response)) {
        PlatformNotification canceled;
        canceled.id = id;
        canceled.status = PlatformNotificationStatus::canceled;
        co_return canceled;
    }
    co_return ApiClient::convertData<PlatformNotification>(
        *response.data, [](const Json &data) { return platformNotificationFromJson(pnrd::unwrap(data)); });
}

QCoro::Task<AudienceEstimate> PlatformNotificationRepositoryImpl::previewAudience(SendNotificationRequest request) {
    // The body comes from audienceBody, not from the toJson that send uses, and no request key is
    // drawn for an estimate.
    auto call = api_->post(pnrd::kBase + QStringLiteral("/preview-audience"), {.data = audienceBody(request)});
    const auto response = co_await std::move(call);
    if (!pnrd::hasData(response)) co_return AudienceEstimate{};
    co_return ApiClient::convertData<AudienceEstimate>(
        *response.data, [](const Json &data) { return audienceEstimateFromJson(pnrd::unwrap(data)); });
}

QCoro::Task<PlatformNotification> PlatformNotificationRepositoryImpl::send(SendNotificationRequest request) {
    // The copy lives in the coroutine's frame, so the keys outlast the co_await even if the
    // repository is destroyed meanwhile. Nothing after that point may touch a member for the same
    // reason.
    auto keys = keys_;
    const QString path = pnrd::kBase + QStringLiteral("/send");
    // The key is drawn over method, path and body before the post, and write.args is what gets
    // posted. Posting the plain body instead would leave the key out.
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = toJson(request)});
    auto call = api_->post(path, write.args);
    const auto response = co_await std::move(call);
    auto sent = pnrd::hasData(response)
                    ? ApiClient::convertData<PlatformNotification>(
                          *response.data, [](const Json &data) { return platformNotificationFromJson(pnrd::unwrap(data)); })
                    : pnrd::sentFromRequest(request);
    // Reached only when the post and the conversion have both succeeded. An exception from either
    // skips it and leaves the write unsettled, so settling must not move ahead of them.
    keys->settle(write);
    co_return sent;
}

QCoro::Task<QList<NotificationTemplate>> PlatformNotificationRepositoryImpl::getTemplates() {
    auto call = api_->get(pnrd::kBase + QStringLiteral("/templates"));
    const auto response = co_await std::move(call);
    if (!pnrd::hasData(response)) co_return QList<NotificationTemplate>{};
    co_return ApiClient::convertData<QList<NotificationTemplate>>(
        *response.data, [](const Json &data) { return notificationTemplatesFrom(pnrd::unwrapList(data)); });
}

// Follows the same order as send: copy the keys, draw one, post, convert, settle. When the answer
// has no data, the returned template has an empty id, so it cannot be used for a later update or
// delete.
QCoro::Task<NotificationTemplate> PlatformNotificationRepositoryImpl::createTemplate(TemplatePayload payload) {
    auto keys = keys_;
    const QString path = pnrd::kBase + QStringLiteral("/templates");
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = toJson(payload)});
    auto call = api_->post(path, write.args);
    const auto response = co_await std::move(call);
    auto made = pnrd::hasData(response)
                    ? ApiClient::convertData<NotificationTemplate>(
                          *response.data, [](const Json &data) { return notificationTemplateFromJson(pnrd::unwrap(data)); })
                    : pnrd::templateFromPayload({}, payload);
    keys->settle(write);
    co_return made;
}

QCoro::Task<NotificationTemplate> PlatformNotificationRepositoryImpl::updateTemplate(QString id, TemplatePayload payload) {
    const QString path = pnrd::kBase + QStringLiteral("/templates/") + ApiClient::pathSegment(id);
    // A PUT to a known id may be repeated with the same result under HTTP's rules, and no request
    // key is drawn for it.
    auto call = api_->put(path, {.data = toJson(payload)});
    const auto response = co_await std::move(call);
    if (!pnrd::hasData(response)) co_return pnrd::templateFromPayload(id, payload);
    co_return ApiClient::convertData<NotificationTemplate>(
        *response.data, [](const Json &data) { return notificationTemplateFromJson(pnrd::unwrap(data)); });
}

QCoro::Task<> PlatformNotificationRepositoryImpl::deleteTemplate(QString id) {
    const QString path = pnrd::kBase + QStringLiteral("/templates/") + ApiClient::pathSegment(id);
    auto call = api_->del(path);
    // The answer's body is dropped; an exception from the client passes on to the caller.
    co_await std::move(call);
}

QCoro::Task<UploadedImage> PlatformNotificationRepositoryImpl::uploadImage(QString filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) throw ValidationException(QStringLiteral("The image could not be read"));
    // Takes what follows the last "/", so "/home/pics/cat.png" is sent as "cat.png" and the local
    // folders stay out of the form. The path is expected in Qt's form, with "/" between its parts.
    const QString name = filePath.section(QLatin1Char('/'), -1);
    MultipartForm form;
    // The whole file is read into memory here, which is why it can be closed before the request
    // starts.
    form.files.append({QStringLiteral("file"), name, pnrd::imageType(name), file.readAll()});
    form.fields.append({QStringLiteral("directory"), QStringLiteral("notifications")});
    form.filesFirst = true;
    file.close();
    // The client sends a form as multipart/form-data with its own boundary.
    auto call = api_->post(QStringLiteral("upload/single"), {.data = std::move(form)});
    const auto response = co_await std::move(call);
    const Json answer = pnrd::hasData(response) ? pnrd::unwrap(*response.data) : Json::object();
    // Reads a field as text whatever its JSON type: missing or null gives none, a string comes
    // back as it is, and a value without a scalar text form gives its JSON dump. It refers to
    // answer, which must therefore outlive it.
    const auto textOf = [&answer](const char *key) -> std::optional<QString> {
        const auto it = answer.find(key);
        if (it == answer.end() || it->is_null()) return std::nullopt;
        if (it->is_string()) return QString::fromStdString(it->get<std::string>());
        return json::scalarText(*it).value_or(QString::fromStdString(it->dump()));
    };
    const QString key = textOf("s3_key").value_or(QString());
    // A missing, null or empty key ends here, which keeps the promise that UploadedImage::s3Key is
    // never empty.
    if (key.isEmpty()) throw std::runtime_error("Upload failed: no s3_key in response");
    UploadedImage image;
    image.s3Key = key;
    // "url" wins and "cdn_url" stands in only when the first is missing or null. With neither, the
    // address is left empty and the upload still counts as done.
    image.url = textOf("url").value_or(textOf("cdn_url").value_or(QString()));
    co_return image;
}

} // namespace platform_notification
