#include "core/services/socket_service.h"

#include "backend.h"
#include "core/services/auth_service.h"
#include "core/services/notification_service.h"
#include "core/services/auth_response.h"
#include "feature/auth/data/auth_json.h"
#include "marketplace_server.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QGuiApplication>
#include <QTcpServer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

namespace {

// Timers that only fire when the test says so; every request is kept, cancelled ones too.
class FakeTimers final : public SocketTimerFactory {
public:
    // Shared by the factory's list and the handle given to the service, so the record stays
    // readable after the service has dropped its timer.
    struct Entry {
        std::chrono::milliseconds delay;
        bool repeating;
        std::function<void()> fire;
        bool active = true;
    };

    std::unique_ptr<SocketTimer> start(std::chrono::milliseconds delay, bool repeating,
                                       std::function<void()> fire) override {
        entries.push_back(std::make_shared<Entry>(Entry{delay, repeating, std::move(fire)}));
        return std::make_unique<Handle>(entries.back());
    }

    // Lists the whole history of single-shot timers, fired and cancelled ones included. The
    // service uses these for retries and a repeating timer for the ping, so `repeating` is enough
    // to tell them apart.
    std::vector<int> reconnectDelays() const {
        std::vector<int> delays;
        for (const auto &entry : entries)
            if (!entry->repeating) delays.push_back(int(entry->delay.count()));
        return delays;
    }
    // Searches from the newest entry back and returns null when no timer of that kind is running,
    // which tests use to prove that a ping or retry is gone.
    std::shared_ptr<Entry> active(bool repeating) const {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if ((*it)->active && (*it)->repeating == repeating) return *it;
        return nullptr;
    }
    std::shared_ptr<Entry> lastReconnect() const {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (!(*it)->repeating) return *it;
        return nullptr;
    }
    // Runs the callback as the timer would; a cancelled entry's callback runs too, when asked.
    static void fire(const std::shared_ptr<Entry> &entry) {
        ASSERT_TRUE(entry);
        auto callback = entry->fire;
        // A single-shot timer is spent before its callback runs, so `active(false)` afterwards
        // finds only a retry that the callback itself has scheduled.
        if (!entry->repeating) entry->active = false;
        callback();
    }

    std::vector<std::shared_ptr<Entry>> entries;

private:
    struct Handle final : SocketTimer {
        explicit Handle(std::shared_ptr<Entry> entry) : entry(std::move(entry)) {}
        // Destroying the handle is how the service cancels a timer. The entry is only marked, not
        // removed, so its delay still counts in the history.
        ~Handle() override { entry->active = false; }
        std::shared_ptr<Entry> entry;
    };
};

// Takes the place of the real service at its one entry point for socket events and stores the
// arguments without showing anything.
class RecordingNotifications final : public NotificationService {
public:
    struct Call {
        QString message;
        QString channel;
        Json event;
        QString title;
    };
    QCoro::Task<> showSocketNotification(QString message, QString channelType, Json event, QString title) override {
        calls.push_back({message, channelType, event, title});
        co_return;
    }
    std::vector<Call> calls;
};

// Gets a port on which nothing listens: port 0 lets the system choose a free one, and closing the
// server gives it up again. The number must be read before closing, since a closed QTcpServer
// reports 0.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Returns an empty string for an absent key or a value that is not a string, so comparisons fail
// normally instead of throwing.
QString text(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

class SocketServiceTest : public ::testing::Test {
protected:
    // A session for the account, bound to `storeId` (empty: none), issued by the stand-in.
    std::shared_ptr<AuthService> signIn(const demo::Account &account, const QString &storeId) {
        auto &backend = standin.server().backend();
        const auto user = backend.accounts().findUser(account.identifier);
        EXPECT_TRUE(user);
        auto auth = session();
        // The backend's sign-in JSON goes through the application's own parser, so the session
        // holds a token that the server has really issued.
        await(auth->setAuth(auth::authResponseFromJson(backend.signIn(*user, storeId))));
        return auth;
    }
    static std::shared_ptr<AuthService> session() {
        return std::make_shared<AuthService>(std::make_shared<testing_support::InMemorySecureStore>(),
                                             std::make_shared<testing_support::InMemoryPreferences>());
    }
    std::shared_ptr<SocketService> service(std::shared_ptr<AuthService> auth, QUrl apiBase = {}) {
        return std::make_shared<SocketService>(std::move(auth), notifications,
                                               apiBase.isEmpty() ? standin.baseUrl() : apiBase, timers);
    }

    // Messages of `type` the stand-in received from `userId`'s connections.
    std::vector<Json> received(const QString &userId, const char *type = nullptr) const {
        // Keeps the order in which the server lists its messages, so tests can check join before
        // subscribe by index. A null `type` returns everything from the user.
        std::vector<Json> found;
        for (const auto &message : standin.realtimeMessages())
            if (message.userId == userId && (!type || text(message.message, "type") == QLatin1String(type)))
                found.push_back(message.message);
        return found;
    }

    // Pushes the events, then a marker, and waits until the marker is shown: whatever was to be
    // shown of the events has been by then.
    // The stand-in takes the join a moment after the socket opens; the client ignores frames
    // that are not JSON, so this probe only tells when the user's connection is joined.
    bool joined(const QString &userId) {
        return waitUntil([&] { return standin.pushRealtimeText(QStringLiteral("probe"), userId) == 1; });
    }

    void pushAndSettle(const std::vector<Json> &events, const QString &userId) {
        // Pushing earlier could reach no connection at all, and the counts of 1 checked below
        // would fail.
        ASSERT_TRUE(joined(userId));
        for (const auto &event : events) ASSERT_EQ(standin.pushNotification(event, userId), 1);
        // The number makes each marker unique, so a second call cannot be satisfied by an earlier
        // one. Markers carry no notification id and so take no place in the service's memory of
        // ids.
        const auto marker = QStringLiteral("marker-%1").arg(++markers_);
        ASSERT_EQ(standin.pushNotification(Json{{"title", marker.toStdString()}}, userId), 1);
        ASSERT_TRUE(waitUntil([&] { return !notifications->calls.empty() && notifications->calls.back().title == marker; }));
        // Removes the marker again, leaving only what the events themselves produced.
        notifications->calls.pop_back();
    }

    testing_support::StandinServer standin;
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    std::shared_ptr<RecordingNotifications> notifications = std::make_shared<RecordingNotifications>();

private:
    int markers_ = 0;
};

struct AddressCase {
    const char *apiBase;
    const char *token;
    const char *userId;
    const char *expected;
};

// Makes GoogleTest print the API base for a failing row instead of the raw bytes of the struct.
void PrintTo(const AddressCase &row, std::ostream *out) { *out << row.apiBase; }

class ChannelAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ChannelAddressTest, FollowsTheApiOrigin) {
    const auto &row = GetParam();
    const QUrl address = SocketService::channelAddress(QUrl(QString::fromUtf8(row.apiBase)), QString::fromUtf8(row.token),
                                                       QString::fromUtf8(row.userId));
    EXPECT_EQ(address.toString(QUrl::FullyEncoded), QString::fromUtf8(row.expected));
    // The token travels in the query, so the form meant for logs must drop the query and keep the
    // rest.
    EXPECT_EQ(SocketService::loggableAddress(address), address.toString(QUrl::RemoveQuery));
    EXPECT_FALSE(SocketService::loggableAddress(address).contains(QLatin1Char('?')));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ChannelAddressTest,
    ::testing::Values(
        AddressCase{"http://0.0.0.0:8080/api/v1/", "tok", "u1", "ws://127.0.0.1:8080/ws/notifications?token=tok&userId=u1"},
        AddressCase{"https://api.example.com/api/v1/", "t", "u", "wss://api.example.com/ws/notifications?token=t&userId=u"},
        AddressCase{"https://api.example.com:443/api/v1/", "t", "", "wss://api.example.com/ws/notifications?token=t"},
        AddressCase{"http://example.com:80/api/", "", "u", "ws://example.com/ws/notifications?userId=u"},
        AddressCase{"https://api.example.com:8443/base/", "", "", "wss://api.example.com:8443/ws/notifications"},
        AddressCase{"http://127.0.0.1:8787/api/v1/", "a+b/c=&d", "id 1",
                    "ws://127.0.0.1:8787/ws/notifications?token=a%2Bb%2Fc%3D%26d&userId=id%201"}));

TEST_F(SocketServiceTest, JoinsSubscribesAndPingsOverTheStandin) {
    const auto shop = demo::shop();
    auto channel = service(signIn(shop, demo::storeBattambangId()));
    await(channel->connect(shop.userId));
    ASSERT_TRUE(channel->isConnected());

    // The socket being open does not mean that the server has read the first frames yet, so both
    // are awaited before their order is checked.
    ASSERT_TRUE(waitUntil([&] { return received(shop.userId).size() == 2; }));
    const auto messages = received(shop.userId);
    EXPECT_EQ(messages[0], Json({{"type", "join"}, {"userId", shop.userId.toStdString()}}));
    EXPECT_EQ(messages[1], Json({{"type", "subscribe"}, {"topic", "store:" + demo::storeBattambangId().toStdString()}}));

    const auto ping = timers->active(true);
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->delay, std::chrono::milliseconds(30000));
    // Stands for 30 seconds passing; the ping is sent only because the test fires the timer.
    FakeTimers::fire(ping);
    ASSERT_TRUE(waitUntil([&] { return received(shop.userId, "ping").size() == 1; }));

    // The store's topic reaches the service too.
    ASSERT_EQ(standin.pushStoreNotification(Json{{"title", "Store news"}}, demo::storeBattambangId()), 1);
    ASSERT_TRUE(waitUntil([&] { return notifications->calls.size() == 1; }));
    EXPECT_EQ(notifications->calls[0].title, QStringLiteral("Store news"));

    // Connecting again replaces the channel: one connection, joined afresh.
    await(channel->connect(shop.userId));
    // The server may see the old connection close after the new one has joined, so both conditions
    // have to hold together.
    ASSERT_TRUE(waitUntil([&] { return received(shop.userId, "join").size() == 2 && standin.realtimeConnectionCount() == 1; }));
    // Replacing a channel is not a loss, so closing the old one must not schedule a retry.
    EXPECT_TRUE(timers->reconnectDelays().empty());
}

TEST_F(SocketServiceTest, UserWithoutStoreJoinsWithoutSubscribing) {
    const auto admin = demo::admin();
    // An empty store id gives a session without a store, which leaves the service no topic to
    // subscribe to.
    auto channel = service(signIn(admin, QString()));
    await(channel->connect(admin.userId));
    ASSERT_TRUE(channel->isConnected());
    // Frames arrive in order: once the ping is in, any subscribe would have been too.
    FakeTimers::fire(timers->active(true));
    ASSERT_TRUE(waitUntil([&] { return received(admin.userId, "ping").size() == 1; }));
    const auto messages = received(admin.userId);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(text(messages[0], "type"), QStringLiteral("join"));
    EXPECT_EQ(text(messages[1], "type"), QStringLiteral("ping"));
}

TEST_F(SocketServiceTest, EventsReachTheNotificationServiceByTheRules) {
    const auto shop = demo::shop();
    auto channel = service(signIn(shop, demo::storeBattambangId()));
    await(channel->connect(shop.userId));
    ASSERT_TRUE(channel->isConnected());

    // `message`, `channel` and `title` are the expected arguments; they are not read when `shown`
    // is false.
    struct Row {
        Json event;
        bool shown;
        const char *message;
        const char *channel;
        const char *title;
    };
    auto typed = [](const char *type) {
        return Json{{"title", "T"}, {"message", "M"}, {"data", {{"notification_type", type}}}};
    };
    // The channel comes from words found anywhere in the type, in either case: "restock_done"
    // contains "stock" and goes to inventory. Texts are trimmed, and a title that is absent or
    // null gets a fallback if there is a message. With both blank nothing is shown, and a title,
    // id or type of the wrong JSON type drops the event. Row order matters: the "silent" id is
    // remembered although its event shows nothing, so the next row with that id is dropped too.
    const std::vector<Row> rows = {
        {typed("NEW_ORDER"), true, "M", "order", "T"},
        {typed("Order_Low_Stock"), true, "M", "order", "T"},  // order wins over stock
        {typed("low_STOCK"), true, "M", "inventory", "T"},
        {typed("restock_done"), true, "M", "inventory", "T"},
        {typed("Inventory_sync"), true, "M", "inventory", "T"},
        {typed("POS_SALE"), true, "M", "pos", "T"},
        {typed("payment_received"), true, "M", "pos", "T"},
        {typed("promotion"), true, "M", "general", "T"},
        {Json{{"title", "T"}, {"message", "M"}}, true, "M", "general", "T"},
        {Json{{"title", "T"}, {"message", "M"}, {"data", "order"}}, true, "M", "general", "T"},
        {Json{{"title", "  Title only  "}, {"message", ""}}, true, "", "general", "Title only"},
        {Json{{"message", " Message only "}}, true, "Message only", "general", "Orvane Store"},
        {Json{{"title", nullptr}, {"message", "M"}}, true, "M", "general", "Orvane Store"},
        {Json{{"title", "   "}, {"message", "  "}}, false, "", "", ""},
        {Json{{"data", {{"notification_id", "silent"}}}}, false, "", "", ""},
        {Json{{"title", "again"}, {"data", {{"notification_id", "silent"}}}}, false, "", "", ""},  // id remembered
        {Json{{"title", 5}, {"message", "M"}}, false, "", "", ""},
        {Json{{"title", "T"}, {"data", {{"notification_id", 7}}}}, false, "", "", ""},
        {Json{{"title", "T"}, {"data", {{"notification_type", true}}}}, false, "", "", ""},
    };
    std::vector<Json> events;
    for (const auto &row : rows) events.push_back(row.event);
    // Frames that are not notification objects are ignored.
    ASSERT_TRUE(joined(shop.userId));
    ASSERT_EQ(standin.pushRealtimeText(QStringLiteral("not json"), shop.userId), 1);
    ASSERT_EQ(standin.pushRealtimeText(QStringLiteral("[1, 2]"), shop.userId), 1);
    // Valid JSON with a title, but its `type` is not that of a notification, so it must not be
    // shown.
    ASSERT_EQ(standin.pushRealtimeText(QStringLiteral(R"({"type":"other","title":"x"})"), shop.userId), 1);
    pushAndSettle(events, shop.userId);

    // The event field stays empty here because the loop compares only the other three; the full
    // event is checked separately below.
    std::vector<RecordingNotifications::Call> expected;
    for (const auto &row : rows)
        if (row.shown)
            expected.push_back({QString::fromUtf8(row.message), QString::fromUtf8(row.channel), {}, QString::fromUtf8(row.title)});
    // Must stop the test on a mismatch, since the loop indexes both lists by the same position.
    ASSERT_EQ(notifications->calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Adds the event to any failure message, since the index alone would not tell which row
        // went wrong.
        SCOPED_TRACE(notifications->calls[i].event.dump());
        EXPECT_EQ(notifications->calls[i].message, expected[i].message);
        EXPECT_EQ(notifications->calls[i].channel, expected[i].channel);
        EXPECT_EQ(notifications->calls[i].title, expected[i].title);
    }

    // The whole event travels on, its top-level keys included.
    notifications->calls.clear();
    const Json routed = {{"title", "Sale"},
                         {"message", "Receipt 7"},
                         {"data", {{"notification_id", "sale-7"}, {"notification_type", "pos_sale"}}},
                         {"screen", "pos_sale_detail"},
                         {"sale_id", "s7"},
                         {"receipt_number", "R-7"}};
    pushAndSettle({routed}, shop.userId);
    ASSERT_EQ(notifications->calls.size(), 1u);
    // The frame reaches the client with this `type` in addition to the pushed keys, so it is part
    // of what the notification service receives.
    Json expectedEvent = {{"type", "notification"}};
    expectedEvent.update(routed);
    EXPECT_EQ(notifications->calls[0].event, expectedEvent);
}

TEST_F(SocketServiceTest, RepeatedIdsAreDroppedWithinTheLast200) {
    const auto shop = demo::shop();
    auto channel = service(signIn(shop, demo::storeBattambangId()));
    await(channel->connect(shop.userId));
    ASSERT_TRUE(channel->isConnected());
    auto withId = [](const QString &id) {
        return Json{{"title", id.toStdString()}, {"data", {{"notification_id", id.toStdString()}}}};
    };

    // The repeated id is shown once and the two events without an id are both shown, which makes
    // three calls.
    pushAndSettle({withId("first"), withId("first"), Json{{"title", "no id"}}, Json{{"title", "no id"}}}, shop.userId);
    ASSERT_EQ(notifications->calls.size(), 3u);
    EXPECT_EQ(notifications->calls[1].title, QStringLiteral("no id"));
    EXPECT_EQ(notifications->calls[2].title, QStringLiteral("no id"));

    // 200 more distinct ids push "first" out of memory: it is shown again; the newest stays known.
    std::vector<Json> many;
    for (int i = 1; i <= 200; ++i) many.push_back(withId(QStringLiteral("id-%1").arg(i)));
    many.push_back(withId("first"));
    many.push_back(withId("id-200"));
    notifications->calls.clear();
    pushAndSettle(many, shop.userId);
    // The 200 new ids and the returning "first" are shown, and the repeated "id-200" is not.
    // Taking "first" in again pushes out "id-1", so "id-150" is still remembered for the check
    // after the reconnect.
    ASSERT_EQ(notifications->calls.size(), 201u);
    EXPECT_EQ(notifications->calls.back().title, QStringLiteral("first"));

    // Ids survive a disconnect and a new sign-in.
    await(channel->disconnect());
    await(channel->connect(shop.userId));
    ASSERT_TRUE(channel->isConnected());
    notifications->calls.clear();
    pushAndSettle({withId("first"), withId("id-150")}, shop.userId);
    // `pushAndSettle` has already seen its marker arrive, so an empty list means that the ids were
    // dropped and not that the channel was dead.
    EXPECT_TRUE(notifications->calls.empty());
}

TEST_F(SocketServiceTest, FailedOpeningsWaitLongerEachTime) {
    const auto shop = demo::shop();
    auto channel = service(signIn(shop, demo::storeBattambangId()),
                           QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(closedPort())));
    // Completes even though nothing listens on the port; the failure shows only as a closed
    // channel and a scheduled retry.
    await(channel->connect(shop.userId));
    EXPECT_FALSE(channel->isConnected());
    ASSERT_EQ(timers->reconnectDelays(), std::vector<int>{800});
    for (size_t openings = 2; openings <= 7; ++openings) {
        // Each fired retry fails again and schedules the next, so exactly one more delay is
        // expected per round.
        FakeTimers::fire(timers->active(false));
        ASSERT_TRUE(waitUntil([&] { return timers->reconnectDelays().size() == openings; }));
        EXPECT_FALSE(channel->isConnected());
    }
    // Each delay is 1.5 times the one before, up to a ceiling of 5000 ms: 4050 would lead to 6075,
    // so the sixth delay is 5000 and later ones stay there.
    EXPECT_EQ(timers->reconnectDelays(), (std::vector<int>{800, 1200, 1800, 2700, 4050, 5000, 5000}));
}

TEST_F(SocketServiceTest, LossesReconnectAndASuccessResetsTheDelay) {
    const auto shop = demo::shop();
    auto channel = service(signIn(shop, demo::storeBattambangId()));
    await(channel->connect(shop.userId));
    ASSERT_TRUE(channel->isConnected());
    ASSERT_TRUE(waitUntil([&] { return received(shop.userId, "join").size() == 1; }));  // taken before the drop

    standin.dropRealtimeConnections();
    ASSERT_TRUE(waitUntil([&] { return timers->reconnectDelays().size() == 1; }));
    EXPECT_FALSE(channel->isConnected());
    EXPECT_FALSE(timers->active(true));  // no ping while the channel is down

    // The server is unreachable for one retry, then back.
    const auto listeners = standin.server().servers();
    ASSERT_EQ(listeners.size(), 1);
    // Stops new connections only. The same port is opened again below because the service keeps
    // the address it was built with.
    listeners.first()->close();
    FakeTimers::fire(timers->active(false));
    ASSERT_TRUE(waitUntil([&] { return timers->reconnectDelays().size() == 2; }));
    ASSERT_TRUE(listeners.first()->listen(QHostAddress::LocalHost, standin.port()));
    FakeTimers::fire(timers->active(false));
    ASSERT_TRUE(waitUntil([&] { return channel->isConnected(); }));
    ASSERT_TRUE(waitUntil([&] { return received(shop.userId, "join").size() == 2; }));

    standin.dropRealtimeConnections();
    ASSERT_TRUE(waitUntil([&] { return timers->reconnectDelays().size() == 3; }));
    // The loss starts at 800, the failed retry raises it to 1200, and the successful opening
    // resets it, so the next loss begins at 800 again.
    EXPECT_EQ(timers->reconnectDelays(), (std::vector<int>{800, 1200, 800}));
}

TEST_F(SocketServiceTest, NothingReopensAfterDisconnect) {
    const auto shop = demo::shop();
    auto channel = service(signIn(shop, demo::storeBattambangId()));
    // Hooks the service to the application's state, without which the signal emitted below would
    // prove nothing.
    await(channel->init());
    await(channel->connect(shop.userId));
    ASSERT_TRUE(channel->isConnected());

    // A loss leaves a retry pending; disconnecting cancels it and the ping.
    standin.dropRealtimeConnections();
    ASSERT_TRUE(waitUntil([&] { return timers->active(false) != nullptr; }));
    // Holding the entry keeps its callback available after the cancellation, so it can be fired
    // below as if it had come too late.
    const auto pending = timers->active(false);
    await(channel->disconnect());
    EXPECT_FALSE(pending->active);
    EXPECT_FALSE(timers->active(true));
    EXPECT_FALSE(channel->hasChannel());

    // Even a retry that fires anyway, and the return to the foreground, open nothing.
    FakeTimers::fire(pending);
    EXPECT_FALSE(channel->hasChannel());
    channel->didChangeAppLifecycleState(Qt::ApplicationActive);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(channel->hasChannel());

    // Disconnecting an open channel ends the stream without a retry.
    await(channel->connect(shop.userId));
    ASSERT_TRUE(channel->isConnected());
    ASSERT_TRUE(waitUntil([&] { return standin.realtimeConnectionCount() == 1; }));
    // Counted before disconnecting, because earlier losses have already left entries in the
    // history.
    const auto delays = timers->reconnectDelays().size();
    await(channel->disconnect());
    // Waits until the server has seen the close, so the stream's end has had time to cause a retry
    // if it were going to.
    ASSERT_TRUE(waitUntil([&] { return standin.realtimeConnectionCount() == 0; }));
    EXPECT_EQ(timers->reconnectDelays().size(), delays);
    EXPECT_FALSE(channel->hasChannel());
}

TEST_F(SocketServiceTest, ReturningToTheForegroundOpensForTheSessionUser) {
    const auto shop = demo::shop();
    auto channel = service(signIn(shop, demo::storeBattambangId()));
    await(channel->init());
    await(channel->init());  // hooks the application once

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(channel->hasChannel());
    // `connect` is never called in this test: the user id comes from the stored session, as the
    // join message checked below confirms.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return channel->isConnected(); }));
    ASSERT_TRUE(waitUntil([&] { return received(shop.userId, "join").size() == 1; }));
    EXPECT_EQ(received(shop.userId, "join")[0].at("userId"), shop.userId.toStdString());

    // While connected, a return to the foreground keeps the channel.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // The ping serves as a fence: a second channel's join would be expected at the server as well,
    // yet the count stays at one.
    FakeTimers::fire(timers->active(true));
    ASSERT_TRUE(waitUntil([&] { return received(shop.userId, "ping").size() == 1; }));
    EXPECT_EQ(received(shop.userId, "join").size(), 1u);
    EXPECT_EQ(standin.realtimeConnectionCount(), 1);
}

TEST_F(SocketServiceTest, StandinRefusesAnUnknownToken) {
    const auto shop = demo::shop();
    auto auth = session();
    auto response = auth::authResponseFromJson(standin.server().backend().signIn(
        *standin.server().backend().accounts().findUser(shop.identifier), demo::storeBattambangId()));
    // Replaced before `setAuth`, so everything but the token is a valid session and the refusal
    // can only be due to the token.
    response.accessToken = QStringLiteral("forged-token");
    await(auth->setAuth(response));

    auto channel = service(auth);
    await(channel->connect(shop.userId));
    // A refused connection is treated like any failed opening, so it ends in a scheduled retry and
    // not in an error for the caller.
    ASSERT_TRUE(waitUntil([&] { return !timers->reconnectDelays().empty(); }));
    EXPECT_FALSE(channel->isConnected());
    EXPECT_EQ(standin.realtimeConnectionCount(), 0);
    EXPECT_TRUE(received(shop.userId).empty());
}

// Qt's message handler is a plain function without a context argument, so the target list has to
// be reachable through a global. Null means that messages are discarded.
std::vector<QString> *socketCapturedLines = nullptr;

void socketCaptureMessage(QtMsgType, const QMessageLogContext &, const QString &message) {
    if (socketCapturedLines) socketCapturedLines->push_back(message);
}

TEST_F(SocketServiceTest, LogsNeverShowTheToken) {
    const auto shop = demo::shop();
    auto auth = signIn(shop, demo::storeBattambangId());
    const QString token = auth->getAccessToken().value_or(QString());
    ASSERT_FALSE(token.isEmpty());

    std::vector<QString> lines;
    socketCapturedLines = &lines;
    const auto previous = qInstallMessageHandler(socketCaptureMessage);
    {
        // The scope destroys both services while the handler is still installed, so lines logged
        // during destruction are captured too. Together they go through an opening, a loss, a
        // retry, a disconnect and an opening that fails.
        auto channel = service(auth);
        await(channel->connect(shop.userId));
        standin.dropRealtimeConnections();
        waitUntil([&] { return timers->active(false) != nullptr; });
        FakeTimers::fire(timers->active(false));
        waitUntil([&] { return channel->isConnected(); });
        await(channel->disconnect());

        auto unreachable = service(auth, QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(closedPort())));
        await(unreachable->connect(shop.userId));
        await(unreachable->disconnect());
    }
    // The old handler returns before the pointer is cleared and before `lines` goes out of scope,
    // so no message can be written to a list that is gone.
    qInstallMessageHandler(previous);
    socketCapturedLines = nullptr;

    const QString address = QStringLiteral("ws://127.0.0.1:%1/ws/notifications").arg(standin.port());
    // Without this check the test would also pass if nothing were logged; at least one line must
    // contain the address without its query.
    bool addressLogged = false;
    for (const auto &line : lines) {
        EXPECT_FALSE(line.contains(QLatin1String("token="))) << line.toStdString();
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
        addressLogged = addressLogged || line.contains(address);
    }
    EXPECT_TRUE(addressLogged);
}

} // namespace
