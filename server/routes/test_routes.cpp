#include "routes/test_routes.h"

#include "realtime_hub.h"
#include "routes/router.h"

namespace standin {

namespace {
constexpr int kMaxDelayMs = 60000;
}

void addTestRoutes(Router &router) {
    router.add(QStringLiteral("*"), QStringLiteral("test/status/:code"), Access::of(Caller::none), [](const Request &request) {
        bool ok = false;
        const int status = request.params.value(QStringLiteral("code")).toInt(&ok);
        if (!ok || status < 100 || status > 599)
            throw HttpError(422, QStringLiteral("code must be an HTTP status between 100 and 599"),
                            QStringLiteral("validation_error"));
        int delay = 0;
        if (request.query.hasQueryItem(QStringLiteral("delay_ms"))) {
            delay = request.queryValue(QStringLiteral("delay_ms")).toInt(&ok);
            if (!ok || delay < 0 || delay > kMaxDelayMs)
                throw HttpError(422, QStringLiteral("delay_ms must be between 0 and %1").arg(kMaxDelayMs),
                                QStringLiteral("validation_error"));
        }
        const auto body = request.queryValue(QStringLiteral("body")).toUtf8();
        const bool isJson = Json::accept(body.constBegin(), body.constEnd());
        auto reply = Reply::raw(status, body,
                                isJson ? QByteArrayLiteral("application/json") : QByteArrayLiteral("text/plain; charset=utf-8"));
        reply.delayMs = delay;
        return reply;
    });
}

void addRealtimeTestRoutes(Router &router, RealtimeHub &hub) {
    router.add(QStringLiteral("POST"), QStringLiteral("test/notify"), Access::of(Caller::none), [&hub](const Request &request) {
        const Json body = request.jsonBody();
        const auto userId = optionalText(body, "user_id");
        const auto storeId = optionalText(body, "store_id");
        if (!userId && !storeId)
            throw HttpError(422, QStringLiteral("user_id or store_id is required"), QStringLiteral("validation_error"));
        const auto event = body.find("event");
        if (event == body.end() || !event->is_object())
            throw HttpError(422, QStringLiteral("event must be an object"), QStringLiteral("validation_error"));
        int delivered = 0;
        if (userId) delivered += hub.pushToUser(*event, *userId);
        if (storeId) delivered += hub.pushToStore(*event, *storeId);
        return envelope(Json{{"delivered", delivered}});
    });
}

} // namespace standin
