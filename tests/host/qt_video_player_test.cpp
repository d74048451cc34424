#include "qt_video_player.h"

#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include "backend.h"
#include "marketplace_server.h"

#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

using testing_support::StandinServer;
using testing_support::await;
namespace demo = testing_support::demo;

namespace {

QString failureOf(VideoPlayback &playback) {
    try {
        await(playback.initialize(), std::chrono::seconds(40));
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

TEST(QtVideoPlayerTest, AMissingFileFailsWithATextAndCleansUp) {
    QtVideoPlayer player;
    auto playback = player.open(QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("no-such-video.avi"))), {});
    ASSERT_NE(playback->view(), nullptr);
    EXPECT_FALSE(failureOf(*playback).isEmpty());
    EXPECT_FALSE(playback->isPlaying());
    playback->play();  // harmless without media
    playback.reset();
}

TEST(QtVideoPlayerTest, ATokenedSourceIsFetchedWithItsHeadersFirst) {
    StandinServer server;
    const QUrl address = server.baseUrl().resolved(QUrl(QStringLiteral("images/videos/file/store/PP01/videos/demo_video.avi")));
    QtVideoPlayer player;

    // A refused fetch is a failure of its own, before the player sees anything.
    auto refused = player.open(address, {{"Authorization", "Bearer not-a-session"}});
    EXPECT_EQ(failureOf(*refused), QStringLiteral("The server answered 401"));

    auto &backend = server.server().backend();
    const auto session = backend.signIn(*backend.accounts().findUser(demo::seller().identifier), demo::storePhnomPenhId());
    const QByteArray bearer = "Bearer " + QByteArray::fromStdString(session.at("access_token").get<std::string>());
    auto playback = player.open(address, {{"Authorization", bearer}});
    const QString failure = failureOf(*playback);
    ASSERT_EQ(server.requestCount(QStringLiteral("demo_video.avi")), 2);
    EXPECT_EQ(server.requests().last().headers.value(QStringLiteral("authorization")), QString::fromLatin1(bearer));
    // Whether the copy decodes depends on the media back end of this machine.
    if (failure.isEmpty()) {
        // Some back ends learn the size only with the first frame shown.
        const QSize size = playback->videoSize();
        if (size.isValid()) EXPECT_EQ(size, QSize(160, 90));
    } else {
        EXPECT_FALSE(failure.startsWith(QLatin1String("The server answered")));
    }
}

} // namespace
