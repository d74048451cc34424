#include "core/services/device_id_service.h"

#include "support/async.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

class MemoryPreferences final : public Preferences {
public:
    std::optional<QString> getString(const QString &key) const override {
        return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
    }
    bool setString(const QString &key, const QString &value) override {
        ++writes;
        if (failWrites) return false;
        values[key] = value;
        return true;
    }
    bool remove(const QString &key) override { return values.remove(key) > 0; }
    bool contains(const QString &key) const override { return values.contains(key); }

    QHash<QString, QString> values;
    int writes = 0;
    bool failWrites = false;
};

const QString kKey = QStringLiteral("orvane_store_device_uuid");

class DeviceIdServiceTest : public ::testing::Test {
protected:
    void SetUp() override { DeviceIdService::resetForTests(); }
    void TearDown() override { DeviceIdService::resetForTests(); }

    // A fresh start of the application with the given preference store.
    std::shared_ptr<DeviceIdService> start(const std::shared_ptr<MemoryPreferences> &preferences) {
        DeviceIdService::resetForTests();
        return testing_support::await(DeviceIdService::init(preferences));
    }

    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
};

TEST_F(DeviceIdServiceTest, FirstInitCreatesAndSavesTheId) {
    EXPECT_EQ(DeviceIdService::instance(), nullptr);
    auto service = testing_support::await(DeviceIdService::init(preferences));
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(DeviceIdService::instance(), service);
    EXPECT_EQ(preferences->values.value(kKey), service->deviceId());

    // A second init in the same process gives the same instance and writes nothing.
    EXPECT_EQ(testing_support::await(DeviceIdService::init(preferences)), service);
    EXPECT_EQ(preferences->writes, 1);
}

TEST_F(DeviceIdServiceTest, SavedIdSurvivesARestartAndRemovingItMakesANewOne) {
    const QString first = start(preferences)->deviceId();
    EXPECT_EQ(start(preferences)->deviceId(), first);
    EXPECT_EQ(preferences->writes, 1);

    preferences->remove(kKey);
    const QString second = start(preferences)->deviceId();
    EXPECT_NE(second, first);

    preferences->values[kKey] = QString();
    EXPECT_NE(start(preferences)->deviceId(), second);
}

TEST_F(DeviceIdServiceTest, GeneratedIdsAreDistinctVersion4Uuids) {
    static const QRegularExpression uuid(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    QSet<QString> seen;
    QSet<QChar> variants;
    for (int i = 0; i < 200; ++i) {
        const QString id = start(std::make_shared<MemoryPreferences>())->deviceId();
        ASSERT_TRUE(uuid.match(id).hasMatch()) << id.toStdString();
        seen << id;
        variants << id.at(19);
    }
    EXPECT_EQ(seen.size(), 200);
    EXPECT_GT(variants.size(), 1); // the variant keeps two random bits
}

TEST_F(DeviceIdServiceTest, FailingWriteFailsInitAndLeavesNoInstance) {
    preferences->failWrites = true;
    EXPECT_THROW(testing_support::await(DeviceIdService::init(preferences)), DeviceIdError);
    EXPECT_EQ(DeviceIdService::instance(), nullptr);
    EXPECT_THROW(testing_support::await(DeviceIdService::init(nullptr)), DeviceIdError);
    EXPECT_EQ(DeviceIdService::instance(), nullptr);
}

} // namespace
