#include "keychain_secure_store.h"

#include "core/utils/json.h"
#include "core/services/auth_response.h"
#include "feature/auth/data/auth_json.h"
#include "support/async.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QUuid>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testing_support::await;

namespace {

using namespace std::chrono_literals;

bool secretServiceRuns() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QDBusReply<bool> running =
        bus.interface()->isServiceRegistered(QString::fromLatin1(KeychainSecureStore::kSecretServiceName));
    return running.isValid() && running.value();
}

// The real key store: runs where a Secret Service answers on the session bus (scripts/test starts
// a throwaway one for the run). An entry of its own, so a developer's stored session stays as it is.
TEST(KeychainSecureStoreTest, StoresReadsBackAndDeletesASession) {
    if (!secretServiceRuns())
        GTEST_SKIP() << "no Secret Service on the session bus (scripts/test starts one when gnome-keyring is installed)";
    KeychainSecureStore store;
    const QString key = QStringLiteral("test_session_") + QUuid::createUuid().toString(QUuid::WithoutBraces);

    auth::AuthResponse session;
    session.accessToken = QStringLiteral("access-") + key;
    session.refreshToken = QStringLiteral("refresh-") + key;
    session.user = auth::User{QStringLiteral("u1"), QStringLiteral("dara"), QStringLiteral("Dara"), QStringLiteral("Sok"),
                              std::nullopt, std::nullopt, std::nullopt};
    const QString text = QString::fromUtf8(json::dump(toJson(session)));

    EXPECT_EQ(await(store.read(key), 20s), std::nullopt);
    await(store.write(key, text), 20s);
    const auto back = await(store.read(key), 20s);
    ASSERT_TRUE(back);
    EXPECT_EQ(auth::authResponseFromJson(json::parse(back->toUtf8())), session);

    await(store.remove(key), 20s);
    EXPECT_EQ(await(store.read(key), 20s), std::nullopt);
    EXPECT_NO_THROW(await(store.remove(key), 20s));  // deleting what is gone leaves it gone
}

// Without a bus there is nobody to ask: every call says the key store is not available.
TEST(KeychainSecureStoreTest, WithoutASecretServiceEveryCallIsUnavailable) {
    KeychainSecureStore store(QDBusConnection(QStringLiteral("not-connected")));
    EXPECT_THROW(await(store.read(QStringLiteral("k")), 5s), SecureStoreUnavailable);
    EXPECT_THROW(await(store.write(QStringLiteral("k"), QStringLiteral("v")), 5s), SecureStoreUnavailable);
    EXPECT_THROW(await(store.remove(QStringLiteral("k")), 5s), SecureStoreUnavailable);
}

} // namespace
