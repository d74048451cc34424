/*
 * Sorts failed exchanges into AppException kinds. onError is the entry for a TransportFailure:
 * mapTransportError decides by the kind of failure, and where a response arrived mapBadResponse
 * reads its body with extractMessageCode and passes the fields to mapStatus, which decides by
 * status. readSuccess enters at the last two steps for a 2xx answer whose envelope reports
 * failure. Failures with fixed content are shared objects, while those carrying server text are
 * built anew.
 */
#include "core/network/api_error_interceptor.h"

#include "core/network/request_method.h"

#include <nlohmann/json.hpp>

namespace {

// An empty string counts as missing here, so the caller goes on to its next key; a value of
// another type does too.
std::optional<QString> nonEmptyText(const Json &object, const char *key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    auto text = QString::fromStdString(it->get<std::string>());
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Unlike nonEmptyText, an empty string counts as found and ends the caller's search.
std::optional<QString> anyText(const Json &object, const char *key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Also replaces an empty message, which anyText can let through. A message of blanks is kept as it
// is.
QString orDefault(const std::optional<QString> &message, const char *fallback) {
    return message && !message->isEmpty() ? *message : QString::fromUtf8(fallback);
}

// The transport failures whose message is fixed share one value each.
const std::shared_ptr<AppException> &timeoutFailure() {
    // Built on first use and then handed to every caller, so no field may be set on it for one
    // request: the change would show in all other failures holding it. The same holds for the
    // shared values below.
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
const std::shared_ptr<AppException> &serverUnreachableFailure() {
    static const std::shared_ptr<AppException> value = std::make_shared<ServerUnreachableException>();
    return value;
}
// One shared value for each way a write can end without a known result; seen picks which.
const std::shared_ptr<AppException> &unknownOutcomeFailure(UnknownOutcomeException::Seen seen) {
    using Seen = UnknownOutcomeException::Seen;
    static const std::shared_ptr<AppException> closed = std::make_shared<UnknownOutcomeException>(Seen::closedUnanswered);
    static const std::shared_ptr<AppException> late = std::make_shared<UnknownOutcomeException>(Seen::noAnswerInTime);
    static const std::shared_ptr<AppException> broken = std::make_shared<UnknownOutcomeException>(Seen::answerBroken);
    static const std::shared_ptr<AppException> large = std::make_shared<UnknownOutcomeException>(Seen::answerTooLarge);
    switch (seen) {
    case Seen::closedUnanswered: break;
    case Seen::noAnswerInTime: return late;
    case Seen::answerBroken: return broken;
    case Seen::answerTooLarge: return large;
    }
    return closed;
}
const std::shared_ptr<AppException> &brokenAnswerFailure() {
    static const std::shared_ptr<AppException> value = std::make_shared<BrokenAnswerException>();
    return value;
}
const std::shared_ptr<AppException> &tooLargeFailure() {
    static const std::shared_ptr<AppException> value = std::make_shared<AnswerTooLargeException>();
    return value;
}

// Separates requests that may have altered something on the server from those that changesNothing
// accepts. For the former a lost answer must not look like a plain failure, as repeating the
// request could carry out the write twice.
bool mayHaveChanged(const TransportFailure &failure) { return !changesNothing(failure.method.toLatin1()); }

} // namespace

bool ApiErrorInterceptor::isExpiredTokenText(const QString &text) {
    // The whole text has to match: " Token Expired " does, "token expired yesterday" does not.
    const QString normalized = text.trimmed().toLower();
    return normalized == QLatin1String("expire token") || normalized == QLatin1String("expired token") ||
           normalized == QLatin1String("token expired");
}

MessageCode ApiErrorInterceptor::extractMessageCode(const Json &body) {
    MessageCode out;
    // A non-JSON answer arrives as a JSON string, so its full text becomes the message and the
    // other fields stay empty.
    if (body.is_string()) {
        auto text = QString::fromStdString(body.get<std::string>());
        if (!text.isEmpty()) out.message = text;
        return out;
    }
    if (!body.is_object()) return out;

    out.message = nonEmptyText(body, "message");
    if (!out.message) {
        auto error = body.find("error");
        // An empty message inside the error object still counts as found: with
        // {"error":{"message":""},"detail":"x"} the message is empty and "detail" is not read.
        // orDefault later puts the fallback text in its place.
        if (error != body.end() && error->is_object()) out.message = anyText(*error, "message");
    }
    if (!out.message) out.message = anyText(body, "detail");

    out.code = nonEmptyText(body, "error_code");
    // "error" serves two layouts: as an object it may hold the message read above, as a string it
    // is the code.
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
    // Comes before the switch so that every 5xx gets the same fixed text; the server's message,
    // details and keys are dropped and the code alone is kept.
    if (status && *status >= 500)
        return std::make_shared<InternalServerException>(QStringLiteral("Internal server error"), code);
    // -1 matches no case, so a missing status ends in the default branch.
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
        // Narrows the details to the nested "details" value when there is one:
        // {"error_code":"X","details":{"max":5}} yields {"max":5}. Otherwise they stay as passed
        // in, which from mapBadResponse is the whole body.
        std::optional<Json> inner = details;
        if (details && details->is_object()) {
            auto it = details->find("details");
            if (it != details->end() && !it->is_null()) inner = *it;
        }
        auto refused = std::make_shared<ServerException>(orDefault(message, "Plan limit reached"), code, inner,
                                                         apiMessageKey, messageKh);
        // Setting the status is allowed because this object was just made and is not one of the
        // shared values.
        refused->status = status;
        return refused;
    }
    case 403:
        // The exception type depends on the text: a 403 with a non-blank message is Forbidden, one
        // without becomes Unauthorized.
        if (message && !message->trimmed().isEmpty())
            return std::make_shared<ForbiddenException>(*message, code, std::nullopt, apiMessageKey, messageKh);
        return std::make_shared<UnauthorizedException>(orDefault(message, "Forbidden"), code, std::nullopt,
                                                       apiMessageKey, messageKh);
    case 404:
        return std::make_shared<NotFoundException>(orDefault(message, "Resource not found"), code, std::nullopt,
                                                   apiMessageKey, messageKh);
    case 408:
        // Returns the shared value, so the message and code of a 408 answer are not carried along.
        return timeoutFailure();
    default:
        // A status stands in for a missing code, so a 409 without one gets "409"; with neither,
        // the code stays empty.
        if (!code && status) code = QString::number(*status);
        auto failure = std::make_shared<ServerException>(orDefault(message, "Request failed"), code, std::nullopt,
                                                         apiMessageKey, messageKh);
        failure->status = status;
        return failure;
    }
}

std::shared_ptr<AppException> ApiErrorInterceptor::mapBadResponse(const TransportFailure &failure) {
    const Json body = failure.body ? failure.body->get() : Json();
    const MessageCode fields = extractMessageCode(body);
    // Tested before the status, so an expired token is recognised under a 500 as well as a 401.
    // SessionRenewal::shouldRefreshToken checks for this exception type to start a renewal.
    if (fields.message && isExpiredTokenText(*fields.message)) return expiredTokenFailure();
    return mapStatus(failure.status, fields.code, failure.body ? std::optional<Json>(body) : std::nullopt,
                     fields.message, fields.apiMessageKey, fields.messageKh);
}

std::shared_ptr<AppException> ApiErrorInterceptor::mapTransportError(const TransportFailure &failure) {
    using Kind = TransportFailure::Kind;
    using Seen = UnknownOutcomeException::Seen;
    switch (failure.kind) {
    case Kind::connectTimeout:
    case Kind::sendTimeout:
    case Kind::receiveTimeout:
        // Once a byte of a write left, the server may be carrying it out while no answer comes.
        return failure.requestSent && mayHaveChanged(failure) ? unknownOutcomeFailure(Seen::noAnswerInTime)
                                                              : timeoutFailure();
    case Kind::badResponse:
        return mapBadResponse(failure);
    case Kind::cancelled:
        return cancelledFailure();
    case Kind::offline:
        return networkFailure();
    case Kind::connectionError:
        return serverUnreachableFailure();
    // No method check is needed: this kind already means that a write went out.
    case Kind::unknownOutcome:
        return unknownOutcomeFailure(Seen::closedUnanswered);
    // An answer began, so the request went out whole.
    case Kind::brokenAnswer:
        return mayHaveChanged(failure) ? unknownOutcomeFailure(Seen::answerBroken) : brokenAnswerFailure();
    case Kind::answerTooLarge:
        return mayHaveChanged(failure) ? unknownOutcomeFailure(Seen::answerTooLarge) : tooLargeFailure();
    case Kind::badCertificate:
    case Kind::unknown:
        break;
    }
    // Reached by the two kinds that break above. A response, if one arrived, says more than the
    // kind does, so its status and body decide.
    return failure.hasResponse() ? mapBadResponse(failure) : serverUnreachableFailure();
}

TransportFailure ApiErrorInterceptor::onError(TransportFailure failure) {
    // Replaces an error attached earlier but keeps status and body, which readFailure needs to
    // find the envelope in a 422.
    failure.error = mapTransportError(failure);
    return failure;
}
