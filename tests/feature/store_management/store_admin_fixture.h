#pragma once

// The store administration against the stand-in, signed in as the platform administrator, with
// the real repository in the locator and the shipped texts.

#include "feature/product/product_screens_fixture.h"
#include "feature/store_management/data/store_management_repository_impl.h"
#include "support/recorded_requests.h"

namespace store_admin_testing {

inline QString pp01() { return testing_support::demo::storePhnomPenhId(); }

struct StoreAdminScreens : product_testing::ProductScreens {
    std::shared_ptr<store_management::StoreManagementRepositoryImpl> repo;

    void SetUp() override {
        ProductScreens::SetUp();
        signInAs(testing_support::demo::admin(), std::nullopt);
    }

    void signInAs(const testing_support::demo::Account &account, std::optional<QString> storeId) {
        stopScreens();
        auth::AuthRepositoryImpl authRepo(api);
        testing_support::await(
            session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, storeId}))));
        startScreens();
        repo = std::make_shared<store_management::StoreManagementRepositoryImpl>(api);
        sl.registerSingleton<store_management::StoreManagementRepository>(
            std::static_pointer_cast<store_management::StoreManagementRepository>(repo));
    }

    // The JSON body of the only request of `method` to a path ending in `suffix`.
    Json bodyOf(const QString &method, const QString &suffix) const {
        const auto calls = testing_support::requestsTo(standin, method, suffix);
        EXPECT_EQ(calls.size(), 1) << suffix.toStdString();
        return calls.isEmpty() ? Json() : Json::parse(calls.last().body.toStdString());
    }
};

} // namespace store_admin_testing
