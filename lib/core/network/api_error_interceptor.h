#pragma once

#include "core/errors/app_exception.h"
#include "core/utils/json.h"
#include "core/utils/json_value.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

// The fields of an error body the failure kinds are built from.
struct MessageCode {
    std::optional<QString> message;
    std::optional<QString> code;
    std::optional<QString> apiMessageKey;
    std::optional<QString> messageKh;
    bool operator==(const MessageCode &) const = default;
};

// A failed exchange of the main connection as the interceptors see it.
struct TransportFailure {
    enum class Kind {
        connectTimeout,
        sendTimeout,
        receiveTimeout,
        badCertificate,
        badResponse,  // a status outside 200 to 299
        cancelled,
        connectionError,  // the server did not take the connection, or let it go unanswered
        offline,          // the machine has no network to reach the server on
        unknownOutcome,  // a write went out and no answer came: it may have been carried out
        brokenAnswer,    // an answer came that could not be read whole
        answerTooLarge,  // an answer longer than the request allows
        unknown,
    };

    Kind kind = Kind::unknown;
    std::optional<int> status;       // present when a response arrived
    std::optional<JsonValue> body;   // the response body; a non-JSON text arrives as a JSON string
    QString method;
    bool requestSent = false;        // a byte of the request went out on a connection
    QString path;                    // as the caller gave it, relative to the API base URL
    QList<QPair<QString, QString>> requestHeaders;
    QString transportMessage;        // the kind of transport error (never the URL: it may carry a query)
    std::shared_ptr<AppException> error;  // attached by the error mapping

    bool hasResponse() const { return status.has_value(); }
};

// Turns every failed exchange of the main connection into an AppException.
class ApiErrorInterceptor {
public:
    static MessageCode extractMessageCode(const Json &body);
    static std::shared_ptr<AppException> mapStatus(std::optional<int> status, std::optional<QString> code,
                                                   std::optional<Json> details, std::optional<QString> message,
                                                   std::optional<QString> apiMessageKey,
                                                   std::optional<QString> messageKh);
    static std::shared_ptr<AppException> mapBadResponse(const TransportFailure &failure);
    static std::shared_ptr<AppException> mapTransportError(const TransportFailure &failure);
    // The same failure with the mapped AppException attached; never resolves or swallows it.
    static TransportFailure onError(TransportFailure failure);

    // "expire token", "expired token" or "token expired", ignoring case and surrounding blanks.
    static bool isExpiredTokenText(const QString &text);
};
