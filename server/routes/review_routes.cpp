/*
 * Lets a store read the reviews written about it and keep one reply to each. The list and the
 * summary start from reviewsOf, the three reply routes from storeReview, and both keep to the
 * store the session is bound to. Whether a review is answered is read from its reply text alone:
 * POST needs it unanswered, PUT and DELETE need it answered. Reviews leave through presentReview,
 * which gives a stored document the shape clients get.
 */
#include "routes/review_routes.h"

#include "backend.h"
#include "routes/router.h"
#include "store/ids.h"

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

const QString kReviewDocs = QStringLiteral("store_reviews");
constexpr int kDefaultReviewLimit = 10;
constexpr int kMaxReviewLimit = 50;
constexpr int kMaxReplyLength = 2000;

HttpError reviewInvalid(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

// Stops a session without a store before its empty id is compared with the "store_id" of a
// document.
QString reviewStoreOf(const Request &request) {
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("forbidden"));
    return request.session.storeId;
}

// The fallback is returned without a range check, so it may lie outside the range: the list uses 0
// for "no rating asked", yet a client that sends rating=0 gets 422. A parameter that is present
// but empty fails the conversion and gets 422 too.
int reviewNumber(const Request &request, const QString &name, int fallback, int lowest, int highest) {
    if (!request.query.hasQueryItem(name)) return fallback;
    bool ok = false;
    const int value = request.queryValue(name).trimmed().toInt(&ok);
    if (!ok || value < lowest || value > highest)
        throw reviewInvalid(QStringLiteral("%1 must be a whole number from %2 to %3").arg(name).arg(lowest).arg(highest));
    return value;
}

// Three outcomes: nullopt when the parameter is absent, so the caller doesn't filter, or the value
// asked for. Only lower-case "true" and "false" are taken; "1" gets 422.
std::optional<bool> reviewFlag(const Request &request, const QString &name) {
    if (!request.query.hasQueryItem(name)) return std::nullopt;
    const auto value = request.queryValue(name).trimmed();
    if (value == QLatin1String("true")) return true;
    if (value == QLatin1String("false")) return false;
    throw reviewInvalid(QStringLiteral("%1 must be true or false").arg(name));
}

// Relies on textOf giving an empty text for null, because DELETE stores null as the reply.
bool isAnswered(const Json &review) { return !textOf(review, "reply").trimmed().isEmpty(); }

bool hasReviewPhotos(const Json &review) {
    const auto it = review.find("images");
    if (it == review.end() || !it->is_array()) return false;
    // Empty texts and entries that aren't texts don't count, so ["", null] is a review without
    // photos.
    return std::any_of(it->begin(), it->end(), [](const Json &image) { return image.is_string() && !image.get<std::string>().empty(); });
}

// A missing rating reads as 0, which no rating filter matches and the breakdown leaves out.
int ratingOf(const Json &review) { return review.value("rating", 0); }

// The store's reviews, newest first.
std::vector<Json> reviewsOf(Backend &backend, const QString &storeId) {
    auto documents = backend.documents().findBy(kReviewDocs, QStringLiteral("store_id"), str(storeId));
    // The times are compared as text, which gives time order only while all of them are stored in
    // one fixed-width format, largest unit first. Equal times keep the order findBy gave them.
    std::stable_sort(documents.begin(), documents.end(), [](const Json &a, const Json &b) {
        return textOf(a, "reviewed_at") > textOf(b, "reviewed_at");
    });
    return documents;
}

// The reply routes call this first, so what they update afterwards is a review of the session's
// own store.
Json storeReview(Backend &backend, const Request &request) {
    const auto id = request.params.value(QStringLiteral("id"));
    const auto document = backend.documents().get(kReviewDocs, id);
    // Another store's review is answered like a missing one.
    if (!document || textOf(*document, "store_id") != reviewStoreOf(request))
        throw HttpError(404, QStringLiteral("No review with id %1").arg(id), QStringLiteral("not_found"));
    return *document;
}

// Stored media paths become addresses of this server, as the client would get them from a CDN.
Json absoluteMediaUrl(const Request &request, const Json &value) {
    // Null and other values that aren't texts pass unchanged, as do empty texts and full
    // addresses. A path such as "media/a.jpg" gets the Host header of this request in front, so
    // the result depends on how the client reached the server.
    if (!value.is_string()) return value;
    const auto path = qstr(value.get<std::string>());
    if (path.isEmpty() || path.contains(QLatin1String("://"))) return value;
    return str(QStringLiteral("http://%1/api/v1/%2").arg(request.headers.value(QStringLiteral("host")), path));
}

// Works on a copy, so nothing changed here reaches the stored document.
Json presentReview(const Request &request, const Json &document) {
    Json out = document;
    const auto id = textOf(document, "_id");
    // The id goes out in one of two shapes, chosen per document by "oid_form": {"$oid": "abc"}
    // when it is set, plain "abc" otherwise.
    out["_id"] = boolOf(document, "oid_form") ? Json{{"$oid", str(id)}} : Json(str(id));
    // Clients get the time of the review under "created_at", replacing any value the document
    // holds there; "reviewed_at" itself is dropped below.
    out["created_at"] = document.value("reviewed_at", Json());
    for (const char *key : {"store_id", "reviewed_at", "updated_at", "oid_form"}) out.erase(key);
    if (out.contains("images") && out["images"].is_array())
        for (auto &image : out["images"]) image = absoluteMediaUrl(request, image);
    // A missing picture becomes an explicit null, so the key is present whenever the product is an
    // object. The avatar below works the same way.
    if (out.contains("product") && out["product"].is_object())
        out["product"]["thumbnail_url"] = absoluteMediaUrl(request, out["product"].value("thumbnail_url", Json()));
    if (out.contains("user") && out["user"].is_object())
        out["user"]["avatar"] = absoluteMediaUrl(request, out["user"].value("avatar", Json()));
    return out;
}

// Looks for `q` in the title, the comment and the product name, ignoring case; the reply and the
// user are not searched.
bool matchesReviewQuery(const Json &review, const QString &q) {
    if (q.isEmpty()) return true;
    const auto product = review.value("product", Json::object());
    for (const QString &text : {textOf(review, "title"), textOf(review, "comment"), textOf(product, "name")})
        if (text.contains(q, Qt::CaseInsensitive)) return true;
    return false;
}

QString replyTextOf(const Request &request) {
    const QString reply = requireText(request.jsonBody(), "reply").trimmed();
    // Counts code points after trimming: an emoji that takes two UTF-16 units counts once, and
    // surrounding blanks are free. A blank reply never gets here, as requireText has refused it
    // with 422.
    if (reply.toUcs4().size() > kMaxReplyLength)
        throw reviewInvalid(QStringLiteral("reply must be at most %1 characters").arg(kMaxReplyLength));
    return reply;
}

} // namespace

void addReviewRoutes(Router &router, Backend &backend) {
    auto *b = &backend;
    const Access access = Access::viewManage(QStringLiteral("review"));

    router.add(QStringLiteral("GET"), QStringLiteral("store/reviews"), access, [b](const Request &request) {
        const QString store = reviewStoreOf(request);
        const int page = reviewNumber(request, QStringLiteral("page"), 1, 1, 1000000);
        const int limit = reviewNumber(request, QStringLiteral("limit"), kDefaultReviewLimit, 1, kMaxReviewLimit);
        // 1 to 5 stars; 0 when not asked for: any rating.
        const int rating = reviewNumber(request, QStringLiteral("rating"), 0, 1, 5);
        const auto replied = reviewFlag(request, QStringLiteral("replied"));
        const auto withPhotos = reviewFlag(request, QStringLiteral("has_images"));
        const QString q = request.queryValue(QStringLiteral("q")).trimmed();
        std::vector<Json> matching;
        // Filters run over all reviews of the store before the page is cut, so the total in the
        // envelope counts matches and not stored reviews.
        for (const auto &review : reviewsOf(*b, store)) {
            if (rating > 0 && ratingOf(review) != rating) continue;
            if (replied && isAnswered(review) != *replied) continue;
            if (withPhotos && hasReviewPhotos(review) != *withPhotos) continue;
            if (!matchesReviewQuery(review, q)) continue;
            matching.push_back(review);
        }
        Json items = Json::array();
        // Page 3 with limit 10 starts at index 20 and ends at 29. A page past the end gives an
        // empty list with the total still right, not an error.
        const qint64 first = qint64(page - 1) * limit;
        for (qint64 i = first; i < qint64(matching.size()) && i < first + limit; ++i)
            items.push_back(presentReview(request, matching[size_t(i)]));
        return pageEnvelope(std::move(items), page, limit, int(matching.size()));
    });

    router.add(QStringLiteral("GET"), QStringLiteral("store/reviews/summary"), access, [b](const Request &request) {
        const auto reviews = reviewsOf(*b, reviewStoreOf(request));
        int replied = 0;
        qint64 stars = 0;
        // All five keys are set beforehand so that a star value nobody gave is still sent, as 0.
        Json breakdown = {{"1", 0}, {"2", 0}, {"3", 0}, {"4", 0}, {"5", 0}};
        for (const auto &review : reviews) {
            replied += isAnswered(review) ? 1 : 0;
            const int rating = ratingOf(review);
            // Added before the range test, so the average covers all reviews while the breakdown
            // counts only ratings from 1 to 5; its counts can add up to less than the total.
            stars += rating;
            if (rating >= 1 && rating <= 5) {
                auto &count = breakdown[std::to_string(rating)];
                count = count.get<int>() + 1;
            }
        }
        const int total = int(reviews.size());
        // Rounds to two decimals: ratings 5, 4 and 4 give 13 / 3 = 4.333, times 100 and rounded
        // 433, so 4.33. The test for zero keeps a store without reviews from dividing 0 by 0.
        const double average = total > 0 ? std::round(double(stars) / total * 100.0) / 100.0 : 0.0;
        return envelope(Json{{"total", total},
                             {"replied", replied},
                             {"unreplied", total - replied},
                             {"average", average},
                             {"breakdown", std::move(breakdown)}});
    });

    router.add(QStringLiteral("POST"), QStringLiteral("store/reviews/:id/reply"), access, [b](const Request &request) {
        const Json review = storeReview(*b, request);
        // Comes before the body is read, so an answered review gets 409 whatever the body holds.
        if (isAnswered(review))
            throw HttpError(409, QStringLiteral("This review already has a reply"), QStringLiteral("conflict"));
        const QString reply = replyTextOf(request);
        // The result is dereferenced without a test below; that rests on storeReview having found
        // this document just before.
        const auto updated =
            b->documents().update(kReviewDocs, textOf(review, "_id"), {{"reply", str(reply)}, {"replied_at", str(nowIso())}});
        return envelope(presentReview(request, *updated), QStringLiteral("Reply sent"), 201);
    });

    router.add(QStringLiteral("PUT"), QStringLiteral("store/reviews/:id/reply"), access, [b](const Request &request) {
        const Json review = storeReview(*b, request);
        if (!isAnswered(review))
            throw HttpError(404, QStringLiteral("This review has no reply yet"), QStringLiteral("not_found"));
        const QString reply = replyTextOf(request);
        // Only the text is passed on, without a new "replied_at" as in POST.
        const auto updated = b->documents().update(kReviewDocs, textOf(review, "_id"), {{"reply", str(reply)}});
        return envelope(presentReview(request, *updated), QStringLiteral("Reply updated"));
    });

    router.add(QStringLiteral("DELETE"), QStringLiteral("store/reviews/:id/reply"), access, [b](const Request &request) {
        const Json review = storeReview(*b, request);
        if (!isAnswered(review))
            throw HttpError(404, QStringLiteral("This review has no reply"), QStringLiteral("not_found"));
        // Clearing the text makes isAnswered false again, so a new POST is accepted afterwards and
        // sets a new "replied_at".
        b->documents().update(kReviewDocs, textOf(review, "_id"), {{"reply", nullptr}, {"replied_at", nullptr}});
        return envelope(Json(nullptr), QStringLiteral("Reply deleted"));
    });
}

} // namespace standin
