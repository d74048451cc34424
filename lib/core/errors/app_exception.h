#pragma once

#include "core/utils/json_value.h"

#include <QString>

#include <exception>
#include <optional>

// The base of every failure that crosses a repository.
class AppException : public std::exception {
public:
    explicit AppException(QString message, std::optional<QString> code = {}, std::optional<JsonValue> details = {},
                          std::optional<QString> apiMessageKey = {}, std::optional<QString> messageKh = {});

    QString message;
    std::optional<QString> code;
    std::optional<JsonValue> details;
    std::optional<QString> apiMessageKey;
    std::optional<QString> messageKh;

    // Translation key of the kind; none in the base.
    virtual std::optional<QString> messageKey() const { return std::nullopt; }
    virtual QString kindName() const { return QStringLiteral("AppException"); }
    // Throws a copy with its dynamic kind, so a stored failure can travel on unchanged.
    [[noreturn]] virtual void raise() const { throw *this; }

    const char *what() const noexcept override { return what_.constData(); }
    QString toString() const { return kindName() + QStringLiteral(": ") + message; }

private:
    QByteArray what_;
};

#define APP_EXCEPTION_KIND(Name)                                               \
    QString kindName() const override { return QStringLiteral(#Name); }        \
    [[noreturn]] void raise() const override { throw *this; }

class ValidationException : public AppException {
public:
    using AppException::AppException;
    APP_EXCEPTION_KIND(ValidationException)
};

class UnauthorizedException : public AppException {
public:
    using AppException::AppException;
    std::optional<QString> messageKey() const override { return QStringLiteral("error.unauthorized"); }
    APP_EXCEPTION_KIND(UnauthorizedException)
};

// A refusal the server put in words (403 with a message): those words are what the user reads.
// It is an UnauthorizedException to whoever catches or names one.
class ForbiddenException : public UnauthorizedException {
public:
    using UnauthorizedException::UnauthorizedException;
    std::optional<QString> messageKey() const override { return std::nullopt; }
    [[noreturn]] void raise() const override { throw *this; }
};

class ServerException : public AppException {
public:
    using AppException::AppException;
    APP_EXCEPTION_KIND(ServerException)

    // The HTTP status it came with, when it came with one.
    std::optional<int> status;
};

class NotFoundException : public AppException {
public:
    using AppException::AppException;
    APP_EXCEPTION_KIND(NotFoundException)
};

class InternalServerException : public AppException {
public:
    using AppException::AppException;
    std::optional<QString> messageKey() const override { return QStringLiteral("error.server"); }
    APP_EXCEPTION_KIND(InternalServerException)
};

class TimeoutException : public AppException {
public:
    TimeoutException() : AppException(QStringLiteral("Request timed out")) {}
    std::optional<QString> messageKey() const override { return QStringLiteral("error.timeout"); }
    APP_EXCEPTION_KIND(TimeoutException)
};

class NetworkException : public AppException {
public:
    NetworkException() : AppException(QStringLiteral("No internet connection")) {}
    std::optional<QString> messageKey() const override { return QStringLiteral("error.network"); }
    APP_EXCEPTION_KIND(NetworkException)

protected:
    explicit NetworkException(QString message) : AppException(std::move(message)) {}
};

// The store's server did not take the connection (refused, reset, closed, not found) while the
// machine itself has a network: "no internet" would send the user to the wrong cable.
class ServerUnreachableException : public NetworkException {
public:
    ServerUnreachableException() : NetworkException(QStringLiteral("The store's server cannot be reached")) {}
    std::optional<QString> messageKey() const override { return QStringLiteral("error.server_unreachable"); }
    APP_EXCEPTION_KIND(ServerUnreachableException)
};

// A write went out, and no answer that could be read came back: the server may have carried it
// out or not. A connection failure like any other to those who catch one, in words that say
// what was seen and to check before trying again.
class UnknownOutcomeException : public NetworkException {
public:
    enum class Seen {
        closedUnanswered,  // the connection closed before any answer
        noAnswerInTime,    // the answer did not come, or not whole, within the limits
        answerBroken,      // an answer came that could not be read, or was cut short
        answerTooLarge,    // the answer was longer than the request allows
    };

    explicit UnknownOutcomeException(Seen seen_ = Seen::closedUnanswered);
    std::optional<QString> messageKey() const override;
    APP_EXCEPTION_KIND(UnknownOutcomeException)

    Seen seen;
};

class ExpiredTokenException : public AppException {
public:
    ExpiredTokenException() : AppException(QStringLiteral("expired token")) {}
    APP_EXCEPTION_KIND(ExpiredTokenException)
};

class UnknownException : public AppException {
public:
    using AppException::AppException;
    static UnknownException cancelled() { return UnknownException(QStringLiteral("Request cancelled")); }
    std::optional<QString> messageKey() const override { return QStringLiteral("error.generic"); }
    APP_EXCEPTION_KIND(UnknownException)
};

// The server's answer to a request that changes nothing could not be read: a broken status
// line, header or framing, or a body cut short by the close. (After a write it is an unknown outcome.)
class BrokenAnswerException : public UnknownException {
public:
    BrokenAnswerException() : UnknownException(QStringLiteral("The server's answer was broken or cut short")) {}
    std::optional<QString> messageKey() const override { return QStringLiteral("error.broken_answer"); }
    APP_EXCEPTION_KIND(BrokenAnswerException)
};

// The answer to a request that changes nothing is longer than the request allows; it was refused
// before it was read whole.
class AnswerTooLargeException : public UnknownException {
public:
    AnswerTooLargeException() : UnknownException(QStringLiteral("The server's answer is too large")) {}
    std::optional<QString> messageKey() const override { return QStringLiteral("error.answer_too_large"); }
    APP_EXCEPTION_KIND(AnswerTooLargeException)
};

// A required JSON field was missing or of the wrong type. It is an unknown failure to the user
// (the reply could not be understood), carrying the text of what could not be read.
class JsonReadError : public UnknownException {
public:
    explicit JsonReadError(const QString &text) : UnknownException(text) {}
    APP_EXCEPTION_KIND(JsonReadError)
};
