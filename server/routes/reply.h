#pragma once

#include "store/json_text.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <exception>
#include <memory>

namespace standin {

// An answer written as it goes (server-sent events): each part after its delay, in chunked
// transfer encoding; the answer ends after the last part unless `keepOpen`.
struct ReplyStream {
    struct Part {
        int delayMs = 0;
        QByteArray bytes;
    };
    QList<Part> parts;
    bool keepOpen = false;
};

// What a handler answers: a status, a body and its content type; `delayMs` holds the answer back
// without blocking the server. With `stream` set the body is ignored and the parts are streamed.
struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;
    QList<QPair<QByteArray, QByteArray>> headers{};  // further response headers, e.g. Retry-After
    std::shared_ptr<const ReplyStream> stream{};

    static Reply json(int status, const Json &body);
    static Reply raw(int status, QByteArray body, QByteArray contentType);
};

// {"success":true,"message"?,"data"?}
Reply envelope(const Json &data, const QString &message = {}, int status = 200);
// {"success":true,"data":[...],"meta":{"page","limit","total","total_pages"}}
Reply pageEnvelope(Json items, int page, int limit, int total);
// {"success":false,"message":...,"error_code"?:...,"message_key"?:...}
Reply failure(int status, const QString &message, const QString &errorCode = {});

// Thrown by handlers and checks; the server turns it into `failure(status, message, errorCode)`.
class HttpError : public std::exception {
public:
    HttpError(int status, QString message, QString errorCode = {})
        : status_(status), message_(std::move(message)), errorCode_(std::move(errorCode)) {}
    const char *what() const noexcept override { return "HttpError"; }
    int status() const { return status_; }
    const QString &message() const { return message_; }
    Reply reply() const { return failure(status_, message_, errorCode_); }

private:
    int status_;
    QString message_;
    QString errorCode_;
};

} // namespace standin
