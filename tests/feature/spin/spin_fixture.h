#pragma once

// What the spin tests share: the stand-in signed in as the platform administrator with an
// installation id, the spin repository over it, and the seeded games read back.

#include "../coin/coin_fixture.h"

#include "feature/spin/data/spin_admin_repository_impl.h"
#include "routes/spin_routes.h"
#include "store/document_store.h"

namespace spin_testing {

struct SpinStandin : coin_testing::CoinStandin {
    std::shared_ptr<spin::SpinAdminRepositoryImpl> spinRepo;

    void SetUp() override {
        CoinStandin::SetUp();
        spinRepo = std::make_shared<spin::SpinAdminRepositoryImpl>(api);
    }
    void signInAdmin() { signInAs(testing_support::demo::admin()); }
    // The seeded game of that name.
    QString gameNamed(const char *name) {
        for (const auto &game : documents().all(QStringLiteral("spin_games")))
            if (game.value("name", std::string()) == name) return QString::fromStdString(game.value("_id", std::string()));
        return {};
    }
    QString dailyGame() { return gameNamed("Daily Lucky Wheel"); }
};

} // namespace spin_testing
