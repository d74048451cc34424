#include "core/services/auth_service.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/sample_session.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

using testing_support::await;

namespace {

using testing_support::sessionOf;

// A machine without a Secret Service: the key store answers "not available" to every call.
struct NoKeyStore : ::testing::Test {
    std::shared_ptr<testing_support::InMemorySecureStore> secure = [] {
        auto store = std::make_shared<testing_support::InMemorySecureStore>();
        store->unavailable = true;
        return store;
    }();
    std::shared_ptr<testing_support::InMemoryPreferences> prefs = std::make_shared<testing_support::InMemoryPreferences>();
    std::shared_ptr<AuthService> service = std::make_shared<AuthService>(secure, prefs);
    int announcements = 0;

    void SetUp() override {
        QObject::connect(service.get(), &AuthService::userChanged, [this] { ++announcements; });
    }
};

TEST_F(NoKeyStore, FirstStartSaysSoAndKeepsTheSessionInMemory) {
    const QString shift = QString::fromUtf8(json::dump(AuthService::posShiftToJson(pos::PosShiftEntity{})));
    prefs->setString(QString::fromLatin1(AuthService::kShiftKey), shift);
    {
        testing_support::LogCapture log;
        await(service->init());
        EXPECT_TRUE(log.contains(QStringLiteral("[AuthService] Key store not available; the session is kept in memory only")))
            << log.text().toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("unreadable"))) << log.text().toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Could not delete"))) << log.text().toStdString();
    }
    // Nothing was unreadable: nothing is deleted and nobody is announced; the shift comes back.
    EXPECT_EQ(secure->removeCount, 0);
    EXPECT_EQ(announcements, 0);
    EXPECT_TRUE(service->posShift());
    EXPECT_EQ(prefs->getString(QString::fromLatin1(AuthService::kShiftKey)), shift);

    // Signing in works for this run; the store is not asked again and again.
    {
        testing_support::LogCapture log;
        await(service->setAuth(sessionOf(QStringLiteral("u1"))));
        EXPECT_FALSE(log.contains(QStringLiteral("could not be stored"))) << log.text().toStdString();
    }
    EXPECT_EQ(service->getAccessToken(), QStringLiteral("access-u1"));
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(secure->writeCount, 1);
    EXPECT_TRUE(secure->values.isEmpty());
    EXPECT_FALSE(prefs->getString(QString::fromLatin1(AuthService::kSessionKey)));  // never plain text

    await(service->logout());
    EXPECT_FALSE(service->getAccessToken());
    EXPECT_EQ(announcements, 2);
}

} // namespace
