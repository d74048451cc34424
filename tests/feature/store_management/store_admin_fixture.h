#pragma once

// The store administration against the stand-in, signed in as the platform administrator, with
// the real repository in the locator and the shipped texts.

#include "feature/eproduct/eproduct_fixture.h"

#include <nlohmann/json.hpp>

namespace store_admin_testing {

inline QString pp01() { return testing_support::demo::storePhnomPenhId(); }

struct StoreAdminScreens : eproduct_testing::EProductScreens {
    // The locator's repository of the user signed in last.
    std::shared_ptr<store_management::StoreManagementRepository> repo() {
        return sl.get<store_management::StoreManagementRepository>();
    }

    // The JSON body of the only request of `method` to a path ending in `suffix`.
    Json bodyOf(const QString &method, const QString &suffix) const {
        const auto calls = testing_support::requestsTo(standin, method, suffix);
        EXPECT_EQ(calls.size(), 1) << suffix.toStdString();
        return calls.isEmpty() ? Json() : Json::parse(calls.last().body.toStdString());
    }
};

} // namespace store_admin_testing
