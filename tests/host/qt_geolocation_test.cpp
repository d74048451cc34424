#include "qt_geolocation.h"

#include "support/async.h"

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QPointer>

#include <gtest/gtest.h>

#include <vector>

namespace qt_geolocation_test {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// Stands in for the positioning hardware: answers only when the test says so.
class ScriptedPositionSource final : public QGeoPositionInfoSource {
public:
    explicit ScriptedPositionSource(PositioningMethods methods) : QGeoPositionInfoSource(nullptr), methods_(methods) {}

    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return methods_; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return NoError; }
    void startUpdates() override {}
    void stopUpdates() override {}
    void requestUpdate(int timeout) override { requests.push_back(timeout); }

    void sendFix(const QGeoPositionInfo &info) { Q_EMIT positionUpdated(info); }
    void fail() { Q_EMIT errorOccurred(ClosedError); }

    std::vector<int> requests;

private:
    PositioningMethods methods_;
};

QGeoPositionInfo phnomPenhFix(std::optional<qreal> accuracy) {
    QGeoPositionInfo info(QGeoCoordinate(11.5564, 104.9282),
                          QDateTime(QDate(2026, 3, 4), QTime(9, 30), Qt::UTC));
    if (accuracy) info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, *accuracy);
    return info;
}

// The answer of a request started now, read once it ends.
struct HeldPosition {
    bool finished = false;
    std::optional<GeoPosition> position;
};

QCoro::Task<> holdPosition(QCoro::Task<std::optional<GeoPosition>> task, std::shared_ptr<HeldPosition> held) {
    held->position = co_await std::move(task);
    held->finished = true;
}

struct GeolocationRig {
    explicit GeolocationRig(QGeoPositionInfoSource::PositioningMethods methods =
                                QGeoPositionInfoSource::AllPositioningMethods) {
        geolocation = std::make_unique<QtGeolocation>([this, methods] {
            source = new ScriptedPositionSource(methods);
            return source.data();
        });
    }
    std::shared_ptr<HeldPosition> request(int timeoutMs) {
        auto held = std::make_shared<HeldPosition>();
        running = holdPosition(geolocation->currentPosition(timeoutMs), held);
        return held;
    }
    QPointer<ScriptedPositionSource> source;
    std::unique_ptr<QtGeolocation> geolocation;
    QCoro::Task<> running;
};

TEST(QtGeolocationTest, WithoutASourceOrAPositioningMethodTheServiceIsOffAndNothingIsAsked) {
    QtGeolocation none([] { return nullptr; });
    EXPECT_FALSE(await(none.serviceEnabled(), 5s));
    EXPECT_EQ(await(none.checkPermission(), 5s), LocationPermission::denied);
    EXPECT_EQ(await(none.requestPermission(), 5s), LocationPermission::denied);
    EXPECT_EQ(await(none.currentPosition(1000), 5s), std::nullopt);

    GeolocationRig methodless(QGeoPositionInfoSource::NoPositioningMethods);
    EXPECT_FALSE(await(methodless.geolocation->serviceEnabled(), 5s));
    EXPECT_EQ(await(methodless.geolocation->checkPermission(), 5s), LocationPermission::denied);
    EXPECT_EQ(await(methodless.geolocation->requestPermission(), 5s), LocationPermission::denied);
    EXPECT_EQ(await(methodless.geolocation->currentPosition(1000), 5s), std::nullopt);
    EXPECT_TRUE(methodless.source->requests.empty());
}

TEST(QtGeolocationTest, WithASourceTheServiceIsOnAndThePermissionIsWhileInUse) {
    GeolocationRig rig(QGeoPositionInfoSource::NonSatellitePositioningMethods);
    EXPECT_TRUE(await(rig.geolocation->serviceEnabled(), 5s));
    EXPECT_EQ(await(rig.geolocation->checkPermission(), 5s), LocationPermission::whileInUse);
    EXPECT_EQ(await(rig.geolocation->requestPermission(), 5s), LocationPermission::whileInUse);
}

// The first answer after the request decides; what comes later is ignored.
TEST(QtGeolocationTest, TheFirstFixOrErrorAnswersTheRequest) {
    enum class Event { fixWithAccuracy, fixWithoutAccuracy, invalidFix, error };
    struct Case {
        const char *name;
        std::vector<Event> events;
        std::optional<GeoPosition> expected;
    };
    const QDateTime at(QDate(2026, 3, 4), QTime(9, 30), Qt::UTC);
    const GeoPosition accurate{11.5564, 104.9282, 12.5, at};
    const GeoPosition unknownAccuracy{11.5564, 104.9282, 0.0, at};
    const Case cases[] = {
        {"a fix with its accuracy", {Event::fixWithAccuracy}, accurate},
        {"a fix without accuracy", {Event::fixWithoutAccuracy}, unknownAccuracy},
        {"a fix, then an error", {Event::fixWithAccuracy, Event::error}, accurate},
        {"an error", {Event::error}, std::nullopt},
        {"an error, then a fix", {Event::error, Event::fixWithAccuracy}, std::nullopt},
        {"a fix without a coordinate", {Event::invalidFix}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GeolocationRig rig;
        auto held = rig.request(10000);
        ASSERT_EQ(rig.source->requests, std::vector<int>{10000});
        for (Event event : c.events) {
            switch (event) {
            case Event::fixWithAccuracy: rig.source->sendFix(phnomPenhFix(12.5)); break;
            case Event::fixWithoutAccuracy: rig.source->sendFix(phnomPenhFix(std::nullopt)); break;
            case Event::invalidFix: rig.source->sendFix(QGeoPositionInfo()); break;
            case Event::error: rig.source->fail(); break;
            }
        }
        ASSERT_TRUE(waitUntil([&] { return held->finished; }, 5s));
        EXPECT_EQ(held->position, c.expected);
        // The finished request no longer listens.
        rig.source->sendFix(phnomPenhFix(3.0));
        rig.source->fail();
    }
}

TEST(QtGeolocationTest, ASourceThatNeverAnswersGivesNoPositionAfterTheTimeOut) {
    GeolocationRig rig;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(await(rig.geolocation->currentPosition(50), 5s), std::nullopt);
    EXPECT_GE(clock.elapsed(), 45);
    EXPECT_EQ(rig.source->requests, std::vector<int>{50});
}

// The request outlives the object and its source; it ends without touching either.
TEST(QtGeolocationTest, DeletingTheObjectWhileARequestWaitsEndsItWithoutAPosition) {
    GeolocationRig rig;
    auto held = rig.request(10000);
    EXPECT_FALSE(held->finished);
    rig.geolocation.reset();
    EXPECT_TRUE(rig.source.isNull());
    ASSERT_TRUE(waitUntil([&] { return held->finished; }, 5s));
    EXPECT_EQ(held->position, std::nullopt);
}

} // namespace qt_geolocation_test
