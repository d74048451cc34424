/*
 * Turns a finished exchange into a response envelope or a thrown exception. readSuccess parses the
 * raw bytes and lets api_response_detail::readEnvelope fill the fields; when the envelope reports
 * failure, ApiErrorInterceptor chooses the exception. readFailure raises the error that
 * ApiErrorInterceptor::onError attached, and builds its own when there is none. SessionRenewal
 * uses bodyMessageText to look for an expired-token text.
 */
#include "core/network/api_envelope_reader.h"

#include "core/network/qt_network_parts.h"
#include "core/utils/json.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace api_transport {

std::optional<QString> bodyMessageText(const Json &body) {
    if (!body.is_object()) return std::nullopt;
    if (json::hasValue(body, "message")) return json::scalarText(body.at("message"));
    // A plain string under "error" is passed over: {"error":"X1","detail":"No access"} gives "No
    // access".
    if (json::hasValue(body, "error") && body.at("error").is_object() && json::hasValue(body.at("error"), "message"))
        return json::scalarText(body.at("error").at("message"));
    if (json::hasValue(body, "detail")) return json::scalarText(body.at("detail"));
    return std::nullopt;
}

ApiResponse<Json> readSuccess(const QByteArray &body, std::optional<int> status) {
    ApiResponse<Json> out;
    out.success = true;
    // Empty text is not valid JSON, so a blank body has to leave before the parse; it counts as
    // success without data.
    if (body.trimmed().isEmpty()) return out;
    probeApiParse(body.size());
    auto parsed = json::tryParse(body);
    if (!parsed) throw UnknownException(QStringLiteral("The server's answer is not JSON"));
    if (parsed->is_object() && parsed->contains("success")) {
        // The data is moved out, not copied: in a whole report it is nearly all of the answer.
        Json data;
        if (const auto found = parsed->find("data"); found != parsed->end()) data = std::exchange(*found, nullptr);
        auto envelope = api_response_detail::readEnvelope(*parsed);
        // readEnvelope saw null in place of the payload, so the payload is put back by hand.
        if (!data.is_null()) envelope.data = std::move(data);
        if (envelope.success) return envelope;
        const MessageCode fields = ApiErrorInterceptor::extractMessageCode(*parsed);
        const QString message = fields.message   ? *fields.message
                                : envelope.message ? *envelope.message
                                : envelope.error   ? *envelope.error
                                                   : QStringLiteral("Unknown server error");
        // With neither "error_code" nor a string "error", the HTTP status serves as the code:
        // "200" for a 200 answer, "0" without a status.
        const QString code = fields.code ? *fields.code : QString::number(status.value_or(0));
        ApiErrorInterceptor::mapStatus(status, code, std::nullopt, message, fields.apiMessageKey, fields.messageKh)
            ->raise();
    }
    // Without a "success" key the whole answer is the data, so [1,2] arrives as it stands; a bare
    // null leaves data empty.
    if (!parsed->is_null()) out.data = std::move(*parsed);
    return out;
}

ApiResponse<Json> readFailure(const TransportFailure &failure) {
    const bool objectBody = failure.body && (*failure.body)->is_object();
    if (objectBody && failure.status == 422) {
        // Must come before the raise below: mapStatus makes a ValidationException of a 422, and
        // raising it would lose this envelope.
        const auto found = (*failure.body)->find("found");
        if (found != (*failure.body)->end() && found->is_object() && found->contains("success"))
            return api_response_detail::readEnvelope(*found);
    }
    if (failure.error) failure.error->raise();
    if (!failure.status || *failure.status < 500) {
        std::optional<QString> message;
        if (objectBody) {
            try {
                const auto envelope = api_response_detail::readEnvelope(failure.body->get());
                // "error" wins over "message" here, the reverse of readSuccess.
                message = envelope.error ? envelope.error : envelope.message;
            } catch (const AppException &) {
                message = json::hasValue(failure.body->get(), "message")
                              ? json::scalarText((*failure.body)->at("message"))
                              : std::nullopt;
            }
        }
        if (!message && !failure.transportMessage.isEmpty()) message = failure.transportMessage;
        throw UnknownException(message.value_or(QStringLiteral("Unknown error")));
    }
    throw ServerException(QStringLiteral("Something went wrong. Please try again later."),
                          QString::number(*failure.status));
}

} // namespace api_transport
