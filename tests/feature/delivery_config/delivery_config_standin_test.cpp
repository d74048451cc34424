// The delivery repository and its holder against the stand-in: the document read and written,
// the administrator-only paths, the stand-in's refusals and the address lookups; the holder's
// sequences of states.

#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/delivery_config/data/delivery_config_repository_impl.h"
#include "feature/delivery_config/presentation/delivery_config_cubit.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace delivery_config;
using testing_support::await;
namespace demo = testing_support::demo;

namespace delivery_config_standin_test {

// Runs the delivery repository and its holder through a real client and session against a test
// server. The fixture signs in an account and returns a repository acting as that account; tests
// then compare what the repository returns with the requests the server received. The holder tests
// put a DeliveryConfigCubit over such a repository and look at the order of its states. Each test
// gets its own fixture, and so a server with no delivery document saved by another test.
struct DeliveryStandin : ::testing::Test {
    testing_support::StandinServer standin;

    // A client signed in as `account`, with the repository over it.
    std::shared_ptr<DeliveryConfigRepositoryImpl> repositoryAs(const demo::Account &account, std::optional<QString> store = std::nullopt) {
        // The address and app token must be in the config before the client is built from it.
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        // The in-memory stores keep the test's sign-in out of the machine's own secure store and
        // settings.
        auto session = std::make_shared<AuthService>(std::make_shared<testing_support::InMemorySecureStore>(),
                                                     std::make_shared<testing_support::InMemoryPreferences>());
        auto api = std::make_shared<ApiClient>(session, config);
        auth::AuthRepositoryImpl authRepo(api);
        // The inner await logs in, the outer one puts the result into the session. The client was
        // built on that same session, so calls made after this line go out as this account, and
        // the repository must not be used before it.
        await(session->setAuth(await(authRepo.login({account.identifier, account.password, store}))));
        sessions.push_back(session);
        return std::make_shared<DeliveryConfigRepositoryImpl>(api);
    }
    // Keeps each session alive for the whole test, also when a test signs in more than one
    // account. Being declared after `standin`, the list is released before the server is
    // destroyed.
    std::vector<std::shared_ptr<AuthService>> sessions;

    // The server's error code of a refused call ("forbidden" for 403, "validation_error" for
    // 422), or "" when the call went through.
    static QString refusal(const std::function<void()> &call) {
        try {
            call();
        } catch (const AppException &e) {
            // The kind of exception and the server's code are joined, as in
            // "UnauthorizedException/forbidden". Without a code the text still ends in a slash, so
            // it cannot be mistaken for the empty result of a successful call. Exceptions of other
            // types are not caught and fail the test.
            return e.kindName() + QLatin1Char('/') + e.code.value_or(QString());
        }
        return {};
    }

    // A document the server accepts and returns unchanged. It has a province rule and a commune
    // rule, each with a different optional key. Every call parses a new one, so a test can alter
    // its copy freely.
    static Json sampleDocument() {
        return Json::parse(R"({"platform":"mobile","country":"KH","delivery_mode":"area","base_delivery_fee":1.5,)"
                           R"("free_shipping_threshold":30.0,"cod_fee":0.5,"cod_min_order":5.0,"cod_max_order":150.0,)"
                           R"("cod_enabled":true,"cod_available_provinces":[],"area_price_rules":[)"
                           R"({"area_type":"province","area_id":"12","area_name":"Phnom Penh","fee":1.0,"cod_enabled":true},)"
                           R"({"area_type":"commune","area_id":"120101","area_name":"Tonle Basak","fee":0.75,"estimated_days":"1"}]})");
    }
};

// Every state the holder announces, in order.
struct RecordedDeliveryStates {
    QList<DeliveryConfigState> states;
    // Passed to the cubit as the listener's context. The listener also captures `this`, so the
    // recorder must stay where it was built; the QObject member rules out copying it.
    QObject context;
    explicit RecordedDeliveryStates(DeliveryConfigCubit &cubit) {
        // Only states announced after this call are recorded. The initial one is not among them,
        // so index 0 is the first change.
        cubit.listen(&context, [this](const DeliveryConfigState &, const DeliveryConfigState &now) { states << now; });
    }
    QList<DeliveryConfigStatus> statuses() const {
        QList<DeliveryConfigStatus> out;
        for (const auto &s : states) out << s.status;
        return out;
    }
};

// Answers every write with no data, so the holder keeps what it sent.
class SilentWriteRepository final : public DeliveryConfigRepository {
public:
    QCoro::Task<JsonValue> getConfig(QString, QString) override { co_return Json::object(); }
    QCoro::Task<JsonValue> upsertConfig(JsonValue document) override { co_return document; }
    QCoro::Task<QList<KhArea>> getDistricts(QString) override { co_return {}; }
    QCoro::Task<QList<KhArea>> getCommunes(QString) override { co_return {}; }
};

} // namespace delivery_config_standin_test

using namespace delivery_config_standin_test;

TEST_F(DeliveryStandin, DocumentPerScopeWrittenWholeAndReadBack) {
    auto repo = repositoryAs(demo::admin());
    EXPECT_EQ(*await(repo->getConfig("KH", "mobile")), Json::object()) << "nothing saved yet: no data";
    // Copied right after the read, because last() would name another request once the next call is
    // made.
    const auto request = standin.requests().last();
    EXPECT_EQ(request.query.queryItemValue("platform"), "mobile");
    EXPECT_EQ(request.query.queryItemValue("country"), "KH");

    const auto saved = await(repo->upsertConfig(sampleDocument()));
    EXPECT_EQ(*saved, sampleDocument()) << "the server answers the stored document";
    EXPECT_EQ(*await(repo->getConfig("KH", "mobile")), sampleDocument());

    // Changes the scope and also the mode, so the two stored documents can be told apart when they
    // are read back.
    auto other = sampleDocument();
    other["platform"] = "web";
    other["country"] = "SG";
    other["delivery_mode"] = "base";
    await(repo->upsertConfig(other));
    EXPECT_EQ(*await(repo->getConfig("KH", "mobile")), sampleDocument()) << "one document per platform and country";
    EXPECT_EQ(await(repo->getConfig("SG", "web"))->at("delivery_mode"), "base");
}

TEST_F(DeliveryStandin, AdministratorsOnlyAndValuesARealServerRefuses) {
    auto seller = repositoryAs(demo::seller(), demo::storePhnomPenhId());
    EXPECT_EQ(refusal([&] { await(seller->getConfig("KH", "mobile")); }), "UnauthorizedException/forbidden");
    // The document is one an administrator can save, so the refusal comes from the account and not
    // from the content.
    EXPECT_EQ(refusal([&] { await(seller->upsertConfig(sampleDocument())); }), "UnauthorizedException/forbidden");

    auto admin = repositoryAs(demo::admin());
    struct Case {
        const char *key;
        Json value;
    };
    // Each entry spoils one key of an otherwise valid document. The server is stricter than the
    // form's reader: a fee sent as text is refused, so amounts must go out as numbers. A rule's id
    // must also suit its type: "12" is a province's id, so a district rule may not carry it.
    const std::vector<Case> refused{
        {"platform", "ios"},          {"country", "TH"},         {"delivery_mode", "AREA"},
        {"base_delivery_fee", -1.0},  {"cod_fee", "1"},          {"cod_enabled", "true"},
        {"cod_available_provinces", Json::array({12})},
        {"area_price_rules", Json::parse(R"([{"area_type":"district","area_id":"12","area_name":"x","fee":1.0}])")},
        {"area_price_rules", Json::parse(R"([{"area_type":"province","area_id":"12","area_name":"x","fee":-2.0}])")},
        {"area_price_rules", Json::parse(R"([{"area_type":"city","area_id":"12","area_name":"x","fee":1.0}])")},
    };
    for (const auto &c : refused) {
        // Starts from a new valid document on each pass, so one bad value never hides behind an
        // earlier one.
        auto document = sampleDocument();
        document[c.key] = c.value;
        EXPECT_EQ(refusal([&] { await(admin->upsertConfig(document)); }), "ValidationException/validation_error") << c.key << " " << c.value.dump();
    }
    // The server began without a document, so an empty answer shows that none of the refused ones
    // was stored, not even in part.
    EXPECT_EQ(*await(admin->getConfig("KH", "mobile")), Json::object()) << "nothing refused was stored";
}

TEST_F(DeliveryStandin, DistrictsAndCommunesForAnySignedInUser) {
    auto seller = repositoryAs(demo::seller(), demo::storePhnomPenhId());
    const auto districts = await(seller->getDistricts("12"));
    ASSERT_EQ(districts.size(), 4);
    EXPECT_EQ(districts.first(), (KhArea{"1201", "Chamkar Mon", QStringLiteral("ចំការមន")}));
    // An id extends its parent's by two digits: province "12", district "1201", commune "120101".
    for (const auto &district : districts) EXPECT_TRUE(district.id.startsWith("12") && district.id.size() == 4);
    EXPECT_EQ(standin.requests().last().query.queryItemValue("province_id"), "12");

    // The communes come wrapped as {"data": [...]}.
    const auto communes = await(seller->getCommunes("1201"));
    ASSERT_EQ(communes.size(), 3);
    for (const auto &commune : communes) EXPECT_TRUE(commune.id.startsWith("1201"));
    EXPECT_EQ(standin.requests().last().query.queryItemValue("district_id"), "1201");
    // A province with no districts on the server gives an empty list, not an exception.
    EXPECT_TRUE(await(seller->getDistricts("24")).isEmpty());
}

TEST_F(DeliveryStandin, HolderLoadsSavesAndKeepsItsDocumentOnFailure) {
    auto admin = repositoryAs(demo::admin());
    auto cubit = std::make_shared<DeliveryConfigCubit>(admin);
    // Must be attached before the first load, or the indexes used below would shift. It is built
    // after the cubit and therefore destroyed before it.
    RecordedDeliveryStates seen(*cubit);
    EXPECT_EQ(toString(cubit->state().status), "DeliveryConfigStatus.initial");

    await(cubit->load());
    await(cubit->load());
    EXPECT_EQ(seen.statuses(), (QList{DeliveryConfigStatus::loading, DeliveryConfigStatus::loaded, DeliveryConfigStatus::loading,
                                      DeliveryConfigStatus::loaded}))
        << "every emit is announced, also one equal to the last";
    EXPECT_EQ(*cubit->state().config, Json::object());

    EXPECT_TRUE(await(cubit->save(sampleDocument())));
    // The two loads announced states 0 to 3, so the first state of the save is at index 4.
    EXPECT_EQ(seen.states.at(4).status, DeliveryConfigStatus::saving);
    EXPECT_EQ(*seen.states.at(4).config, Json::object()) << "the config stays while saving";
    EXPECT_EQ(cubit->state().status, DeliveryConfigStatus::loaded);
    EXPECT_EQ(*cubit->state().config, sampleDocument());

    // A refused write: error with the server's text, the saved document kept; the next state has no error.
    auto broken = sampleDocument();
    broken["country"] = "TH";
    // Holding the earlier document keeps it alive, so a new one cannot land on the same address
    // and pass the comparison below by chance.
    const JsonValue before = cubit->state().config;
    // A failed save returns false and leaves its reason in the state; it does not throw.
    EXPECT_FALSE(await(cubit->save(broken)));
    EXPECT_EQ(cubit->state().status, DeliveryConfigStatus::error);
    ASSERT_TRUE(cubit->state().error);
    EXPECT_FALSE(cubit->state().error->isEmpty());
    EXPECT_EQ(&cubit->state().config.get(), &before.get()) << "the same document: the form is not refilled";
    await(cubit->load());
    // The last state is the finished load and the one before it is its start. The old error must
    // be gone by then, before any answer has come.
    EXPECT_EQ(seen.states.at(seen.states.size() - 2).status, DeliveryConfigStatus::loading);
    EXPECT_FALSE(seen.states.at(seen.states.size() - 2).error);

    // A first load that fails: error, empty config, the failure's text.
    auto refused = std::make_shared<DeliveryConfigCubit>(repositoryAs(demo::seller(), demo::storePhnomPenhId()));
    await(refused->load());
    EXPECT_EQ(refused->state().status, DeliveryConfigStatus::error);
    EXPECT_EQ(*refused->state().config, Json::object());
    EXPECT_TRUE(refused->state().error && !refused->state().error->isEmpty());

    // A write answered without data leaves the sent document in force.
    auto silent = std::make_shared<DeliveryConfigCubit>(std::make_shared<SilentWriteRepository>());
    EXPECT_TRUE(await(silent->save(sampleDocument())));
    EXPECT_EQ(*silent->state().config, sampleDocument());
}

TEST_F(DeliveryStandin, AnswerAfterCloseChangesNothing) {
    auto cubit = std::make_shared<DeliveryConfigCubit>(repositoryAs(demo::admin()));
    // The hold has to be in place before the load starts, otherwise the answer could arrive before
    // the cubit is closed.
    standin.holdAnswers("admin/delivery-config");
    auto load = cubit->load();
    // Waits until the server has the request and is keeping its answer back, so that the close
    // falls between the two.
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    cubit->close();
    standin.releaseHeldAnswers();
    // The load is run to its end after the close, so its answer has had every chance to change the
    // state before the check.
    await(std::move(load));
    // `loading` was set before the close. Neither `loaded` nor `error` may follow it.
    EXPECT_EQ(cubit->state().status, DeliveryConfigStatus::loading);
}
