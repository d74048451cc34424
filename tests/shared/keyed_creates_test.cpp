// New records that the server cannot tell from a second one (no unique code or name is sent), made
// again by the same holder after the answer to the first was lost: each is stored once, a form
// with a file as well as a JSON body.
#include "shared/request_key.h"

#include "backend.h"
#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/services/device_id_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/banner/data/banner_repository_impl.h"
#include "feature/category/data/category_repository_impl.h"
#include "feature/category/presentation/platform/super_admin_category_cubit.h"
#include "feature/location/data/location_repository_impl.h"
#include "feature/platform_notification/data/platform_notification_repository_impl.h"
#include "feature/pos/data/pos_repository_impl.h"
#include "feature/promotion/data/repositories/promotion_repository_impl.h"
#include "feature/spin/data/spin_admin_repository_impl.h"
#include "feature/store/data/repositories/store_bakong_repository_impl.h"
#include "feature/subscription/data/repositories/admin_subscription_repository_impl.h"
#include "feature/warehouse/data/repositories/warehouse_repository_impl.h"
#include "marketplace_server.h"
#include "seed/inventory_seed.h"
#include "seed/location_seed.h"
#include "seed/pos_seed.h"
#include "seed/promotion_seed.h"
#include "seed/store_plan_seed.h"
#include "seed/store_seed.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/resetting_proxy.h"
#include "support/standin_fixture.h"

#include <nlohmann/json.hpp>

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace keyed_creates_test {

using testing_support::await;
namespace demo = testing_support::demo;

// One press of a holder's create, true when it went through; the holder is built once over
// `client` and kept for the retry.
using Press = std::function<bool()>;

// A repository's create as a press: a failure is an exception.
template <class Call>
Press pressOf(Call call) {
    // The call is copied into the press together with the repository and payload it captured, so
    // each press repeats the same entries through the same holder. Only AppException counts as a
    // failed press; another exception would leave the press and fail the test.
    return [call] {
        try {
            call();
            return true;
        } catch (const AppException &) {
            return false;
        }
    };
}

// One kind of record to create, with who may create it and where to count the result.
struct Row {
    const char *name;
    bool admin;          // else PP01's owner
    QString collection;  // where the stand-in stores what is made
    int made;            // records one create stores
    // Builds the holder over the given client and returns its press. It is called once for a row,
    // so the retry comes from the object that made the first attempt.
    std::function<Press(std::shared_ptr<ApiClient>)> holder;
};

struct KeyedCreates : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<testing_support::InMemoryPreferences> preferences = std::make_shared<testing_support::InMemoryPreferences>();
    std::shared_ptr<AuthService> session =
        std::make_shared<AuthService>(std::make_shared<testing_support::InMemorySecureStore>(), preferences);

    void SetUp() override {
        // The device id is static state shared by the process. It is cleared before it is set up
        // from this test's own preferences, and again in TearDown() so the next test does not
        // inherit it.
        DeviceIdService::resetForTests();
        await(DeviceIdService::init(preferences));
    }
    void TearDown() override { DeviceIdService::resetForTests(); }

    std::shared_ptr<ApiClient> clientFor(const QUrl &base) const {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = base;
        config.appToken = standin.appToken();
        return std::make_shared<ApiClient>(session, config);
    }
    void signIn(bool admin) {
        const auto account = admin ? demo::admin() : demo::seller();
        const QString store = admin ? QString() : demo::storePhnomPenhId();
        auth::AuthRepositoryImpl authRepo(clientFor(standin.baseUrl()));
        await(session->setAuth(await(authRepo.login({account.identifier, account.password, store}))));
    }
    int stored(const QString &collection) { return int(standin.server().backend().documents().all(collection).size()); }
};

// Every row goes through the same three presses: the first is stored but its answer is cut off,
// the second must not add anything, and the third must make a new record.
TEST_F(KeyedCreates, ACreateSentAgainAfterItsAnswerWasLostIsStoredOnce) {
    // A store on a paid plan, for an extension an administrator gives by hand.
    Json paid;
    // The loop runs to the end, so the last subscription that is not basic is used. If there is
    // none, `paid` stays null and the assertion below stops the test.
    for (const auto &subscription : standin.server().backend().documents().all(standin::seed::kStoreSubscriptions))
        if (subscription.value("tier", std::string()) != "basic") paid = subscription;
    ASSERT_TRUE(paid.is_object());
    const QString paidStore = QString::fromStdString(paid.value("store_id", std::string()));
    const Row rows[] = {
        {"store location", false, QStringLiteral("locations"), 1,
         [](std::shared_ptr<ApiClient> client) -> Press {
             // The repository is made outside the press and captured by it. Made inside, each
             // press would have a new holder, and the retry would no longer come from the one that
             // lost its answer.
             auto repo = std::make_shared<location::LocationRepositoryImpl>(client);
             location::CreateLocationPayload payload;
             payload.name = QStringLiteral("Riverside");
             payload.addressLine1 = QStringLiteral("12 Sisowath Quay");
             return pressOf([repo, payload] { await(repo->createLocation(payload)); });
         }},
        {"warehouse without a code", false, QStringLiteral("warehouses"), 1,
         [](std::shared_ptr<ApiClient> client) -> Press {
             auto repo = std::make_shared<warehouse::WarehouseRepositoryImpl>(client);
             // `code` is left out on purpose: this row is about a warehouse that has none.
             const warehouse::CreateWarehousePayload payload{.name = QStringLiteral("Annex"),
                                                             .locationId = standin::seed::locationSeedId(1, 2),
                                                             .type = WarehouseType::storage,
                                                             .isDefault = false};
             return pressOf([repo, payload] { await(repo->createWarehouse(payload)); });
         }},
        {"warehouse zone", false, standin::seed::kWarehouseNodes, 1,
         [](std::shared_ptr<ApiClient> client) -> Press {
             auto repo = std::make_shared<warehouse::WarehouseRepositoryImpl>(client);
             // A zone is created inside a warehouse, so the id of one from the seed data goes
             // along with the payload.
             const QString id = standin::seed::posSeedId(1, standin::seed::kPosWarehouseKind, 1);
             const warehouse::CreateLocationPayload payload{.name = QStringLiteral("Zone"), .code = QStringLiteral("AX-Z"),
                                                            .type = LocationType::zone};
             return pressOf([repo, id, payload] { await(repo->createLocation(id, payload)); });
         }},
        {"Bakong account", false, standin::seed::kBakongAccounts, 1,
         [](std::shared_ptr<ApiClient> client) -> Press {
             auto repo = std::make_shared<store::StoreBakongRepositoryImpl>(client);
             store::StoreBakongAccountCreateBody body;
             body.accountId = QStringLiteral("fresh@wing");
             body.email = QStringLiteral("new@orvane.test");
             body.currency = store::BakongAccountCurrency::khr;
             return pressOf([repo, body] { await(repo->createAccount(body)); });
         }},
        {"terminal without a code", false, QStringLiteral("pos_terminals"), 1,
         [](std::shared_ptr<ApiClient> client) -> Press {
             auto repo = std::make_shared<pos::PosRepositoryImpl>(client);
             return pressOf([repo] {
                 await(repo->createTerminal(std::nullopt, QStringLiteral("Till 9"), pos::PosTerminalStatus::active, std::nullopt));
             });
         }},
        {"batch of coupons", false, standin::seed::kCoupons, 2,
         [](std::shared_ptr<ApiClient> client) -> Press {
             auto repo = std::make_shared<promotion::PromotionRepositoryImpl>(client);
             // One request makes two coupons, which is why this row's `made` is 2: the count must
             // stand at before + 2 after both the lost answer and the retry, and at before + 4
             // after the third press.
             const JsonValue body = Json{{"name", "Bulk"}, {"code_prefix", "BK"}, {"count", 2}, {"discount_type", "percent"}, {"amount", 5.0}};
             return pressOf([repo, body] { await(repo->bulkGenerateCoupons(body)); });
         }},
        {"store category", false, QStringLiteral("pos_categories"), 1,
         [](std::shared_ptr<ApiClient> client) -> Press {
             auto repo = std::make_shared<category::CategoryRepositoryImpl>(client);
             category::CategoryCreateRequest request;
             request.name = QStringLiteral("Cold drinks");
             return pressOf([repo, request] { await(repo->createCategory(request)); });
         }},
        {"platform notification", true, QStringLiteral("platform_notifications"), 1,
         [](std::shared_ptr<ApiClient> client) -> Press {
             auto repo = std::make_shared<platform_notification::PlatformNotificationRepositoryImpl>(client);
             platform_notification::SendNotificationRequest request;
             request.category = platform_notification::PlatformNotificationCategory::promotional;
             request.title = platform_notification::LocalizedText{.en = QStringLiteral("Sale"), .km = QStringLiteral("ការលក់")};
             request.message = platform_notification::LocalizedText{.en = QStringLiteral("Starts tomorrow"), .km = {}};
             request.targetType = platform_notification::PlatformNotificationTarget::customer;
             // The time is worked out once, when the holder is built. Worked out inside the press,
             // it would differ from one press to the next, and the retry would no longer send the
             // same entries.
             request.scheduleAt = QDateTime::currentDateTime().addDays(1);
             return pressOf([repo, request] { await(repo->send(request)); });
         }},
        {"notification template", true, QStringLiteral("notification_templates"), 1,
         [](std::shared_ptr<ApiClient> client) -> Press {
             // The same repository class as in the row above, but another create that stores into
             // another collection, so it needs its own row.
             auto repo = std::make_shared<platform_notification::PlatformNotificationRepositoryImpl>(client);
             platform_notification::TemplatePayload payload;
             payload.name = QStringLiteral("Night work");
             payload.category = platform_notification::PlatformNotificationCategory::systemAlert;
             payload.title = {QStringLiteral("Maintenance"), QStringLiteral("ការថែទាំ")};
             payload.message = {QStringLiteral("Tonight"), QString()};
             return pressOf([repo, payload] { await(repo->createTemplate(payload)); });
         }},
        {"platform category", true, QStringLiteral("platform_categories"), 1,
         [](std::shared_ptr<ApiClient> client) -> Press {
             auto cubit = std::make_shared<category::SuperAdminCategoryCubit>(client);
             // The cubit's create() reports success through its result, so that result is the
             // press's answer and pressOf(), which listens for exceptions, is not needed.
             return [cubit] { return await(cubit->create({{"name", QString("Gadgets")}, {"status", QString("active")}})); };
         }},
        {"banner with its picture", true, QStringLiteral("banners"), 1,
         [](std::shared_ptr<ApiClient> client) -> Press {
             auto repo = std::make_shared<banner::BannerRepositoryImpl>(client);
             // QTemporaryDir deletes its folder when it is destroyed and cannot be copied, while a
             // Press must be copyable. A shared pointer meets both needs.
             auto folder = std::make_shared<QTemporaryDir>();
             banner::BannerCreateRequest request;
             request.image = folder->filePath(QStringLiteral("hero.jpg"));
             // The picture has to be on disk before the first press; QImage picks the format from
             // the .jpg ending.
             QImage(95, 32, QImage::Format_RGB32).save(request.image);
             request.title = QStringLiteral("Rainy season");
             // `folder` is not used in the call. It is captured to keep the picture's folder in
             // place for as long as the press can be repeated.
             return pressOf([repo, folder, request] { await(repo->createBanner(request)); });
         }},
        {"plan extension", true, standin::seed::kStorePlanTimeline, 1,
         [paidStore](std::shared_ptr<ApiClient> client) -> Press {
             // The only holder that needs a value found at run time: the paid store's id is
             // captured by copy, while the other rows capture nothing.
             auto repo = std::make_shared<subscription::AdminSubscriptionRepositoryImpl>(client);
             return pressOf([repo, paidStore] { await(repo->extend(paidStore, 30, QStringLiteral("Goodwill"))); });
         }},
        {"spin game", true, QStringLiteral("spin_games"), 1,
         [](std::shared_ptr<ApiClient> client) -> Press {
             auto repo = std::make_shared<spin::SpinAdminRepositoryImpl>(client);
             return pressOf([repo] { await(repo->createGame(Json{{"name", "Lucky wheel"}})); });
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Rows alternate between the seller and the administrator, so the shared session is signed
        // in afresh for each.
        signIn(row.admin);
        // A new proxy for each row brings a new reset: it cuts off one answer and lets later ones
        // through.
        testing_support::ResettingProxy proxy(standin.port(), 1);
        const Press press = row.holder(clientFor(proxy.baseUrl()));
        // The collection may already hold seeded records, so the checks compare against this count
        // and not against fixed totals.
        const int before = stored(row.collection);
        EXPECT_FALSE(press());
        // Shows that the press failed because its answer was cut off, not because the request was
        // turned down. Without that the rest of the row would prove nothing.
        ASSERT_EQ(proxy.resetCount(), 1);
        // The record must already be there, otherwise the retry would simply be the first create
        // to succeed.
        EXPECT_EQ(stored(row.collection), before + row.made) << "made all the same";
        // The proxy has used its reset, so this answer arrives. The unchanged count below shows
        // that the server took the request for the one it had already stored.
        EXPECT_TRUE(press());
        EXPECT_EQ(stored(row.collection), before + row.made);
        // After a success the same entries are a new record.
        EXPECT_TRUE(press());
        // The holder must not treat a press after a success as one more retry: a plain row ends at
        // before + 2, the coupons at before + 4.
        EXPECT_EQ(stored(row.collection), before + 2 * row.made);
    }
}

} // namespace keyed_creates_test
