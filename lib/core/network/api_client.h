#pragma once

#include "core/errors/app_exception.h"
#include "core/network/api_response.h"
#include "core/network/transfer_limits.h"
#include "core/utils/app_config.h"
#include "core/utils/json_value.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class AuthService;

using QueryParams = QList<QPair<QString, QString>>;

struct MultipartFile {
    QString field;
    QString fileName;
    QString contentType;
    QByteArray bytes;
};

struct MultipartForm {
    QList<QPair<QString, QString>> fields;
    QList<MultipartFile> files;
    bool filesFirst = false;  // the file parts before the text fields, for servers that document that order
};

using RequestBody = std::variant<std::monostate, JsonValue, MultipartForm>;

// Per-request options: extra headers (replace defaults of the same name), time-outs, the answer
// size and extra values.
struct RequestOptions {
    QList<QPair<QString, QString>> headers;
    // The idle limit: each wait for the network (TransferLimits::kIdleMs when neither is given).
    std::optional<int> receiveTimeoutMs;
    std::optional<int> sendTimeoutMs;
    // The whole exchange; TransferLimits::kTotalPerIdle times the idle limit when not given.
    std::optional<int> totalTimeoutMs;
    // The longest answer body read; TransferLimits::kAnswerBytes when not given.
    std::optional<qint64> maxAnswerBytes;
    std::optional<QString> contentType;
    QVariantMap extra;

    // A report answered with every row of its period at once, for its screen and its exports: the
    // stand-in's sales report of 50,000 rows is 29 MB, which on a slow line takes minutes.
    static RequestOptions wholeReport() { return {.totalTimeoutMs = 5 * 60 * 1000, .maxAnswerBytes = qint64(128) << 20}; }
};

// Everything a request may carry besides method and path. Call sites use designated initialisers:
// api->post("auth/login", {.data = body, .useDefaultToken = true}).
struct RequestArgs {
    QueryParams query;
    RequestBody data;
    RequestOptions options;
    bool useDefaultToken = false;
};

class WebReply;

// What sends the client's requests, in the network module (core/network/network_engine.h).
class ApiClientEngine {
public:
    virtual ~ApiClientEngine() = default;
    virtual QCoro::Task<ApiResponse<Json>> request(QByteArray method, QString path, RequestArgs args) = 0;
    virtual QCoro::Task<std::shared_ptr<WebReply>> getStream(QString path) = 0;
};

// The one client of the marketplace API. Paths are relative to the API base URL; every failure
// reaches the caller as an AppException.
class ApiClient {
public:
    ApiClient(std::shared_ptr<AuthService> auth, AppConfig config);
    ~ApiClient();

    QCoro::Task<ApiResponse<Json>> get(QString path, RequestArgs args = {});
    QCoro::Task<ApiResponse<Json>> post(QString path, RequestArgs args = {});
    QCoro::Task<ApiResponse<Json>> put(QString path, RequestArgs args = {});
    QCoro::Task<ApiResponse<Json>> patch(QString path, RequestBody data, RequestArgs args = {});
    QCoro::Task<ApiResponse<Json>> del(QString path, RequestArgs args = {});

    // A server-sent-event stream: the reply is handed over unread; the caller reads it as it arrives.
    QCoro::Task<std::shared_ptr<WebReply>> getStream(QString path);

    const AppConfig &config() const;

    // For tests: `probe` runs on the thread that parses each answer body, before it parses, with
    // the body's size; an empty function removes it.
    static void setParseProbe(std::function<void(qsizetype)> probe);

    // One path segment made of an outside id, percent-encoded. Throws ValidationException("Invalid id")
    // for an id that is empty or holds "/" or "..", before anything is sent.
    static QString pathSegment(const QString &id);

    // The envelope's data through `fromJsonT`, after the call was awaited in a statement of its own
    // (g++ 12 mishandles temporaries that live across a co_await in one expression). A failure
    // while converting becomes an UnknownException carrying its text (AppException kinds pass).
    // The envelope type is a parameter only so that this header compiles against the forward
    // declaration of Json; callers name T alone.
    template <class T, class Envelope = ApiResponse<Json>>
    static ApiResponse<T> convert(const Envelope &raw, const std::function<T(const Json &)> &fromJsonT) {
        ApiResponse<T> out{raw.success, raw.message, raw.error, std::nullopt, raw.meta, raw.summary};
        if (raw.data) out.data = convertData(*raw.data, fromJsonT);
        return out;
    }

    template <class T>
    static T convertData(const Json &data, const std::function<T(const Json &)> &fromJsonT) {
        try {
            return fromJsonT(data);
        } catch (const AppException &) {
            throw;
        } catch (const std::exception &e) {
            throw UnknownException(QString::fromUtf8(e.what()));
        }
    }

    // convert() for an answer of many rows: with more than a few hundred items in its data, the
    // conversion runs on a worker thread and the answer is freed there, so the window keeps
    // answering while thousands of rows become records. Fails as convert() does.
    template <class T, class Envelope = ApiResponse<Json>>
    static QCoro::Task<ApiResponse<T>> convertAside(Envelope raw, std::function<T(const Json &)> fromJsonT) {
        auto out = std::make_shared<std::optional<ApiResponse<T>>>();
        auto converting = readAside(std::move(raw), [out, fromJsonT = std::move(fromJsonT)](const Envelope &answer) {
            *out = convert<T>(answer, fromJsonT);
        });
        co_await std::move(converting);
        co_return std::move(**out);
    }

private:
    // Runs `read` over `raw` in place, or on a worker thread for a long list (see convertAside).
    static QCoro::Task<> readAside(ApiResponse<Json> raw, std::function<void(const ApiResponse<Json> &)> read);

    ApiClientEngine &engine();

    std::shared_ptr<AuthService> auth_;
    AppConfig config_;
    std::unique_ptr<ApiClientEngine> engine_;
};
