/*
 * Drives the product creation calls over HTTP against a server running inside the test process,
 * then compares both the answers and the documents the backend holds. The fixture signs in two
 * callers and opens one device draft; the tests patch that draft's variants, upload pictures to it
 * in init, chunk and complete steps, and turn it into a product with a POST to the same path.
 * Tests of refused writes take a copy of the stored draft first and expect an equal one
 * afterwards. Switches under test/ make an upload step or the picture analysis fail on demand.
 */
#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "store/upload_store.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QHttpMultiPart>

#include <gtest/gtest.h>

#include <iterator>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

// The creation wizard's calls on PP01's device draft, as the owner of PP01 makes them; the
// manager of BB01 stands for a caller of another store.
struct ProductCreateRoutes : ::testing::Test {
    // The order of declaration matters, as members are initialised from top to bottom: the client
    // needs the server's address, the sign-ins need the client, and the draft needs the owner's
    // token. googletest builds a fresh fixture for each test, so each has a StandinServer of its
    // own.
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    QString stranger = signIn(http, standin.appToken(), demo::shop(), demo::storeBattambangId()).accessToken;
    QString draft = draftOf("c43-device");
    QString draftPath = QStringLiteral("products/") + draft;

    // Both 200 and 201 count as success. EXPECT is used because the ASSERT macros return without a
    // value, which a helper that returns an id cannot do; after a failure the caller goes on with
    // whatever id came back.
    QString draftOf(const char *device) {
        const auto answer = http.send("POST", QStringLiteral("products/draft"), Json{{"device_id", device}}, owner);
        EXPECT_TRUE(answer.status == 200 || answer.status == 201) << answer.body.toStdString();
        return text(answer.data(), "_id");
    }
    // Reads the document straight from the backend rather than through a route, so a test sees
    // what was really saved. The id must exist in pos_products, because the result of get is
    // dereferenced without a check.
    Json stored(const QString &id) { return *standin.server().backend().documents().get(QStringLiteral("pos_products"), id); }
    HttpAnswer patchVariants(const Json &variants) {
        return http.send("PATCH", draftPath, Json{{"variants", variants}}, owner);
    }
    // `key` lets the same helper collect the variant ids of stock rows. The ids keep the order of
    // the rows, which makes order part of the comparisons built on it.
    static QStringList idsOf(const Json &rows, const char *key = "_id") {
        QStringList ids;
        for (const auto &row : rows) ids << text(row, key);
        return ids;
    }
    static std::string joined(const QStringList &ids) { return ids.join(QLatin1Char(',')).toStdString(); }

    // `base` is "products/<id>" or "products/<id>/variants/<variant>".
    QString beginUpload(const QString &base, qint64 size, int chunks) {
        const auto answer = http.send("POST", base + QStringLiteral("/uploads/init"),
                                      Json{{"filename", "photo.jpg"}, {"contentType", "image/jpeg"}, {"totalSize", size},
                                           {"totalChunks", chunks}, {"purpose", "gallery"}},
                                      owner);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return text(answer.data(), "uploadId");
    }
    // Sends one chunk as a form with the upload id, the index as decimal text and the bytes as a
    // file part. The answer is returned unchecked and the token is a parameter, so a test can
    // expect a refusal or send as another caller.
    HttpAnswer sendChunk(const QString &base, const QString &uploadId, int index, const QByteArray &bytes,
                         const QString &token) {
        auto *parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        const auto field = [parts](const QString &name, const QByteArray &value) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
            part.setBody(value);
            parts->append(part);
        };
        field(QStringLiteral("uploadId"), uploadId.toUtf8());
        field(QStringLiteral("chunkIndex"), QByteArray::number(index));
        QHttpPart chunk;
        chunk.setHeader(QNetworkRequest::ContentDispositionHeader,
                        QStringLiteral("form-data; name=\"chunk\"; filename=\"chunk_%1\"").arg(index));
        chunk.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        chunk.setBody(bytes);
        parts->append(chunk);
        return http.sendForm("POST", base + QStringLiteral("/uploads/chunk"), token, parts);
    }
    HttpAnswer completeUpload(const QString &base, const QString &uploadId, const QString &token) {
        return http.send("POST", base + QStringLiteral("/uploads/complete"),
                         Json{{"uploadId", uploadId.toStdString()}, {"purpose", "gallery"}}, token);
    }
    // A whole one-chunk photo upload; gives the stored file's id.
    QString uploadPhoto(const QString &base, const QByteArray &bytes) {
        // One chunk holds everything, so its only index is 0 and the declared size equals its
        // length. The chunk has to be accepted before the completion is asked for, and the file's
        // id comes with the completion's answer.
        const QString uploadId = beginUpload(base, bytes.size(), 1);
        EXPECT_EQ(sendChunk(base, uploadId, 0, bytes, owner).status, 200);
        const auto done = completeUpload(base, uploadId, owner);
        EXPECT_EQ(done.status, 200) << done.body.toStdString();
        return text(done.data().at("file"), "_id");
    }
};

TEST_F(ProductCreateRoutes, EachUploadSwitchFailsItsRequestOnceAfterTheOwnershipChecks) {
    ASSERT_EQ(patchVariants(Json::array({{{"price", 2}}})).status, 200);
    const QString variantBase = draftPath + QStringLiteral("/variants/") + text(stored(draft).at("variants").at(0), "_id");
    struct Case {
        const char *name;
        bool variant;
        Json armed;
        int failing;  // chunk index, -1 for the completion
    };
    const Case cases[] = {
        {"product chunk", false, {{"step", "chunk"}, {"chunk_index", 1}}, 1},
        {"product completion", false, {{"step", "complete"}}, -1},
        {"variant chunk", true, {{"step", "chunk"}, {"chunk_index", 0}}, 0},
        {"variant completion", true, {{"step", "complete"}}, -1},
    };
    const QByteArray bytes = "0123456789";
    for (const auto &c : cases) {
        const QString base = c.variant ? variantBase : draftPath;
        const QString uploadId = beginUpload(base, bytes.size(), 3);
        // The switch is armed after the upload has begun, with an empty token, and names a step
        // but no upload or product.
        const auto armed = http.send("POST", QStringLiteral("test/uploads/fail"), c.armed, {});
        ASSERT_EQ(armed.status, 200) << c.name << ": " << armed.body.toStdString();
        // Step -1 stands for the completion. The other steps send four bytes from step * 4, so the
        // ten bytes go out as 0123, 4567 and 89; mid() shortens the last piece by itself.
        const auto send = [&](int step, const QString &token) {
            return step < 0 ? completeUpload(base, uploadId, token) : sendChunk(base, uploadId, step, bytes.mid(step * 4, 4), token);
        };
        // Taken afresh for each case, because each finished upload adds a picture to the product,
        // those sent to the variant's address included.
        const size_t imagesBefore = stored(draft).at("images").size();
        for (int step : {0, 1, 2, -1}) {
            if (step == c.failing) {
                // The stranger goes first on purpose: a 404 must not use up the switch, and the
                // owner's 500 right after it proves that it is still armed. For a failing chunk 1
                // the answers are 404 to the stranger, 500 to the owner, then 200 to the owner's
                // retry.
                EXPECT_EQ(send(step, stranger).status, 404) << c.name;
                const auto failed = send(step, owner);
                EXPECT_EQ(failed.status, 500) << c.name;
                EXPECT_EQ(failed.json, (Json{{"success", false}, {"message", "Injected upload failure"}})) << c.name;
                EXPECT_EQ(stored(draft).at("images").size(), imagesBefore) << c.name;
            }
            // The failed chunk was not stored (a stored one would put the retry out of order).
            const auto answer = send(step, owner);
            ASSERT_EQ(answer.status, 200) << c.name << " step " << step << ": " << answer.body.toStdString();
            // Only the completion returns a file, so the chunks stop here. Reading the file back
            // shows that the retried chunk was joined once and in its place.
            if (step >= 0) continue;
            const Json file = answer.data().at("file");
            EXPECT_EQ(standin::uploads::read(standin.server().backend(), text(file, "name")), bytes) << c.name;
        }
        EXPECT_EQ(stored(draft).at("images").size(), imagesBefore + 1) << c.name;
    }
}

TEST_F(ProductCreateRoutes, UploadSwitchTakesOnlyAChunkIndexOrTheCompletionAndOnlyWithTestRoutes) {
    // A chunk step needs a whole, non-negative chunk_index given as a number: a missing one, -1,
    // 1.5 and the text "2" are refused, as are the step init and an empty object.
    for (const Json &body : {Json{{"step", "init"}}, Json{{"step", "chunk"}}, Json{{"step", "chunk"}, {"chunk_index", -1}},
                             Json{{"step", "chunk"}, {"chunk_index", 1.5}}, Json{{"step", "chunk"}, {"chunk_index", "2"}},
                             Json::object()})
        EXPECT_EQ(http.send("POST", QStringLiteral("test/uploads/fail"), body, {}).status, 422) << body.dump();

    // A second server without the test routes answers 404 to bodies that are well formed, so the
    // refusal is about the route and not about the content.
    StandinServer::Options plain;
    plain.testRoutes = false;
    StandinServer production(plain);
    StandinHttp other(production.baseUrl());
    EXPECT_EQ(other.send("POST", QStringLiteral("test/uploads/fail"), Json{{"step", "complete"}}, {}).status, 404);
    EXPECT_EQ(other.send("POST", QStringLiteral("test/analysis/mode"), Json{{"mode", "failed"}}, {}).status, 404);
}

TEST_F(ProductCreateRoutes, AFailedAnalysisEndsTheStreamWithOneFailedFrameAndPollingAnswersTheSame) {
    ASSERT_EQ(http.send("POST", QStringLiteral("test/analysis/mode"), Json{{"mode", "failed"}}, {}).status, 200);
    auto *parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart image;
    image.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"image\"; filename=\"p.jpg\""));
    image.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/jpeg"));
    image.setBody(jpegBytes({16, 16}, Qt::red));
    parts->append(image);
    const auto started = http.sendForm("POST", QStringLiteral("products/analyze?async=true"), owner, parts);
    ASSERT_EQ(started.status, 202) << started.body.toStdString();
    const QString job = text(started.data(), "job_id");

    const Json failed = {{"job_id", job.toStdString()}, {"stage", "failed"}, {"progress", 100},
                         {"error", "Vision service unavailable"}};
    const auto stream = http.send("GET", QStringLiteral("products/analyze/jobs/%1/stream").arg(job), std::nullopt, owner);
    ASSERT_EQ(stream.status, 200);
    // An event stream separates its frames with blank lines; only lines starting with "data: " are
    // kept, and mid(6) drops that six-character prefix before parsing. Comparing the whole list
    // also fails on an extra progress frame.
    QList<Json> frames;
    for (const auto &line : stream.body.split('\n'))
        if (line.startsWith("data: ")) frames << Json::parse(line.mid(6).toStdString());
    EXPECT_EQ(frames, QList<Json>{failed});
    const auto polled = http.send("GET", QStringLiteral("products/analyze/jobs/%1").arg(job), std::nullopt, owner);
    EXPECT_EQ(polled.data(), failed);
}

TEST_F(ProductCreateRoutes, APatchKeepsTheVariantsItNamesWithTheirPhotoAndListsThemAsSent) {
    const auto first = patchVariants(Json::array({{{"sku", "TEE-S"}, {"price", 1}, {"stock", 2}, {"attributes", {{"Size", "S"}}}},
                                                  {{"sku", "TEE-M"}, {"price", 2}, {"attributes", {{"Size", "M"}}}}}));
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const QStringList ids = idsOf(first.data().at("variants"));
    // The photo goes to the first variant only, so the second patch can show that it stays with
    // that id when the row moves from place 0 to place 1.
    const QString photo = uploadPhoto(draftPath + QStringLiteral("/variants/") + ids[0], jpegBytes({8, 8}, Qt::blue));
    const Json small = stored(draft).at("variants").at(0);
    ASSERT_EQ(small.at("image_ids"), Json::array({photo.toStdString()}));

    // The row without an id is sent first and must become a new variant, while the other two are
    // named once by id and once by _id, both accepted spellings.
    const auto second = patchVariants(Json::array({{{"price", 3}, {"attributes", {{"Size", "L"}}}},
                                                   {{"id", ids[0].toStdString()}, {"price", 5}, {"stock", 4}},
                                                   {{"_id", ids[1].toStdString()}, {"sku", "TEE-M2"}}}));
    ASSERT_EQ(second.status, 200) << second.body.toStdString();
    const Json variants = second.data().at("variants");
    ASSERT_EQ(variants.size(), 3u);
    EXPECT_FALSE(ids.contains(text(variants[0], "_id")));
    EXPECT_EQ(joined(idsOf(variants).mid(1)), joined(ids));
    EXPECT_EQ(variants[0].at("attributes"), (Json{{"Size", "L"}}));
    // The named variant keeps its photo and what was not sent; the sent values are laid over.
    EXPECT_EQ(variants[1].at("image_ids"), small.at("image_ids"));
    // The answer may put something before the stored picture address, so only its end is compared.
    EXPECT_TRUE(text(variants[1], "image").endsWith(text(small, "image")));
    EXPECT_EQ(variants[1].at("sku"), "TEE-S");
    EXPECT_EQ(variants[1].at("attributes"), (Json{{"Size", "S"}}));
    EXPECT_EQ(variants[1].at("price"), 5.0);
    EXPECT_EQ(variants[1].at("stock_quantity"), 4.0);
    EXPECT_EQ(variants[2].at("sku"), "TEE-M2");
    EXPECT_EQ(variants[2].at("price"), 2.0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(variants[i].at("sort_order"), i);
    // One stock row per variant, following the kept ids.
    const Json stock = stored(draft).at("inventories");
    EXPECT_EQ(joined(idsOf(stock, "variant_id")), joined(idsOf(variants)));
    EXPECT_EQ(stock.at(1).at("quantity"), 4.0);
}

TEST_F(ProductCreateRoutes, AVariantIdTheProductDoesNotHoldIsRefused) {
    const auto made = patchVariants(Json::array({{{"price", 1}}}));
    ASSERT_EQ(made.status, 200);
    const std::string own = text(made.data().at("variants").at(0), "_id").toStdString();
    // Gives another product that the same owner may edit a variant, so that `foreign` is a real id
    // and is refused because it belongs to a different product.
    const QString otherProduct = seed::posSeedId(1, seed::kPosProductKind, 1);
    ASSERT_EQ(http.send("PATCH", QStringLiteral("products/") + otherProduct, Json{{"variants", Json::array({{{"price", 1}}})}}, owner).status, 200);
    const std::string foreign = text(stored(otherProduct).at("variants").at(0), "_id").toStdString();
    const Json before = stored(draft);
    // Covers an id of another product under both spellings, a made-up id, a number and an empty
    // text. The empty one matters: it is refused rather than read as a row without an id.
    for (const Json &row : {Json{{"id", foreign}, {"price", 1}}, Json{{"id", "0123456789abcdef01234567"}},
                            Json{{"_id", foreign}}, Json{{"id", 7}}, Json{{"id", ""}}}) {
        EXPECT_EQ(patchVariants(Json::array({row})).status, 422) << row.dump();
        EXPECT_EQ(http.send("POST", draftPath, Json{{"name", "Tee"}, {"variants", Json::array({row})}}, owner).status, 422)
            << row.dump();
    }
    // Each of these rows alone names a variant the draft holds; together they name it twice, once
    // by id and once by _id.
    EXPECT_EQ(patchVariants(Json::array({{{"id", own}}, {{"_id", own}}})).status, 422) << "named twice";
    EXPECT_EQ(stored(draft), before);
}

TEST_F(ProductCreateRoutes, TheCreateMatchesRowsWithoutIdToTheDraftsVariantsByAttributes) {
    const auto made = patchVariants(Json::array({{{"price", 1}, {"attributes", {{"Size", "S"}, {"Color", "Red"}}}},
                                                 {{"price", 2}, {"attributes", {{"Size", "M"}}}}}));
    ASSERT_EQ(made.status, 200);
    const QStringList ids = idsOf(made.data().at("variants"));
    const QString photo = uploadPhoto(draftPath + QStringLiteral("/variants/") + ids[0], jpegBytes({8, 8}, Qt::green));
    const std::string warehouse = seed::posSeedId(1, seed::kPosWarehouseKind, 1).toStdString();

    struct Row {
        const char *why;
        Json attributes;
        int keeps;  // index into ids, -1 for a new variant
    };
    // The rows meet a draft holding {Size: S, Color: Red} at index 0 and {Size: M} at index 1.
    // Keys match by exact case and the whole set must agree, so {size: M} and {Size: S} become new
    // variants, while spaces around keys and values and the order of keys make no difference.
    const Row rows[] = {
        {"a key differing in case", {{"size", "M"}}, -1},
        {"same keys and values", {{"Size", "M"}}, 1},
        {"fewer keys", {{"Size", "S"}}, -1},
        {"same after trimming, another order", {{" Color ", "Red "}, {"Size", "S"}}, 0},
        {"no attributes", Json::object(), -1},
    };
    Json sent = Json::array();
    for (const auto &row : rows) sent.push_back({{"price", 9}, {"stock", 3}, {"attributes", row.attributes}});
    const auto created = http.send("POST", draftPath,
                                   Json{{"name", "Tee"}, {"status", "active"}, {"variants", sent},
                                        {"initial_stock", Json::array({{{"warehouse_id", warehouse}, {"quantity", 5}}})}},
                                   owner);
    ASSERT_EQ(created.status, 201) << created.body.toStdString();
    const Json variants = created.data().at("variants");
    ASSERT_EQ(variants.size(), std::size(rows));
    QStringList seen;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const QString id = text(variants[i], "_id");
        if (rows[i].keeps >= 0) EXPECT_EQ(id.toStdString(), ids[rows[i].keeps].toStdString()) << rows[i].why;
        else EXPECT_FALSE(ids.contains(id)) << rows[i].why;
        // Trimming serves the comparison only: the attributes come back as they were sent, " Color
        // " and "Red " with their spaces.
        EXPECT_EQ(variants[i].at("attributes"), rows[i].attributes) << rows[i].why;
        EXPECT_EQ(variants[i].at("price"), 9.0) << rows[i].why;
        seen << id;
    }
    // Row 3 took over the first variant's id and with it the photo uploaded before the create; row
    // 4 is new and has none.
    EXPECT_EQ(variants[3].at("image_ids"), Json::array({photo.toStdString()}));
    EXPECT_FALSE(variants[4].contains("image_ids"));
    // The variants' stock rows follow their ids, and the initial stock comes on top of them.
    EXPECT_EQ(joined(idsOf(created.data().at("inventories"), "variant_id")), joined(seen + QStringList{QString()}));
}

// A draft's update and the product made from it name only pictures uploaded to that draft, by
// stored id or address: any other is refused by name and nothing is stored.
TEST_F(ProductCreateRoutes, ADraftAndItsProductNameOnlyPicturesUploadedToTheDraft) {
    const std::string photo = uploadPhoto(draftPath, jpegBytes({8, 8}, Qt::red)).toStdString();
    const Json held = stored(draft);
    ASSERT_EQ(held.at("images").size(), 1u);
    for (const char *method : {"PATCH", "POST"}) {
        // The list mixes an uploaded picture with a foreign one, which shows that one bad entry
        // refuses the whole request, the new name included.
        const auto refused = http.send(method, draftPath,
                                       Json{{"name", "Lamp"}, {"images", {photo, "https://cdn.test/lamp.jpg"}}}, owner);
        EXPECT_EQ(refused.status, 422) << method << ": " << refused.body.toStdString();
        EXPECT_EQ(refused.message(), QStringLiteral("images names https://cdn.test/lamp.jpg, which was not uploaded to this draft"))
            << method;
        EXPECT_EQ(stored(draft), held) << method;
    }
    const auto created = http.send("POST", draftPath, Json{{"name", "Lamp"}, {"images", {photo}}}, owner);
    ASSERT_EQ(created.status, 201) << created.body.toStdString();
    ASSERT_EQ(created.data().at("images").size(), 1u);
    EXPECT_EQ(created.data().at("images").at(0).at("image_id"), photo);
}

TEST_F(ProductCreateRoutes, TwoVariantsWithTheSameAttributesAre409AndNothingIsStored) {
    const auto made = patchVariants(Json::array({{{"price", 1}, {"attributes", {{"Size", "S"}, {"Color", "Red"}}}},
                                                 {{"price", 2}, {"attributes", {{"Size", "M"}}}}}));
    ASSERT_EQ(made.status, 200);
    const std::string small = text(made.data().at("variants").at(0), "_id").toStdString();
    const Json before = stored(draft);
    // The first case clashes within the request alone. In the last, the row with only an id is
    // judged by the attributes its variant already has, Size S and Color Red, which the new row
    // repeats in another order.
    const struct {
        const char *why;
        Json rows;
    } cases[] = {
        {"two new rows alike", Json::array({{{"attributes", {{"Size", "L"}}}}, {{"attributes", {{"Size", "L"}}}}})},
        {"alike after trimming, in another order",
         Json::array({{{"attributes", {{"Size", "S"}, {"Color", "Red"}}}}, {{"attributes", {{" Color ", "Red "}, {"Size", "S"}}}}})},
        {"a new row like a kept variant", Json::array({{{"id", small}}, {{"attributes", {{"Color", "Red"}, {"Size", "S"}}}}})},
    };
    for (const auto &c : cases) {
        const auto patched = patchVariants(c.rows);
        EXPECT_EQ(patched.status, 409) << c.why << ": " << patched.body.toStdString();
        EXPECT_EQ(patched.message(), QStringLiteral("variants: two variants have the same attributes")) << c.why;
        EXPECT_EQ(http.send("POST", draftPath, Json{{"name", "Tee"}, {"variants", c.rows}}, owner).status, 409) << c.why;
    }
    EXPECT_EQ(stored(draft), before);
}

// Stock a product write adds is kept in a warehouse of the store: a variant's row goes to the
// store's default warehouse, named as it is there; a row naming no warehouse, or one of another
// store, is refused in words and nothing is stored.
TEST_F(ProductCreateRoutes, NewStockIsKeptInAWarehouseOfTheStore) {
    auto &documents = standin.server().backend().documents();
    // The seeded warehouse of the owner's store is the one both ways of adding a variant are
    // expected to fall back on, as neither request names a warehouse.
    const Json home = *documents.get(QStringLiteral("warehouses"), seed::posSeedId(1, seed::kPosWarehouseKind, 1));
    const auto made = patchVariants(Json::array({{{"price", 1}, {"stock", 4}, {"attributes", {{"Size", "S"}}}}}));
    ASSERT_EQ(made.status, 200) << made.body.toStdString();
    const auto added = http.send("POST", draftPath + QStringLiteral("/variants"),
                                 Json{{"price", 2}, {"stock", 1}, {"attributes", {{"Size", "M"}}}}, owner);
    ASSERT_EQ(added.status, 201) << added.body.toStdString();
    const Json rows = stored(draft).at("inventories");
    ASSERT_EQ(rows.size(), 2u);
    for (const auto &row : rows) {
        EXPECT_EQ(row.at("warehouse_id"), home.at("_id")) << row.dump();
        EXPECT_EQ(row.at("warehouse").at("name"), home.at("name")) << row.dump();
    }

    const Json before = stored(draft);
    const std::string foreign = seed::posSeedId(3, seed::kPosWarehouseKind, 1).toStdString();
    // Both refusals answer 422, so the message is what tells an unnamed warehouse from one of
    // another store.
    const struct {
        Json row;
        QString message;
    } refused[] = {
        {{{"warehouse_id", ""}, {"quantity", 3}}, QStringLiteral("Stock needs the warehouse it is kept in")},
        {{{"warehouse_id", foreign}, {"quantity", 3}},
         QStringLiteral("warehouse_id %1 is not a warehouse of this store").arg(QString::fromStdString(foreign))},
    };
    for (const auto &c : refused)
        for (const char *method : {"PATCH", "POST"}) {
            const auto answer = http.send(method, draftPath, Json{{"name", "Tee"}, {"initial_stock", Json::array({c.row})}}, owner);
            EXPECT_EQ(answer.status, 422) << method << " " << c.row.dump();
            EXPECT_EQ(answer.message().toStdString(), c.message.toStdString()) << method;
        }
    EXPECT_EQ(stored(draft), before);

    // A store without any warehouse has nowhere to keep new stock.
    for (const auto &warehouse : documents.findBy(QStringLiteral("warehouses"), QStringLiteral("store_id"),
                                                  Json(demo::storePhnomPenhId().toStdString())))
        documents.remove(QStringLiteral("warehouses"), text(warehouse, "_id"));
    const QString nowhere = QStringLiteral("This store has no warehouse to keep stock in; add a warehouse first");
    const auto patched = patchVariants(Json::array({{{"price", 1}, {"stock", 4}, {"attributes", {{"Size", "L"}}}}}));
    EXPECT_EQ(patched.status, 422);
    EXPECT_EQ(patched.message().toStdString(), nowhere.toStdString());
    // This variant brings no stock at all and is refused all the same, so a new variant needs a
    // warehouse even before it has anything to keep.
    const auto posted = http.send("POST", draftPath + QStringLiteral("/variants"),
                                  Json{{"price", 2}, {"attributes", {{"Size", "XL"}}}}, owner);
    EXPECT_EQ(posted.status, 422);
    EXPECT_EQ(posted.message().toStdString(), nowhere.toStdString());
    EXPECT_EQ(stored(draft), before);
}

} // namespace
