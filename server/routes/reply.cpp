/*
 * Builds the JSON answers the handlers send back. Both success envelopes and `failure` end in
 * `Reply::json`, which serialises the body and sets status and content type without a delay.
 */
#include "routes/reply.h"

namespace standin {

Reply Reply::json(int status, const Json &body) {
    return {status, QByteArray::fromStdString(body.dump()), QByteArrayLiteral("application/json"), 0};
}

Reply Reply::raw(int status, QByteArray body, QByteArray contentType) {
    return {status, std::move(body), std::move(contentType), 0};
}

Reply envelope(const Json &data, const QString &message, int status) {
    Json body = {{"success", true}};
    if (!message.isEmpty()) body["message"] = str(message);
    // A null `data` leaves the key out altogether, while an empty array or object is still sent.
    if (!data.is_null()) body["data"] = data;
    return Reply::json(status, body);
}

Reply pageEnvelope(Json items, int page, int limit, int total) {
    // Rounds up, so a part-filled last page counts: 41 rows at 20 give (41 + 19) / 20 = 3 pages,
    // and no rows give 0.
    const int totalPages = limit > 0 ? (total + limit - 1) / limit : 0;
    return Reply::json(200, {{"success", true},
                             {"data", std::move(items)},
                             {"meta", {{"page", page}, {"limit", limit}, {"total", total}, {"total_pages", totalPages}}}});
}

Reply failure(int status, const QString &message, const QString &errorCode) {
    Json body = {{"success", false}, {"message", str(message)}};
    // The client translates a known key in the user's language; the message is the fallback.
    if (!errorCode.isEmpty()) {
        body["error_code"] = str(errorCode);
        body["message_key"] = str(errorCode);
    }
    return Reply::json(status, body);
}

} // namespace standin
