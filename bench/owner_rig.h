#pragma once

// The benchmarks that compare the stand-in at 200 products and at 20,000: PP01 with that many
// products and a client signed in as its owner, built once per size, and the two sizes timed in
// turn.

#include "bench_standin.h"

#include "feature/auth/data/auth_repository_impl.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

struct OwnerRig {
    explicit OwnerRig(int products)
        : standin([products] {
              testing_support::StandinOptions options;
              options.posProductCount = products;
              return options;
          }()),
          client(clientOf(standin.server())) {
        auth::AuthRepositoryImpl repository(client.api);
        const auto seller = testing_support::demo::seller();
        runTask(client.session->setAuth(
            runTask(repository.login({seller.identifier, seller.password, testing_support::demo::storePhnomPenhId()}))));
    }

    testing_support::StandinServer standin;
    StandinClient client;
};

// The rigs of one kind by size; cleared before the application goes.
template <class Rig>
std::map<int, std::unique_ptr<Rig>> &rigsBySize() {
    static std::map<int, std::unique_ptr<Rig>> built;
    return built;
}

template <class Rig>
Rig &rigOfSize(int products) {
    auto &rig = rigsBySize<Rig>()[products];
    if (!rig) rig = std::make_unique<Rig>(products);
    return *rig;
}

// `ask` of the rig at 200 and then of the rig at 20,000 in each iteration, so a busy machine slows
// both alike: "ratio" is the time at 20,000 over the time at 200.
template <class Rig, class Ask>
void timeBothSizes(benchmark::State &state, const Ask &ask) {
    auto &small = rigOfSize<Rig>(200);
    auto &large = rigOfSize<Rig>(20000);
    std::chrono::duration<double> atSmall{0}, atLarge{0};
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        ask(small);
        atSmall += std::chrono::steady_clock::now() - started;
        started = std::chrono::steady_clock::now();
        ask(large);
        atLarge += std::chrono::steady_clock::now() - started;
    }
    state.counters["ratio"] = atLarge.count() / atSmall.count();
}
