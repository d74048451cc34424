/*
 * Forwards each API call to an engine created at the first request, which answers with a task for
 * the caller to await. Beside that path, long lists are converted on a worker thread, and ids are
 * checked and encoded before they enter a path. One parse probe, shared by the whole process
 * behind a mutex, reports body sizes from whichever thread parses.
 */
#include "core/network/api_client.h"

#include "core/network/network_engine.h"
#include "core/state/off_window_thread.h"

#include <nlohmann/json.hpp>

#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

#include <utility>

namespace {

// Lists longer than this (about as many report rows) are converted off the window's thread.
constexpr size_t kInlineConvertItems = 500;

struct ParseProbe {
    QMutex lock;
    std::function<void(qsizetype)> probe;
};

ParseProbe &parseProbe() {
    static ParseProbe value;
    return value;
}

// By URL rules a relative path replaces what follows the base path's last slash: "orders" against
// "/v1" gives "/orders", against "/v1/" it gives "/v1/orders".
AppConfig withTrailingSlash(AppConfig config) {
    if (!config.apiBaseUrl.path().endsWith(QLatin1Char('/')))
        config.apiBaseUrl.setPath(config.apiBaseUrl.path() + QLatin1Char('/'));
    return config;
}

} // namespace

// Copies the probe under the lock and calls it after unlocking, so a probe may itself call
// setParseProbe without deadlocking on the non-recursive mutex.
void probeApiParse(qsizetype bytes) {
    std::function<void(qsizetype)> probe;
    {
        QMutexLocker locked(&parseProbe().lock);
        probe = parseProbe().probe;
    }
    if (probe) probe(bytes);
}

ApiClient::ApiClient(std::shared_ptr<AuthService> auth, AppConfig config)
    : auth_(std::move(auth)), config_(withTrailingSlash(std::move(config))) {}

ApiClient::~ApiClient() = default;

// Made at the first request, so building the client loads no network library.
ApiClientEngine &ApiClient::engine() {
    if (!engine_) engine_ = networkEngine().apiClient(auth_, config_);
    return *engine_;
}

QCoro::Task<ApiResponse<Json>> ApiClient::get(QString path, RequestArgs args) {
    return engine().request("GET", std::move(path), std::move(args));
}

QCoro::Task<ApiResponse<Json>> ApiClient::post(QString path, RequestArgs args) {
    return engine().request("POST", std::move(path), std::move(args));
}

QCoro::Task<ApiResponse<Json>> ApiClient::put(QString path, RequestArgs args) {
    return engine().request("PUT", std::move(path), std::move(args));
}

QCoro::Task<ApiResponse<Json>> ApiClient::patch(QString path, RequestBody data, RequestArgs args) {
    // The separate body replaces any data already in args.
    args.data = std::move(data);
    return engine().request("PATCH", std::move(path), std::move(args));
}

QCoro::Task<ApiResponse<Json>> ApiClient::del(QString path, RequestArgs args) {
    return engine().request("DELETE", std::move(path), std::move(args));
}

QCoro::Task<std::shared_ptr<WebReply>> ApiClient::getStream(QString path) { return engine().getStream(std::move(path)); }

namespace {

QCoro::Task<> readHeld(std::shared_ptr<ApiResponse<Json>> held, std::function<void(const ApiResponse<Json> &)> read) {
    read(*held);
    co_return;
}

} // namespace

QCoro::Task<> ApiClient::readAside(ApiResponse<Json> raw, std::function<void(const ApiResponse<Json> &)> read) {
    // 500 items are still read in place, 501 go to the worker; an object is read in place however
    // long the lists inside it are.
    if (!raw.data || !raw.data->is_array() || raw.data->size() <= kInlineConvertItems) {
        read(raw);
        co_return;
    }
    // The work holds the only reference, so the answer is freed on the worker with it.
    auto held = std::make_shared<ApiResponse<Json>>(std::move(raw));
    // The lambda gives its captures away, so it can run only once.
    auto reading = runOffWindowThread(
        [held = std::move(held), read = std::move(read)]() mutable { return readHeld(std::move(held), std::move(read)); });
    co_await std::move(reading);
}

void ApiClient::setParseProbe(std::function<void(qsizetype)> probe) {
    QMutexLocker locked(&parseProbe().lock);
    parseProbe().probe = std::move(probe);
}

const AppConfig &ApiClient::config() const { return config_; }

QString ApiClient::pathSegment(const QString &id) {
    // Checked before encoding, because percent-encoding leaves dots as they are and "." would
    // still act as a step in the path. ".." is refused anywhere, so "a..b" fails too, while "a b?"
    // becomes "a%20b%3F".
    if (id.isEmpty() || id == QLatin1String(".") || id.contains(QLatin1Char('/')) || id.contains(QLatin1String("..")))
        throw ValidationException(QStringLiteral("Invalid id"));
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}
