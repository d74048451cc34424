#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "routes/request.h"
#include "seed/pos_seed.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/recorded_form.h"
#include "support/standin_fixture.h"

#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

// `{"key": [[...[1]...]]}`: `depth` levels in all, the body's own object counted.
QByteArray nestedBody(const char *key, int depth) {
    const int lists = depth - 1;
    return "{\"" + QByteArray(key) + "\":" + QByteArray(lists, '[') + "1" + QByteArray(lists, ']') + "}";
}

QString letters(qsizetype count, QChar letter = u'a') { return QString(count, letter); }

struct BodyLimits : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    const QString product = seed::posSeedId(1, seed::kPosProductKind, 1);
    const QString productPath = QStringLiteral("products/") + product;

    Json storedProduct() { return *standin.server().backend().documents().get(QStringLiteral("pos_products"), product); }
};

TEST_F(BodyLimits, ABodyNestedDeeperThanTheBoundAnswers400AndReachesNoHandler) {
    struct Case {
        const char *method;
        const char *path;  // "@" stands for the seeded product
        const char *key;
    };
    const Case cases[] = {
        {"PUT", "my/telegram/notifications", "follower_notifications"},
        {"POST", "pos/sales", "note"},
        {"PATCH", "@", "specifications"},
    };
    const Json before = storedProduct();
    for (const auto &c : cases) {
        const QString path = QLatin1String(c.path) == QLatin1String("@") ? productPath : QLatin1String(c.path);
        for (const int depth : {standin::kMaxJsonDepth + 1, 5000, 50000}) {
            const auto answer = http.sendRaw(c.method, path, nestedBody(c.key, depth), owner);
            EXPECT_EQ(answer.status, 400) << c.path << " at depth " << depth;
            EXPECT_EQ(answer.message(), "Request body is nested too deeply") << c.path << " at depth " << depth;
        }
        // Brackets inside a text are no nesting.
        const auto quoted = http.sendRaw(c.method, path, "{\"" + QByteArray(c.key) + "\":\"" + QByteArray(5000, '[') + "\"}", owner);
        EXPECT_NE(quoted.message(), "Request body is nested too deeply") << c.path;
    }
    EXPECT_EQ(storedProduct().value("specifications", Json()), before.value("specifications", Json()));

    // At the bound the body is read as usual.
    Json deepest = "leaf";
    for (int i = 0; i < standin::kMaxJsonDepth - 2; ++i) deepest = Json{{"k", deepest}};
    const auto kept = http.send("PATCH", productPath, Json{{"specifications", {{"Size", deepest}}}}, owner);
    EXPECT_EQ(kept.status, 200) << kept.body.toStdString();
    EXPECT_EQ(storedProduct()["specifications"]["Size"], deepest);
}

TEST_F(BodyLimits, ABodyAboveOneMegabyteAnswers413BeforeItIsReadAndTheServerGoesOn) {
    const QString name = text(storedProduct(), "name");
    // Padding is valid JSON: the size alone decides.
    const QByteArray edit = R"({"name":"Edge"})";
    const QByteArray atLimit = edit + QByteArray(standin::kMaxJsonBodyBytes - edit.size(), ' ');
    const QByteArray overLimit = atLimit + ' ';
    const QByteArray huge = R"({"name":")" + QByteArray(50 * 1024 * 1024, 'n') + R"("})";

    standin.clearRequests();
    for (const auto *body : {&overLimit, &huge}) {
        const auto answer = http.sendRaw("PATCH", productPath, *body, owner);
        EXPECT_EQ(answer.status, 413) << body->size();
        EXPECT_EQ(answer.message(), QStringLiteral("The body is larger than %1 bytes").arg(standin::kMaxJsonBodyBytes));
    }
    // Refused while it arrived: the request never reached the routes (nor the request log).
    EXPECT_EQ(standin.requestCount(productPath), 0);
    EXPECT_EQ(text(storedProduct(), "name"), name);

    const auto edited = http.sendRaw("PATCH", productPath, atLimit, owner);
    EXPECT_EQ(edited.status, 200) << edited.body.toStdString();
    EXPECT_EQ(text(storedProduct(), "name"), "Edge");
}

TEST_F(BodyLimits, ABodySentInChunksIsRefusedOnceReadWhenItIsTooLarge) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, standin.port());
    ASSERT_TRUE(testing_support::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    const QByteArray chunk(512 * 1024, ' ');
    QByteArray request = "PATCH /api/v1/" + productPath.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                         owner.toUtf8() + "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    request += "f\r\n{\"name\":\"Edge\"}\r\n";
    for (int i = 0; i < 3; ++i) request += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    request += "0\r\n\r\n";
    socket.write(request);
    QByteArray answer;
    ASSERT_TRUE(testing_support::waitUntil([&] {
        answer += socket.readAll();
        return answer.contains("\r\n\r\n") && answer.endsWith("}");
    }));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 413 ")) << answer.left(200).toStdString();
    EXPECT_NE(text(storedProduct(), "name"), "Edge");
}

TEST_F(BodyLimits, TextsLongerThanAPersonWritesAnswer422AndStoreNothing) {
    struct Case {
        const char *field;
        qsizetype longest;
    };
    const Case cases[] = {
        {"name", standin::kShortTextLength},
        {"description", standin::kLongTextLength},
    };
    for (const auto &c : cases) {
        const auto over = http.send("PATCH", productPath, Json{{c.field, letters(c.longest + 1).toStdString()}}, owner);
        EXPECT_EQ(over.status, 422) << c.field;
        EXPECT_EQ(over.message(), QStringLiteral("%1 is longer than %2 characters").arg(QLatin1String(c.field)).arg(c.longest));
        EXPECT_NE(text(storedProduct(), c.field).size(), c.longest + 1) << c.field;
        // Characters are counted, not bytes: Khmer letters take three bytes each.
        const QString longest = letters(c.longest, QChar(0x1780));
        const auto at = http.send("PATCH", productPath, Json{{c.field, longest.toStdString()}}, owner);
        EXPECT_EQ(at.status, 200) << c.field << ": " << at.body.toStdString();
        EXPECT_EQ(text(storedProduct(), c.field), longest) << c.field;
    }
    // Deeper texts and other routes answer the same, a sale's note among them.
    const auto variant = http.send("PATCH", productPath,
                                   Json{{"specifications", {{"Notes", letters(standin::kLongTextLength + 1).toStdString()}}}}, owner);
    EXPECT_EQ(variant.status, 422);
    EXPECT_EQ(variant.message(), QStringLiteral("Notes is longer than 10000 characters"));
    const auto sale = http.send("POST", QStringLiteral("pos/sales"), Json{{"note", letters(standin::kLongTextLength + 1).toStdString()}}, owner);
    EXPECT_EQ(sale.status, 422);
    EXPECT_EQ(sale.message(), QStringLiteral("note is longer than 10000 characters"));

    // A form's fields are texts too.
    auto *form = formBody({{QStringLiteral("name"), letters(standin::kShortTextLength + 1)}});
    const auto brand = http.sendForm("POST", QStringLiteral("brands"), signIn(http, standin.appToken(), demo::admin()).accessToken, form);
    EXPECT_EQ(brand.status, 422);
    EXPECT_EQ(brand.message(), QStringLiteral("name is longer than 200 characters"));
}

TEST_F(BodyLimits, NumbersBeyondAnyAmountAnswer422AndStoreNothing) {
    const Json before = storedProduct().value("base_price", Json());
    const Json refused[] = {1e300, -1e16, 18446744073709551615u, Json::array({1e300})};
    for (const auto &value : refused) {
        const auto answer = http.send("PATCH", productPath, Json{{"base_price", value}}, owner);
        EXPECT_EQ(answer.status, 422) << value.dump();
        EXPECT_EQ(answer.message(), "base_price is out of range") << value.dump();
    }
    EXPECT_EQ(storedProduct().value("base_price", Json()), before);
    const auto kept = http.send("PATCH", productPath, Json{{"base_price", 999999999.99}}, owner);
    EXPECT_EQ(kept.status, 200) << kept.body.toStdString();
    EXPECT_EQ(storedProduct().value("base_price", Json()), 999999999.99);
}

TEST(StandinRequestLog, RequestsAreKeptOnlyWhenAskedAndAnUploadKeepsNoBytes) {
    for (const bool record : {false, true}) {
        SCOPED_TRACE(record);
        QTemporaryDir dir;
        standin::ServerOptions options;
        options.databasePath = dir.filePath(QStringLiteral("log.sqlite"));
        options.appToken = QStringLiteral("t");
        options.recordRequests = record;
        standin::MarketplaceServer server(options);
        ASSERT_TRUE(server.start());
        StandinHttp http(server.baseUrl());
        const auto token = signIn(http, QStringLiteral("t"), demo::admin()).accessToken;
        server.clearRequests();

        const QByteArray picture = jpegBytes(QSize(64, 64), Qt::red);
        auto *form = formBody({{QStringLiteral("directory"), QStringLiteral("notifications")}},
                              FormFile{QStringLiteral("file"), QStringLiteral("red.jpg"), QStringLiteral("image/jpeg"), picture});
        ASSERT_EQ(http.sendForm("POST", QStringLiteral("upload/single"), token, form).status, 201);

        const auto recorded = server.requests();
        if (!record) {
            EXPECT_TRUE(recorded.isEmpty());
            continue;
        }
        ASSERT_EQ(recorded.size(), 1);
        EXPECT_FALSE(recorded[0].body.contains(picture.mid(picture.size() / 2, 64)));
        const auto parts = testing_support::formPartsOf(recorded[0]);
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0].bytes, "notifications");
        EXPECT_EQ(parts[1].fileName, "red.jpg");
        EXPECT_EQ(parts[1].contentType, "image/jpeg");
        EXPECT_TRUE(parts[1].bytes.isEmpty());
        const auto kept = testing_support::fileOf(recorded[0], QStringLiteral("file"));
        EXPECT_EQ(kept.size, picture.size());
        EXPECT_EQ(kept.sha256, testing_support::sha256Of(picture));
    }
}

} // namespace
