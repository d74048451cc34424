// The store profile repository against the stand-in: the bodies it sends, the answers it reads,
// the rights of the server.
#include "feature/store/data/repositories/store_repository_impl.h"
#include "store_test_images.h"
#include "marketplace_server.h"
#include "routes/router.h"
#include "seed/store_seed.h"
#include "support/recorded_form.h"
#include "store_standin_session.h"

#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace store_repository_standin_test {

using namespace store;
using testing_support::await;
namespace demo = testing_support::demo;

struct StoreRepositoryStandin : ::testing::Test, store_test_support::StoreStandinSession {
    std::shared_ptr<StoreRepositoryImpl> repo = std::make_shared<StoreRepositoryImpl>(api);
    QTemporaryDir files;
    void SetUp() override { signInAs(demo::seller(), demo::storePhnomPenhId()); }
};

TEST_F(StoreRepositoryStandin, ReadsTheSeededProfileAndKyc) {
    const StoreModel s = await(repo->getStore(demo::storePhnomPenhId()));
    EXPECT_EQ(s.code, QStringLiteral("PP01"));
    EXPECT_EQ(s.kycStatus, KYCStatus::approved);
    EXPECT_EQ(s.contactEmail, QStringLiteral("pp01@orvane.test"));
    const auto kyc = await(repo->getKycStatus(demo::storePhnomPenhId()));
    ASSERT_TRUE(kyc);
    EXPECT_EQ(kyc->status, KYCStatus::approved);
    // A path with a leading slash reaches the same route.
    EXPECT_EQ(testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("stores/") + demo::storePhnomPenhId()).size(), 1);
}

TEST_F(StoreRepositoryStandin, KycIsNoneWithoutARecordOrOnAnyFailure) {
    // From here the session stands at Siem Reap, so Phnom Penh counts as another store although
    // the account is the same.
    signInAs(demo::seller(), demo::storeSiemReapId());
    EXPECT_FALSE(await(repo->getKycStatus(demo::storeSiemReapId())));  // 404
    EXPECT_FALSE(await(repo->getKycStatus(demo::storePhnomPenhId())));  // another store's: 404 too
    EXPECT_FALSE(await(repo->getKycStatus(QStringLiteral("a/b"))));     // refused before sending
}

TEST_F(StoreRepositoryStandin, StoreAnswerNestedUnderStoreReadsTheSame) {
    // The record sits one level down, under "store". Read at the outer level it would lack _id,
    // name and code, which the reader requires.
    standin.server().router().add(QStringLiteral("GET"), QStringLiteral("stores/nestedstore"), standin::Access::of(standin::Caller::session),
                                  [](const standin::Request &) {
                                      return standin::envelope({{"store", {{"_id", "x"}, {"name", "Inner"}, {"code", "IN01"}}}});
                                  });
    EXPECT_EQ(await(repo->getStore(QStringLiteral("nestedstore"))).name, QStringLiteral("Inner"));
}

TEST_F(StoreRepositoryStandin, JsonSaveSendsNoNullKeysAndReadsTheSavedRecord) {
    UpdateStorePayload p;
    p.name = QStringLiteral("Central Mart");
    p.address = QStringLiteral("Street 1");
    p.status = Status::inactive;
    const StoreModel saved = await(repo->updateStore(demo::storePhnomPenhId(), p));
    EXPECT_EQ(saved.name, QStringLiteral("Central Mart"));
    EXPECT_EQ(saved.status, Status::inactive);
    // The description was not in the body, so the seeded text stands.
    EXPECT_EQ(saved.description, QStringLiteral("Household goods and snacks near Central Market"));  // untouched
    // Three keys out of nine: toJson writes null for the fields that are not set, and the
    // repository leaves those out before sending.
    EXPECT_EQ(lastBody(QStringLiteral("PATCH"), demo::storePhnomPenhId()),
              QByteArray(R"({"name":"Central Mart","address":"Street 1","status":"inactive"})"));
    EXPECT_TRUE(lastContentType(QStringLiteral("PATCH"), demo::storePhnomPenhId()).startsWith(QStringLiteral("application/json")));
}

TEST_F(StoreRepositoryStandin, ImagesGoAsMultipartTextFieldsThenLogoThenBanner) {
    // The names given here come back in the file parts checked below, together with the image
    // type.
    const QString logo = store_test_support::writeJpeg(files.filePath(QStringLiteral("logo.jpg")), 64, 64);
    const QString banner = store_test_support::writeJpeg(files.filePath(QStringLiteral("banner.jpg")), 160, 90);
    UpdateStorePayload p;
    p.name = QStringLiteral("Pictured");
    p.phone = QStringLiteral("012 345 678");
    p.logoPath = logo;
    p.bannerPath = banner;
    const StoreModel saved = await(repo->updateStore(demo::storePhnomPenhId(), p));
    const auto sent = testing_support::requestsTo(standin, QStringLiteral("PATCH"), demo::storePhnomPenhId());
    ASSERT_EQ(sent.size(), 1);
    QStringList names;
    // A file part becomes text such as "logo=logo.jpg:image/jpeg" and a text part just its name,
    // so one list checks order, file names and types at once.
    for (const auto &part : testing_support::formPartsOf(sent.last())) names << part.name + (part.fileName.isEmpty() ? "" : "=" + part.fileName + ":" + part.contentType);
    // The unset address, status and other fields have no part at all. The picture parts are called
    // logo and banner, although the JSON key for the latter is banner_url.
    EXPECT_EQ(names, (QStringList{QStringLiteral("name"), QStringLiteral("phone"), QStringLiteral("logo=logo.jpg:image/jpeg"),
                                  QStringLiteral("banner=banner.jpg:image/jpeg")}));
    ASSERT_TRUE(saved.logo && saved.bannerUrl);
    EXPECT_TRUE(saved.bannerUrl->startsWith(QStringLiteral("http://127.0.0.1:"))) << saved.bannerUrl->toStdString();
    // Both pictures went up in one request, yet each must get an address of its own.
    EXPECT_NE(*saved.logo, *saved.bannerUrl);
}

TEST_F(StoreRepositoryStandin, FailuresReachTheCaller) {
    UpdateStorePayload p;
    p.name = QStringLiteral("Ok");
    // No file is written under this name, so the save fails while the form is being put together,
    // with the same exception type as a refusal by the server.
    p.bannerPath = files.filePath(QStringLiteral("gone.jpg"));
    EXPECT_THROW(await(repo->updateStore(demo::storePhnomPenhId(), p)), ValidationException);
    EXPECT_EQ(standin.requestCount(QStringLiteral("stores/") + demo::storePhnomPenhId()), 0);  // nothing was sent

    // Without this reset the missing file would fail the save again, and the status would not
    // reach the server.
    p.bannerPath.reset();
    p.status = Status::pending;  // an active store cannot put itself under review
    EXPECT_THROW(await(repo->updateStore(demo::storePhnomPenhId(), p)), ValidationException);
    EXPECT_THROW(await(repo->getStore(QStringLiteral("../x"))), ValidationException);
    // Another store is reported as not found, not as forbidden.
    EXPECT_THROW(await(repo->getStore(demo::storeBattambangId())), NotFoundException);  // not the caller's store
}

TEST_F(StoreRepositoryStandin, SavingNeedsStoreUpdate) {
    // This account may read the store but lacks the right to update it.
    signInAs(addSettingsReader(), demo::storePhnomPenhId());
    EXPECT_EQ(await(repo->getStore(demo::storePhnomPenhId())).code, QStringLiteral("PP01"));  // reading is open to the store's staff
    UpdateStorePayload p;
    p.name = QStringLiteral("Taken over");
    EXPECT_THROW(await(repo->updateStore(demo::storePhnomPenhId(), p)), UnauthorizedException);  // 403
    // Read once more to show that the refused save left the stored name alone.
    EXPECT_EQ(await(repo->getStore(demo::storePhnomPenhId())).name, QStringLiteral("Phnom Penh Central"));
}

} // namespace store_repository_standin_test
