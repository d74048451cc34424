#pragma once

// What the streak tests share: the coin tests' stand-in client (installation id set, sign-in as a
// demo account) with the streak repository over it.

#include "../coin/coin_fixture.h"
#include "feature/streak/data/streak_admin_repository_impl.h"

namespace streak_testing {

struct StreakStandin : coin_testing::CoinStandin {
    std::shared_ptr<streak::StreakAdminRepositoryImpl> repo;

    void SetUp() override {
        CoinStandin::SetUp();
        repo = std::make_shared<streak::StreakAdminRepositoryImpl>(api);
    }
    void signInAdmin() { signInAs(testing_support::demo::admin()); }
};

} // namespace streak_testing
