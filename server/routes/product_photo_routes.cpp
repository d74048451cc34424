/*
 * Answers photo searches by comparing SHA-256 digests of pictures, and photo analysis with a fixed
 * result shaped by a stored mode. Posting a photo to be analysed creates a job that keeps the mode
 * of that moment, the photo's digest and the category of a matching product. The reply, the
 * polling route and the event stream are then all worked out from that job document, with no work
 * going on in between. The test route sets the mode, so it has to be called before the job is
 * created to have an effect on it.
 */
#include "routes/product_photo_routes.h"

#include "backend.h"
#include "routes/multipart_body.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "seed/product_seed.h"
#include "store/upload_store.h"

#include <QCryptographicHash>

#include <algorithm>

namespace standin {

namespace product_photo_detail {

using namespace product_records;

const QString kJobs = QStringLiteral("analysis_jobs");
const QString kSwitches = QStringLiteral("test_switches");
const QString kAnalysisModeId = QStringLiteral("analysis_mode");

// Gives the 32 raw bytes, which is the form compared throughout; only the job's image_hash is
// turned into hex.
QByteArray digestOf(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// The digests of a product's own pictures: its seeded one and every upload it holds.
QList<QByteArray> pictureDigests(Backend &backend, const Json &product) {
    QList<QByteArray> digests{digestOf(seed::seededProductImage(textOf(product, "_id")))};
    for (const auto &image : product.value("images", Json::array())) {
        const QString url = textOf(image, "url");
        // The prefix is 12 characters long, so mid(12) leaves what follows it: "media/files/a.png"
        // is read as "a.png". Images with other URLs are skipped, as are uploads that cannot be
        // read.
        if (!url.startsWith(QLatin1String("media/files/"))) continue;
        if (auto bytes = uploads::read(backend, url.mid(12))) digests << digestOf(*bytes);
    }
    return digests;
}

// Finds the first product of the store holding exactly these bytes. The same picture saved again
// in another size or format has another digest and is not found.
std::optional<Json> productWithPicture(Backend &backend, const QString &store, const QByteArray &picture) {
    const QByteArray digest = digestOf(picture);
    for (auto &product : backend.documents().findBy(kCatalogue, QStringLiteral("store_id"), str(store)))
        if (pictureDigests(backend, product).contains(digest)) return product;
    return std::nullopt;
}

// Until a mode has been set there is no record, and jobs run as "normal".
QString analysisMode(Backend &backend) {
    const auto record = backend.documents().get(kSwitches, kAnalysisModeId);
    return record ? textOf(*record, "mode") : QStringLiteral("normal");
}

// The texts and scores are constants; only the analysis id, the category and the image hash come
// from the job, so equal jobs differ in nothing else.
Json analysisResult(const Json &job) {
    return {{"analysis_id", str(QStringLiteral("an-") + textOf(job, "_id"))},
            {"confidence", 87},
            {"auto_fill",
             {{"name", "កាហ្វេទឹកកក Iced Coffee"},
              {"brand_id", nullptr},
              {"primary_category_id", job.value("category_id", Json())},
              {"description", "ភេសជ្ជៈត្រជាក់ A chilled coffee drink"},
              {"specifications", {{"volume", "330 ml"}}},
              {"tags", Json::array({"coffee", "iced"})},
              {"key_features", Json::array({"Ready to drink"})}}},
            {"seo_suggestions",
             {{"meta_title", {{"value", "កាហ្វេទឹកកក Iced Coffee"}, {"confidence", 90}}},
              {"keywords", "coffee, iced, ,drink"}}},
            {"extracted",
             {{"colors", Json::array({{{"hex", "#6f4e37"}, {"percentage", 62.5}, {"name", "Coffee"}}})},
              {"ocr_text", nullptr},
              {"image_hash", job.value("image_hash", Json(""))}}},
            {"processing_time_ms", 1200}};
}

// The polled flag matters for "never_end" and "hold" alone: a poll of such a job stays at "vision"
// with 50, while the direct reply to the post is already "completed". A "failed" job reports its
// error either way, and "stop_early" polls as completed.
Json jobState(const Json &job, bool polled) {
    const QString mode = textOf(job, "mode");
    if (mode == QLatin1String("failed"))
        return {{"job_id", job.at("_id")}, {"stage", "failed"}, {"progress", 100}, {"error", "Vision service unavailable"}};
    if (polled && (mode == QLatin1String("never_end") || mode == QLatin1String("hold")))
        return {{"job_id", job.at("_id")}, {"stage", "vision"}, {"progress", 50}, {"message", "Still looking"}};
    return {{"job_id", job.at("_id")}, {"stage", "completed"}, {"progress", 100}, {"result", analysisResult(job)}};
}

// dump() without an indent writes one line and escapes line breaks inside strings, so a single
// data line holds the whole state; the blank line ends the event.
QByteArray frame(const Json &state) { return "event: progress\ndata: " + QByteArray::fromStdString(state.dump()) + "\n\n"; }

// The stages as server-sent events: a comment, "preflight", "vision" over two data lines, then
// the result, whose frame arrives in two writes cut inside a Khmer character.
std::shared_ptr<ReplyStream> jobStream(const Json &job) {
    auto stream = std::make_shared<ReplyStream>();
    const QString mode = textOf(job, "mode");
    constexpr int kGapMs = 15;
    stream->parts.append({0, ": stream open\n\n"});
    if (mode == QLatin1String("failed")) {
        stream->parts.append({kGapMs, frame(jobState(job, false))});
        return stream;
    }
    stream->parts.append({kGapMs, frame({{"stage", "preflight"}, {"progress", 10}, {"message", "Checking the photo"}})});
    // A held stream sends "preflight" and is then kept open without further parts.
    if (mode == QLatin1String("hold")) {
        stream->keepOpen = true;
        return stream;
    }
    // "stop_early" and "never_end" get nothing after "preflight", so a client has to learn the
    // outcome by polling: the first finds a completed job, the second one still at "vision".
    if (mode != QLatin1String("normal")) return stream;
    // A reader joins the two data lines with a line break, giving {"stage": "vision", "progress":
    // 40} as valid JSON. The line ends mix CRLF and LF, both of which the event stream format
    // allows.
    stream->parts.append({kGapMs, "id: 2\r\nevent: progress\r\ndata: {\"stage\": \"vision\",\r\ndata: \"progress\": 40}\r\n\n"});
    const QByteArray last = frame(jobState(job, false));
    // The two bytes open a three-byte Khmer letter in UTF-8. Cutting one byte further, at 101 if
    // it starts at 100, leaves its first byte in one write and the other two in the next, so a
    // client decoding each write alone garbles it.
    const qsizetype khmer = last.indexOf("\xe1\x9e");
    const qsizetype cut = khmer >= 0 ? khmer + 1 : last.size() / 2;
    stream->parts.append({kGapMs, last.left(cut)});
    stream->parts.append({kGapMs, last.mid(cut)});
    return stream;
}

Json ownJob(Backend &backend, const Request &request) {
    const QString id = request.params.value(QStringLiteral("job"));
    auto job = backend.documents().get(kJobs, id);
    // A job of another store gets the same 404 as an unknown id, so the reply does not tell that
    // it exists.
    if (!job || textOf(*job, "store_id") != storeOfSession(request))
        throw HttpError(404, QStringLiteral("No analysis job %1").arg(id), QStringLiteral("not_found"));
    return *job;
}

} // namespace product_photo_detail

void addProductPhotoRoutes(Router &router, Backend &backend) {
    using namespace product_photo_detail;
    auto *b = &backend;
    const Access products = Access::crud(QStringLiteral("product"));
    // Searching and analysing a photo post it, but only read the catalogue.
    Access readingPosts = products;
    readingPosts.create = products.read;

    router.add(QStringLiteral("POST"), QStringLiteral("products/search-by-image"), readingPosts, [b](const Request &request) {
        const auto parts = multipartParts(request);
        const FormPart image = requirePart(parts, "image");
        const auto categoryPart = formPart(parts, QStringLiteral("category_id"));
        // One category id, or several joined with ",".
        const QStringList categories =
            categoryPart ? QString::fromUtf8(categoryPart->bytes).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
        // A missing part takes the fallback, but one that is sent must hold a whole number from 1
        // up; "0", "abc" and an empty part are refused. The division by pageSize below relies on
        // this.
        const auto wholePart = [&parts](const char *name, int fallback) {
            const auto part = formPart(parts, QLatin1String(name));
            bool ok = false;
            const int value = part ? QString::fromUtf8(part->bytes).trimmed().toInt(&ok) : fallback;
            if (part && (!ok || value < 1))
                throw invalidField(QStringLiteral("%1 must be a positive whole number").arg(QLatin1String(name)));
            return value;
        };
        const int page = wholePart("page", 1);
        // A larger page_size is cut down to the maximum without an error.
        const int pageSize = std::min(wholePart("page_size", kMaxProductsPerPage), kMaxProductsPerPage);
        Json hits = Json::array();
        const QByteArray digest = digestOf(image.bytes);
        int matched = 0;
        for (auto &product : b->documents().findBy(kCatalogue, QStringLiteral("store_id"), str(storeOfSession(request)))) {
            if (!categories.isEmpty() && !inCategories(product, categories)) continue;
            if (!pictureDigests(*b, product).contains(digest)) continue;
            // Counts each match, on the page or not. With a page size of 2, matches 0 and 1 divide
            // to 0 and 2 and 3 to 1, so page 2 keeps the latter pair. The score is fixed at 1.0
            // because equal digests mean the same picture.
            if (matched++ / pageSize == page - 1) hits.push_back({{"product", presented(product, request)}, {"score", 1.0}});
        }
        return envelope(hits);
    });

    router.add(QStringLiteral("POST"), QStringLiteral("products/analyze"), readingPosts, [b](const Request &request) {
        const auto parts = multipartParts(request);
        const FormPart image = requirePart(parts, "image");
        const QString store = storeOfSession(request);
        const auto match = productWithPicture(*b, store, image.bytes);
        // The mode is copied into the job, so switching it later leaves this job's polls and
        // stream unchanged. Without a matching product the category is null.
        const Json job = b->documents().create(kJobs, {{"store_id", str(store)},
                                                       {"mode", str(analysisMode(*b))},
                                                       {"image_hash", digestOf(image.bytes).toHex().toStdString()},
                                                       {"category_id", match ? match->value("primary_category_id", Json())
                                                                             : Json(nullptr)}});
        // Only async=true, spelled just so, gets 202 with a job to follow; otherwise the final
        // state comes back at once, a failed one included.
        if (request.queryValue(QStringLiteral("async")) != QLatin1String("true")) return envelope(jobState(job, false));
        return envelope({{"job_id", job.at("_id")}, {"stage", "queued"}}, QStringLiteral("Analysis started"), 202);
    });

    router.add(QStringLiteral("GET"), QStringLiteral("products/analyze/jobs/:job"), products,
               [b](const Request &request) { return envelope(jobState(ownJob(*b, request), true)); });

    router.add(QStringLiteral("GET"), QStringLiteral("products/analyze/jobs/:job/stream"), products, [b](const Request &request) {
        Reply reply = Reply::raw(200, {}, "text/event-stream; charset=utf-8");
        // The parts are built anew from the job on each request, so a client that reconnects gets
        // the stream from its start.
        reply.stream = jobStream(ownJob(*b, request));
        return reply;
    });
}

void addProductPhotoTestRoutes(Router &router, Backend &backend) {
    using namespace product_photo_detail;
    auto *b = &backend;
    router.add(QStringLiteral("POST"), QStringLiteral("test/analysis/mode"), Access::of(Caller::none), [b](const Request &request) {
        const QString mode = requireText(request.jsonBody(), "mode");
        if (!QStringList{"normal", "stop_early", "never_end", "hold", "failed"}.contains(mode))
            throw invalidField(QStringLiteral("mode must be normal, stop_early, never_end, hold or failed"));
        // One record under a fixed id serves all stores. The update finds nothing the first time,
        // and then the record is inserted; later calls overwrite it.
        if (!b->documents().update(kSwitches, kAnalysisModeId, {{"mode", str(mode)}}))
            b->documents().insertWithId(kSwitches, {{"_id", str(kAnalysisModeId)}, {"mode", str(mode)}});
        return envelope({{"mode", str(mode)}});
    });
}

} // namespace standin
