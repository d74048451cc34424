#pragma once

// What the benchmarks against the in-process stand-in share: the stand-in on a free loopback
// port, an ApiClient pointed at it, and a way to run a task to its end.

#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/utils/app_config.h"
#include "marketplace_server.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

// The stand-in with a fresh database in `dir`; throws when it cannot start.
inline std::unique_ptr<standin::MarketplaceServer> startStandin(const QTemporaryDir &dir) {
    standin::ServerOptions options;
    options.databasePath = dir.filePath(QStringLiteral("bench.sqlite"));
    auto server = std::make_unique<standin::MarketplaceServer>(options);
    QString error;
    if (!server->start(&error)) throw std::runtime_error(error.toStdString());
    return server;
}

// A client of `server` with the application token and a signed-out session in memory.
struct StandinClient {
    std::shared_ptr<AuthService> session;
    std::shared_ptr<ApiClient> api;
};

inline StandinClient clientOf(const standin::MarketplaceServer &server) {
    auto config = AppConfig::defaults();
    config.apiBaseUrl = server.baseUrl();
    config.appToken = server.appToken();
    auto session = std::make_shared<AuthService>(std::make_shared<testing_support::InMemorySecureStore>(),
                                                 std::make_shared<testing_support::InMemoryPreferences>());
    return {session, std::make_shared<ApiClient>(session, config)};
}

template <class T>
T runTask(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;
    // What the coroutine fills comes in as parameters: a lambda's captures live in its closure,
    // a temporary gone at the coroutine's first suspension. This function waits for the end, so
    // its locals outlive the coroutine.
    auto waiter = [](QCoro::Task<T> awaited, std::optional<T> *out, std::exception_ptr *failure,
                     bool *done) -> QCoro::Task<> {
        try {
            *out = co_await std::move(awaited);
        } catch (...) {
            *failure = std::current_exception();
        }
        *done = true;
    }(std::move(task), &value, &error, &finished);
    while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

inline void runTask(QCoro::Task<> task) {
    runTask([](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
}
