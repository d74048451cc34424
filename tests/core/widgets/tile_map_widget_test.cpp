#include "core/widgets/tile_map_widget.h"

#include "server_options.h"
#include "support/async.h"
#include "support/standin_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace tile_map_widget_test {

using testing_support::waitUntil;

// How long a whole view of tiles may take to arrive: every tile is drawn and packed by the
// stand-in on this thread and unpacked and cached by the map, under the sanitizers, beside other
// suites on a loaded machine.
constexpr auto kViewFetchTime = std::chrono::minutes(2);

// At zoom 15 the world is 256 * 2^15 = 8388608 pixels wide, so the origin lies at 4194304. The
// tile is the pixel divided by 256 and rounded down: 6639308.272 / 256 is about 25934.8, giving
// column 25934.
struct ProjectionCase {
    const char *name;
    GeoCoordinate at;
    QPointF pixel;  // at zoom 15
    QPoint tile;
};

TEST(TileMath, ProjectsToTileAndPixelAtZoom15AndBack) {
    const std::vector<ProjectionCase> cases{
        {"phnomPenh", {11.5564, 104.9282}, {6639308.272, 3923175.748}, {25934, 15324}},
        {"origin", {0, 0}, {4194304.0, 4194304.0}, {16384, 16384}},
        {"sydney", {-33.8688, 151.2093}, {7717736.066, 5033938.661}, {30147, 19663}},
        {"northWestCorner", {tile_math::kMaxLatitude, -180}, {0, 0}, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF pixel = tile_math::project(c.at, 15);
        EXPECT_NEAR(pixel.x(), c.pixel.x(), 0.01);
        EXPECT_NEAR(pixel.y(), c.pixel.y(), 0.01);
        EXPECT_EQ(tile_math::tileOf(c.at, 15), c.tile);
        const GeoCoordinate back = tile_math::unproject(pixel, 15);
        EXPECT_NEAR(back.latitude, c.at.latitude, 1e-9);
        EXPECT_NEAR(back.longitude, c.at.longitude, 1e-9);
    }
    // Beyond the projection the latitude is held at its edge; longitudes wrap.
    EXPECT_EQ(tile_math::tileOf({89.9, 0}, 3), QPoint(4, 0));
    // At zoom 0 the world is 256 pixels wide, so x = 320 is a quarter turn past the right edge:
    // -180 + 1.25 * 360 = 270, which wraps to -90.
    EXPECT_NEAR(tile_math::unproject({256.0 * 1.25, 128}, 0).longitude, -90.0, 1e-9);
}

class TileMapStandin : public ::testing::Test {
protected:
    TileMapOptions options(int parallel = 6) const {
        TileMapOptions o;
        o.tileUrlTemplate = QStringLiteral("http://127.0.0.1:%1/tiles/{z}/{x}/{y}.png").arg(standin.port());
        o.packageId = QStringLiteral("test.orvane.tiles");
        o.cacheDirectory = cache.path();
        o.maxParallelFetches = parallel;
        return o;
    }
    // The camera is placed before show(), so the map first appears already at zoom 15 over the
    // tested place.
    std::unique_ptr<TileMapWidget> shownMap(TileMapOptions o, QSize size = {600, 400}) {
        auto map = std::make_unique<TileMapWidget>(std::move(o));
        map->resize(size);
        map->moveTo({11.5564, 104.9282}, 15);
        map->show();
        return map;
    }
    // Also true of a map that has not begun to fetch, so waits on a new map pair it with a check
    // on cached tiles.
    static bool settled(const TileMapWidget &map) { return map.activeFetches() == 0 && map.queuedFetches() == 0; }
    // Counts what reached the server, including requests the map later cancelled.
    int tileRequests() const { return standin.requestCount(QStringLiteral(".png")); }
    int requestsBelow(const QString &prefix) const {
        int count = 0;
        for (const auto &request : standin.requests()) count += request.path.startsWith(prefix) ? 1 : 0;
        return count;
    }

    // Maps are locals of the tests, so they are gone before the server and the cache directory are
    // destroyed.
    testing_support::StandinServer standin;
    QTemporaryDir cache;
};

TEST_F(TileMapStandin, ServesGeneratedTilesWithACacheLifetimeAndRefusesOutsideTheRange) {
    QNetworkAccessManager network;
    const auto get = [&](const QString &path) {
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(standin.port()).arg(path)))));
        // The server answers on this same thread, so the wait has to keep the event loop running;
        // blocking here would never see a reply.
        waitUntil([&] { return reply->isFinished(); });
        return reply;
    };
    const auto tile = get(QStringLiteral("/tiles/15/25934/15324.png"));
    EXPECT_EQ(tile->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(tile->rawHeader("Cache-Control"), QByteArray("public, max-age=86400"));
    const QImage image = QImage::fromData(tile->readAll(), "PNG");
    EXPECT_EQ(image.size(), QSize(256, 256));
    // One path for each reason to refuse: a zoom that is too high, a column and then a row of 4
    // where zoom 2 has only 0 to 3, and a zoom that is not a number.
    for (const char *path : {"/tiles/20/0/0.png", "/tiles/2/4/0.png", "/tiles/2/0/4.png", "/tiles/a/0/0.png"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(get(QString::fromLatin1(path))->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    }
}

TEST_F(TileMapStandin, FetchesTheViewWithItsUserAgentAndServesASecondPanFromTheCaches) {
    auto map = shownMap(options());
    ASSERT_TRUE(waitUntil([&] { return map->isReady() && settled(*map) && map->cachedTiles() > 0; }));
    const int first = tileRequests();
    // One request for each visible tile: none is asked for twice and nothing beyond the view is
    // fetched ahead.
    EXPECT_EQ(first, map->visibleTiles().size());
    for (const auto &request : standin.requests()) {
        if (!request.path.startsWith(QLatin1String("/tiles/15/"))) continue;
        EXPECT_EQ(request.headers.value(QStringLiteral("user-agent")), QStringLiteral("test.orvane.tiles"));
        EXPECT_FALSE(request.headers.contains(QStringLiteral("authorization")));
    }

    // A drag there and back asks only for the tiles it uncovered.
    QSignalSpy camera(map.get(), &TileMapWidget::cameraChanged);
    QTest::mousePress(map.get(), Qt::LeftButton, {}, QPoint(300, 200));
    // The drag of 260 pixels is wider than one 256 pixel tile, so it is sure to uncover at least
    // one new column.
    QTest::mouseMove(map.get(), QPoint(560, 200));
    QTest::mouseRelease(map.get(), Qt::LeftButton, {}, QPoint(560, 200));
    ASSERT_TRUE(waitUntil([&] { return settled(*map); }));
    ASSERT_FALSE(camera.isEmpty());
    EXPECT_TRUE(camera.last().at(3).toBool());  // by gesture
    const int afterFirstPan = tileRequests();
    EXPECT_GT(afterFirstPan, first);
    QTest::mousePress(map.get(), Qt::LeftButton, {}, QPoint(560, 200));
    QTest::mouseMove(map.get(), QPoint(300, 200));
    QTest::mouseRelease(map.get(), Qt::LeftButton, {}, QPoint(300, 200));
    ASSERT_TRUE(waitUntil([&] { return settled(*map); }));
    // Dragging back returns to tiles already fetched, so the count must not move.
    EXPECT_EQ(tileRequests(), afterFirstPan);

    // A new map on the same disk cache asks the service for nothing.
    map.reset();
    auto again = shownMap(options());
    // Tiles read from disk count as cached in the new map, so this waits until the view is whole;
    // the unchanged request count then shows where they came from.
    ASSERT_TRUE(waitUntil([&] { return settled(*again) && again->cachedTiles() == again->visibleTiles().size(); }));
    EXPECT_EQ(tileRequests(), afterFirstPan);
}

TEST_F(TileMapStandin, CapsParallelFetchesAndCancelsTilesThatLeftTheView) {
    // Answers are held back so the first fetches stay open, which makes the limit of 3 visible as
    // a steady state.
    standin.holdAnswers(QStringLiteral(".png"));
    auto map = shownMap(options(3));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 3; }));
    EXPECT_EQ(map->activeFetches(), 3);
    EXPECT_GT(map->queuedFetches(), 0);

    QSignalSpy camera(map.get(), &TileMapWidget::cameraChanged);
    map->moveTo({-33.8688, 151.2093}, 12);
    ASSERT_EQ(camera.size(), 1);
    EXPECT_FALSE(camera.at(0).at(3).toBool());  // the program's move
    int zoom = 0;
    const auto now = map->visibleTiles(&zoom);
    EXPECT_EQ(zoom, 12);
    // Read before the event loop runs again, so moveTo() itself must cancel the old fetches and
    // start the new ones.
    EXPECT_EQ(map->activeFetches(), 3);  // the old three cancelled, three of the new view asked
    ASSERT_TRUE(waitUntil([&] { return requestsBelow(QStringLiteral("/tiles/12/")) == 3; }));
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return settled(*map); }, kViewFetchTime));
    EXPECT_EQ(requestsBelow(QStringLiteral("/tiles/12/")), now.size());
    // The three requests sent before the move still count; the tiles queued behind them must never
    // have been asked for.
    EXPECT_EQ(requestsBelow(QStringLiteral("/tiles/15/")), 3);  // nothing more of the old view
    EXPECT_GE(map->cachedTiles(), now.size());
}

// The map owns its fetches: going with some in flight aborts them, and a later map on the same
// disk cache fetches those tiles afresh.
TEST_F(TileMapStandin, AMapGoneWithFetchesInFlightLeavesTheNextMapWhole) {
    standin.holdAnswers(QStringLiteral(".png"));
    auto map = shownMap(options(3));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 3; }));
    map.reset();
    // Holding has to end before the next map starts, or its answers would be kept back too.
    standin.releaseHeldAnswers();

    auto again = shownMap(options());
    ASSERT_TRUE(waitUntil([&] { return settled(*again) && again->cachedTiles() == again->visibleTiles().size(); },
                          kViewFetchTime));
    // The 3 aborted requests come on top of a full set for the new map, so the aborted fetches
    // left nothing in the disk cache that could pass for a tile.
    EXPECT_EQ(tileRequests(), 3 + again->visibleTiles().size());
}

TEST_F(TileMapStandin, TapsArePointsAndThePreviewTakesNoInput) {
    auto map = shownMap(options(), {400, 300});
    QSignalSpy taps(map.get(), &TileMapWidget::tapped);
    // The centre of a 400 by 300 map is (200, 150), so this taps 128 pixels, half a tile, to the
    // east. A tile spans 360 / 2^15 degrees at zoom 15, hence the half of that added below.
    QTest::mouseClick(map.get(), Qt::LeftButton, {}, QPoint(200 + 128, 150));
    ASSERT_EQ(taps.size(), 1);
    EXPECT_NEAR(taps.at(0).at(0).toDouble(), 11.5564, 1e-6);
    EXPECT_NEAR(taps.at(0).at(1).toDouble(), 104.9282 + 360.0 / std::exp2(15) / 2, 1e-9);

    // Turned a quarter clockwise, what lies east of the centre shows below it.
    map->setRotation(90);
    // 0.001 degrees is about 23 pixels at this zoom, so the point should land near (200, 173).
    // Turning it back into a coordinate checks that both directions apply the same rotation.
    const QPointF east = map->pointOf({11.5564, 104.9282 + 0.001});
    EXPECT_NEAR(east.x(), 200, 1e-6);
    EXPECT_GT(east.y(), 150);
    const GeoCoordinate back = map->coordinateAt(east);
    EXPECT_NEAR(back.longitude, 104.9282 + 0.001, 1e-9);

    TileMapOptions preview = options();
    preview.interactive = false;
    auto still = shownMap(preview, {400, 300});
    QSignalSpy stillTaps(still.get(), &TileMapWidget::tapped);
    // The spies are attached after shownMap() has moved the camera, so that move is not counted
    // and any signal seen would come from the mouse.
    QSignalSpy stillCamera(still.get(), &TileMapWidget::cameraChanged);
    QTest::mouseClick(still.get(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mousePress(still.get(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(still.get(), QPoint(300, 200));
    QTest::mouseRelease(still.get(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_TRUE(stillTaps.isEmpty());
    EXPECT_TRUE(stillCamera.isEmpty());
}

} // namespace tile_map_widget_test
