#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "routes/media_routes.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QDir>
#include <QFile>
#include <QNetworkReply>

#include <memory>

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

QByteArray mediaFile(const QString &name) {
    QFile file(QDir(standin::standinMediaDirectory()).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QList<QPair<QByteArray, QByteArray>> kAcceptJson{{"Accept", "application/json, text/plain, */*"}};

class StandinMedia : public ::testing::Test {
protected:
    StandinServer server;
    StandinHttp http{server.baseUrl()};
};

TEST_F(StandinMedia, ServesThePictureToAnyoneAndNothingOutsideItsFolder) {
    const auto picture = http.send("GET", "media/images/demo_image.png", std::nullopt, {});
    ASSERT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/png");
    EXPECT_FALSE(picture.body.isEmpty());
    EXPECT_EQ(picture.body, mediaFile(QStringLiteral("demo_image.png")));

    for (const char *name : {"missing.png", "..%2Fmedia_routes.h", ".hidden.png", "notes.txt"})
        EXPECT_EQ(http.send("GET", QStringLiteral("media/images/") + QString::fromLatin1(name), std::nullopt, {}).status,
                  404)
            << name;
}

TEST_F(StandinMedia, StoredVideoNeedsASessionAndSignsAnAddressThatNeedsNone) {
    const auto session = signIn(http, server.appToken(), demo::seller(), demo::storePhnomPenhId());
    const QString stored = QStringLiteral("images/videos/file/store/PP01/videos/demo_video.avi");

    EXPECT_EQ(http.send("GET", stored, std::nullopt, {}, {}, kAcceptJson).status, 401);
    EXPECT_EQ(http.send("GET", stored, std::nullopt, server.appToken(), {}, kAcceptJson).status, 401);

    // Without JSON in Accept the address itself plays (with the session's header).
    const auto direct = http.send("GET", stored, std::nullopt, session.accessToken, {}, {{"Accept", "*/*"}});
    ASSERT_EQ(direct.status, 200);
    EXPECT_EQ(direct.contentType, "video/x-msvideo");
    EXPECT_EQ(direct.body, mediaFile(QStringLiteral("demo_video.avi")));

    QUrlQuery query;
    query.addQueryItem(QStringLiteral("expires_in"), QStringLiteral("600"));
    const auto signedAnswer = http.send("GET", stored, std::nullopt, session.accessToken, query, kAcceptJson);
    ASSERT_EQ(signedAnswer.status, 200);
    EXPECT_EQ(signedAnswer.data().at("expires_in"), 600);
    const QUrl signedUrl(text(signedAnswer.data(), "signed_url"));
    ASSERT_TRUE(signedUrl.isValid());
    EXPECT_EQ(signedUrl.host(), server.baseUrl().host());
    EXPECT_EQ(signedUrl.port(), server.baseUrl().port());
    EXPECT_TRUE(signedUrl.path().endsWith(QLatin1String("/api/v1/media/signed/demo_video.avi")));

    QNetworkAccessManager manager;
    const auto fetch = [&](const QUrl &url) {
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
        testing_support::waitUntil([&] { return reply->isFinished(); });
        return readAnswer(reply.get());
    };
    const auto played = fetch(signedUrl);
    ASSERT_EQ(played.status, 200);
    EXPECT_EQ(played.body, mediaFile(QStringLiteral("demo_video.avi")));

    // A changed signature or expiry, or another file under the same signature, is refused.
    QUrl tampered = signedUrl;
    QUrlQuery items(signedUrl);
    const QString expires = items.queryItemValue(QStringLiteral("expires"));
    items.removeQueryItem(QStringLiteral("expires"));
    items.addQueryItem(QStringLiteral("expires"), QString::number(expires.toLongLong() + 3600));
    tampered.setQuery(items);
    EXPECT_EQ(fetch(tampered).status, 403);
    QUrl otherFile = signedUrl;
    otherFile.setPath(signedUrl.path().replace(QLatin1String("demo_video.avi"), QLatin1String("demo_image.png")));
    EXPECT_EQ(fetch(otherFile).status, 403);

    // Signed addresses run out.
    server.server().backend().advanceClock(601LL * 1000);
    EXPECT_EQ(fetch(signedUrl).status, 403);
}

TEST_F(StandinMedia, UnknownStoredVideoIsNotFound) {
    const auto session = signIn(http, server.appToken(), demo::seller(), demo::storePhnomPenhId());
    EXPECT_EQ(http.send("GET", "images/videos/file/store/PP01/videos/none.avi", std::nullopt, session.accessToken, {},
                        kAcceptJson)
                  .status,
              404);
    EXPECT_EQ(http.send("GET", "images/videos/file/store/PP01/videos/none.avi", std::nullopt, session.accessToken, {},
                        {{"Accept", "*/*"}})
                  .status,
              404);
}

} // namespace
