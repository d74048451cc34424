/*
 * Gives client tests a way to provoke answers that are hard to get otherwise: a chosen status with
 * a delay, a pushed realtime event, or an upload that fails once. The first two act at once and
 * keep no state. The upload failure is armed by a request, stored as a document, and consumed
 * later when upload code calls takeInjectedUploadFailure.
 */
#include "routes/test_routes.h"

#include "backend.h"
#include "realtime_hub.h"
#include "routes/router.h"

#include <limits>

namespace standin {

namespace {
constexpr int kMaxTestDelayMs = 60000;
}

void addTestRoutes(Router &router) {
    // The "*" registers the path for any method, so a client can test the answers to its writes as
    // well as its reads.
    router.add(QStringLiteral("*"), QStringLiteral("test/status/:code"), Access::of(Caller::none), [](const Request &request) {
        bool ok = false;
        const int status = request.params.value(QStringLiteral("code")).toInt(&ok);
        if (!ok || status < 100 || status > 599)
            throw HttpError(422, QStringLiteral("code must be an HTTP status between 100 and 599"),
                            QStringLiteral("validation_error"));
        int delay = 0;
        // The delay is optional, but once present it must be a number: "delay_ms=" with no value
        // fails the conversion and gives 422, not 0.
        if (request.query.hasQueryItem(QStringLiteral("delay_ms"))) {
            delay = request.queryValue(QStringLiteral("delay_ms")).toInt(&ok);
            if (!ok || delay < 0 || delay > kMaxTestDelayMs)
                throw HttpError(422, QStringLiteral("delay_ms must be between 0 and %1").arg(kMaxTestDelayMs),
                                QStringLiteral("validation_error"));
        }
        const auto body = request.queryValue(QStringLiteral("body")).toUtf8();
        // An empty body is not valid JSON and goes out as plain text, while a bare 123 or "null"
        // parses and is labelled JSON.
        const bool isJson = Json::accept(body.constBegin(), body.constEnd());
        auto reply = Reply::raw(status, body,
                                isJson ? QByteArrayLiteral("application/json") : QByteArrayLiteral("text/plain; charset=utf-8"));
        // The handler does not wait; it only notes the delay on the reply.
        reply.delayMs = delay;
        return reply;
    });
}

// The handler keeps a reference to the hub, so the hub must outlive the router.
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
        // With both ids given, both pushes are made and their results are simply added.
        int delivered = 0;
        if (userId) delivered += hub.pushToUser(*event, *userId);
        if (storeId) delivered += hub.pushToStore(*event, *storeId);
        return envelope(Json{{"delivered", delivered}});
    });
}

namespace upload_switch_detail {
const QString kSwitches = QStringLiteral("test_switches");
const QString kChunkSwitch = QStringLiteral("upload_failure_chunk");
const QString kCompleteSwitch = QStringLiteral("upload_failure_complete");
} // namespace upload_switch_detail

void addUploadTestRoutes(Router &router, Backend &backend) {
    using namespace upload_switch_detail;
    auto *b = &backend;
    router.add(QStringLiteral("POST"), QStringLiteral("test/uploads/fail"), Access::of(Caller::none), [b](const Request &request) {
        const Json body = request.jsonBody();
        const QString step = requireText(body, "step");
        Json armed = {{"step", str(step)}};
        QString id;
        if (step == QLatin1String("chunk")) {
            const auto index = body.find("chunk_index");
            // The upper bound is that of int, the type in which takeInjectedUploadFailure receives
            // the index. A fraction such as 2.0 is refused too.
            if (index == body.end() || !index->is_number_integer() || index->get<qint64>() < 0 ||
                index->get<qint64>() > std::numeric_limits<int>::max())
                throw HttpError(422, QStringLiteral("chunk_index must be a whole number of at least 0"),
                                QStringLiteral("validation_error"));
            armed["chunk_index"] = *index;
            id = kChunkSwitch;
        } else if (step == QLatin1String("complete")) {
            id = kCompleteSwitch;
        } else {
            throw HttpError(422, QStringLiteral("step must be chunk or complete"), QStringLiteral("validation_error"));
        }
        // The id is fixed per step, so the old row has to go before the new one is inserted. A
        // chunk failure and a completion failure can be armed together.
        b->documents().remove(kSwitches, id);
        Json record = armed;
        record["_id"] = str(id);
        b->documents().insertWithId(kSwitches, record);
        return envelope(armed);
    });
}

bool takeInjectedUploadFailure(Backend &backend, int chunkIndex) {
    using namespace upload_switch_detail;
    const QString id = chunkIndex < 0 ? kCompleteSwitch : kChunkSwitch;
    const auto armed = backend.documents().get(kSwitches, id);
    if (!armed) return false;
    // Compared before removal, so a different chunk leaves the failure armed: with index 3 armed,
    // chunk 2 returns false, chunk 3 returns true and disarms it, and a repeated chunk 3 returns
    // false.
    if (chunkIndex >= 0 && armed->value("chunk_index", Json()) != chunkIndex) return false;
    backend.documents().remove(kSwitches, id);
    return true;
}

} // namespace standin
