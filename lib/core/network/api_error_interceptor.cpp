#include "core/network/api_error_interceptor.h"

#include <nlohmann/json.hpp>

namespace {

std::optional<QString> nonEmptyText(const Json &object, const char *key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    auto text = QString::fromStdString(it->get<std::string>());
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<QString> anyText(const Json &object, const char *key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QString orDefault(const std::optional<QString> &message, const char *fallback) {
    return message && !message->isEmpty() ? *message : QString::fromUtf8(fallback);
}

// The transport failures whose message is fixed share one value each.
const std::shared_ptr<AppException> &timeoutFailure() {
    static const std::shared_ptr<AppException> value = std::make_shared<TimeoutException>();
    return value;
}
const std::shared_ptr<AppException> &networkFailure() {
    static const std::shared_ptr<AppException> value = std::make_shared<NetworkException>();
    return value;
}
const std::shared_ptr<AppException> &expiredTokenFailure() {
    static const std::shared_ptr<AppException> value = std::make_shared<ExpiredTokenException>();
    return value;
}
const std::shared_ptr<AppException> &cancelledFailure() {
    static const std::shared_ptr<AppException> value = std::make_shared<UnknownException>(UnknownException::cancelled());
    return value;
}
const std::shared_ptr<AppException> &unknownOutcomeFailure() {
    static const std::shared_ptr<AppException> value = std::make_shared<UnknownOutcomeException>();
    return value;
}
const std::shared_ptr<AppException> &brokenAnswerFailure(bool afterWrite) {
    static const std::shared_ptr<AppException> read = std::make_shared<BrokenAnswerException>(false);
    static const std::shared_ptr<AppException> written = std::make_shared<BrokenAnswerException>(true);
    return afterWrite ? written : read;
}
const std::shared_ptr<AppException> &tooLargeFailure() {
    static const std::shared_ptr<AppException> value = std::make_shared<AnswerTooLargeException>();
    return value;
}

// A request other than these may have changed something on the server.
bool changesNothing(const QString &method) {
    return method == QLatin1String("GET") || method == QLatin1String("HEAD");
}

} // namespace

bool ApiErrorInterceptor::isExpiredTokenText(const QString &text) {
    const QString normalized = text.trimmed().toLower();
    return normalized == QLatin1String("expire token") || normalized == QLatin1String("expired token") ||
           normalized == QLatin1String("token expired");
}

MessageCode ApiErrorInterceptor::extractMessageCode(const Json &body) {
    MessageCode out;
    if (body.is_string()) {
        auto text = QString::fromStdString(body.get<std::string>());
        if (!text.isEmpty()) out.message = text;
        return out;
    }
    if (!body.is_object()) return out;

    out.message = nonEmptyText(body, "message");
    if (!out.message) {
        auto error = body.find("error");
        if (error != body.end() && error->is_object()) out.message = anyText(*error, "message");
    }
    if (!out.message) out.message = anyText(body, "detail");

    out.code = nonEmptyText(body, "error_code");
    if (!out.code) out.code = anyText(body, "error");

    out.apiMessageKey = nonEmptyText(body, "message_key");
    out.messageKh = nonEmptyText(body, "message_kh");
    return out;
}

std::shared_ptr<AppException> ApiErrorInterceptor::mapStatus(std::optional<int> status, std::optional<QString> code,
                                                             std::optional<Json> details,
                                                             std::optional<QString> message,
                                                             std::optional<QString> apiMessageKey,
                                                             std::optional<QString> messageKh) {
    if (status && *status >= 500)
        return std::make_shared<InternalServerException>(QStringLiteral("Internal server error"), code);
    const int value = status.value_or(-1);
    switch (value) {
    case 400:
    case 422:
        return std::make_shared<ValidationException>(orDefault(message, "Invalid request"), code, details,
                                                     apiMessageKey, messageKh);
    case 401:
        return std::make_shared<UnauthorizedException>(orDefault(message, "Unauthorized"), code, std::nullopt,
                                                       apiMessageKey, messageKh);
    case 402: {
        std::optional<Json> inner = details;
        if (details && details->is_object()) {
            auto it = details->find("details");
            if (it != details->end() && !it->is_null()) inner = *it;
        }
        return std::make_shared<ServerException>(orDefault(message, "Plan limit reached"), code, inner, apiMessageKey,
                                                 messageKh);
    }
    case 403:
        if (message && !message->trimmed().isEmpty())
            return std::make_shared<ForbiddenException>(*message, code, std::nullopt, apiMessageKey, messageKh);
        return std::make_shared<UnauthorizedException>(orDefault(message, "Forbidden"), code, std::nullopt,
                                                       apiMessageKey, messageKh);
    case 404:
        return std::make_shared<NotFoundException>(orDefault(message, "Resource not found"), code, std::nullopt,
                                                   apiMessageKey, messageKh);
    case 408:
        return timeoutFailure();
    default:
        if (!code && status) code = QString::number(*status);
        return std::make_shared<ServerException>(orDefault(message, "Request failed"), code, std::nullopt,
                                                 apiMessageKey, messageKh);
    }
}

std::shared_ptr<AppException> ApiErrorInterceptor::mapBadResponse(const TransportFailure &failure) {
    const Json body = failure.body ? failure.body->get() : Json();
    const MessageCode fields = extractMessageCode(body);
    if (fields.message && isExpiredTokenText(*fields.message)) return expiredTokenFailure();
    return mapStatus(failure.status, fields.code, failure.body ? std::optional<Json>(body) : std::nullopt,
                     fields.message, fields.apiMessageKey, fields.messageKh);
}

std::shared_ptr<AppException> ApiErrorInterceptor::mapTransportError(const TransportFailure &failure) {
    using Kind = TransportFailure::Kind;
    switch (failure.kind) {
    case Kind::connectTimeout:
    case Kind::sendTimeout:
    case Kind::receiveTimeout:
        return timeoutFailure();
    case Kind::badResponse:
        return mapBadResponse(failure);
    case Kind::cancelled:
        return cancelledFailure();
    case Kind::connectionError:
        return networkFailure();
    case Kind::unknownOutcome:
        return unknownOutcomeFailure();
    case Kind::brokenAnswer:
        return brokenAnswerFailure(!changesNothing(failure.method));
    case Kind::answerTooLarge:
        return tooLargeFailure();
    case Kind::badCertificate:
    case Kind::unknown:
        break;
    }
    return failure.hasResponse() ? mapBadResponse(failure) : networkFailure();
}

TransportFailure ApiErrorInterceptor::onError(TransportFailure failure) {
    failure.error = mapTransportError(failure);
    return failure;
}
