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
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    QString stranger = signIn(http, standin.appToken(), demo::shop(), demo::storeBattambangId()).accessToken;
    QString draft = draftOf("c43-device");
    QString draftPath = QStringLiteral("products/") + draft;

    QString draftOf(const char *device) {
        const auto answer = http.send("POST", QStringLiteral("products/draft"), Json{{"device_id", device}}, owner);
        EXPECT_TRUE(answer.status == 200 || answer.status == 201) << answer.body.toStdString();
        return text(answer.data(), "_id");
    }
    Json stored(const QString &id) { return *standin.server().backend().documents().get(QStringLiteral("pos_products"), id); }
    HttpAnswer patchVariants(const Json &variants) {
        return http.send("PATCH", draftPath, Json{{"variants", variants}}, owner);
    }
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
        const auto armed = http.send("POST", QStringLiteral("test/uploads/fail"), c.armed, {});
        ASSERT_EQ(armed.status, 200) << c.name << ": " << armed.body.toStdString();
        const auto send = [&](int step, const QString &token) {
            return step < 0 ? completeUpload(base, uploadId, token) : sendChunk(base, uploadId, step, bytes.mid(step * 4, 4), token);
        };
        const size_t imagesBefore = stored(draft).at("images").size();
        for (int step : {0, 1, 2, -1}) {
            if (step == c.failing) {
                EXPECT_EQ(send(step, stranger).status, 404) << c.name;
                const auto failed = send(step, owner);
                EXPECT_EQ(failed.status, 500) << c.name;
                EXPECT_EQ(failed.json, (Json{{"success", false}, {"message", "Injected upload failure"}})) << c.name;
                EXPECT_EQ(stored(draft).at("images").size(), imagesBefore) << c.name;
            }
            // The failed chunk was not stored (a stored one would put the retry out of order).
            const auto answer = send(step, owner);
            ASSERT_EQ(answer.status, 200) << c.name << " step " << step << ": " << answer.body.toStdString();
            if (step >= 0) continue;
            const Json file = answer.data().at("file");
            EXPECT_EQ(standin::uploads::read(standin.server().backend(), text(file, "name")), bytes) << c.name;
        }
        EXPECT_EQ(stored(draft).at("images").size(), imagesBefore + 1) << c.name;
    }
}

TEST_F(ProductCreateRoutes, UploadSwitchTakesOnlyAChunkIndexOrTheCompletionAndOnlyWithTestRoutes) {
    for (const Json &body : {Json{{"step", "init"}}, Json{{"step", "chunk"}}, Json{{"step", "chunk"}, {"chunk_index", -1}},
                             Json{{"step", "chunk"}, {"chunk_index", 1.5}}, Json{{"step", "chunk"}, {"chunk_index", "2"}},
                             Json::object()})
        EXPECT_EQ(http.send("POST", QStringLiteral("test/uploads/fail"), body, {}).status, 422) << body.dump();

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
    QList<Json> frames;
    for (const auto &line : stream.body.split('\n'))
        if (line.startsWith("data: ")) frames << Json::parse(line.mid(6).toStdString());
    EXPECT_EQ(frames, QList<Json>{failed});
    const auto polled = http.send("GET", QStringLiteral("products/analyze/jobs/%1").arg(job), std::nullopt, owner);
    EXPECT_EQ(polled.data(), failed);
}

} // namespace
