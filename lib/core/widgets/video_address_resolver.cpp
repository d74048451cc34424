/*
 * Turns an address or a stored path into the URL to play. resolvePlayableUriFromUrl decides the
 * route: web addresses go on as they are, while stored paths are first put onto the API base URL
 * by resolveNetworkUri. With a token at hand, tryResolveJsonUrl then asks that address for a
 * signed one and signedAddressFromBody reads the reply. A lookup that yields nothing falls back to
 * the address already in hand, so it never makes a usable input unusable. The methods are const
 * and share just the base URL and the token set at construction.
 */
#include "core/widgets/video_address_resolver.h"

#include "core/network/network_engine.h"
#include "core/utils/json.h"

#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <memory>

namespace {

const QString kVideoFilePrefix = QStringLiteral("images/videos/file/");
const QString kStorePrefix = QStringLiteral("store/");
const QString kExpiresIn = QStringLiteral("expires_in");
const QString kDefaultExpiresIn = QStringLiteral("600");

bool isWebUrl(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// An explicit port wins, and otherwise https counts as 443 and other schemes as 80. An address
// with ":443" and one without a port therefore compare as the same https origin.
int effectivePort(const QUrl &url) {
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

// Items of `query` in order, a later value of a name replacing the earlier one in place.
void mergeQuery(QList<QPair<QString, QString>> &into, const QUrlQuery &query) {
    // Replacing also works within one query: "a=1&b=2&a=3" merged into an empty list gives a=3,
    // b=2.
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
        bool replaced = false;
        for (auto &item : into)
            if (item.first == name) {
                item.second = value;
                replaced = true;
            }
        if (!replaced) into.append({name, value});
    }
}

QUrlQuery queryOf(const QList<QPair<QString, QString>> &items) {
    QUrlQuery query;
    for (const auto &[name, value] : items) query.addQueryItem(name, value);
    return query;
}

// `primary`, or `secondary` when `primary` is missing or null.
const Json *either(const Json &object, const char *primary, const char *secondary) {
    auto it = object.find(primary);
    // A null under the first name does not hide the second: {"signed_url": null, "signedUrl": "x"}
    // gives "x". A non-null value of another type, such as a number, does hide it.
    if (it != object.end() && !it->is_null()) return &*it;
    it = object.find(secondary);
    return it != object.end() ? &*it : nullptr;
}

// The pointer leads into `object` and is good only as long as that object lives; it is null when
// the key is missing.
const Json *member(const Json &object, const char *key) {
    auto it = object.find(key);
    return it != object.end() ? &*it : nullptr;
}

} // namespace

VideoAddressResolver::VideoAddressResolver(QUrl apiBaseUrl, std::optional<QString> accessToken)
    : apiBaseUrl_(std::move(apiBaseUrl)), accessToken_(std::move(accessToken)) {
    // A blank token becomes no token, so the other methods need only test whether one is present.
    if (accessToken_ && accessToken_->trimmed().isEmpty()) accessToken_.reset();
}

bool VideoAddressResolver::isApiOrigin(const QUrl &address) const {
    // Without this test two addresses lacking scheme and host would match, as their schemes and
    // hosts are equally empty and both ports come out as 80.
    if (apiBaseUrl_.host().isEmpty() || address.host().isEmpty()) return false;
    return address.scheme().compare(apiBaseUrl_.scheme(), Qt::CaseInsensitive) == 0 &&
           address.host().compare(apiBaseUrl_.host(), Qt::CaseInsensitive) == 0 &&
           effectivePort(address) == effectivePort(apiBaseUrl_);
}

HttpHeaders VideoAddressResolver::httpHeaders(const QUrl &address) const {
    if (!accessToken_) return {};
    QString token = accessToken_->trimmed();
    // Tokens stored with or without the scheme word end up alike: "abc" and "Bearer abc" both send
    // "Bearer abc".
    if (!token.startsWith(QLatin1String("Bearer "))) token.prepend(QStringLiteral("Bearer "));
    if (!isApiOrigin(address)) return {};
    return {{QByteArrayLiteral("Authorization"), token.toUtf8()}};
}

std::optional<QUrl> VideoAddressResolver::resolveNetworkUri(const QString &storedPath) const {
    if (!apiBaseUrl_.isValid()) return std::nullopt;
    QList<QPair<QString, QString>> items;
    // The base URL's own parameters go in first, so that those merged later replace them.
    mergeQuery(items, QUrlQuery(apiBaseUrl_));

    if (storedPath.startsWith(kStorePrefix)) {
        QUrl address = apiBaseUrl_;
        QString basePath = address.path();
        // With a base path of "/v1", "store/a.mp4" becomes "/v1/images/videos/file/store/a.mp4"
        // with expires_in=600.
        if (!basePath.endsWith(QLatin1Char('/'))) basePath += QLatin1Char('/');
        address.setPath(basePath + kVideoFilePrefix + storedPath);
        mergeQuery(items, QUrlQuery(QStringLiteral("%1=%2").arg(kExpiresIn, kDefaultExpiresIn)));
        address.setQuery(queryOf(items));
        return address;
    }
    if (storedPath.startsWith(kVideoFilePrefix)) {
        const QUrl stored(storedPath);
        if (!stored.isValid()) return std::nullopt;
        // Relative resolution replaces what follows the last slash of the base path: "/v1/" keeps
        // its "v1" segment, "/v1" does not.
        QUrl address = apiBaseUrl_.resolved(QUrl(stored.path()));
        const QUrlQuery own(stored);
        mergeQuery(items, own);
        // The stored path's own expiry wins, else 600. Merging it last means that an expires_in
        // from the base URL does not survive either way.
        const QString expires = own.hasQueryItem(kExpiresIn) ? own.queryItemValue(kExpiresIn) : kDefaultExpiresIn;
        QUrlQuery last;
        last.addQueryItem(kExpiresIn, expires);
        mergeQuery(items, last);
        address.setQuery(queryOf(items));
        return address;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QUrl>> VideoAddressResolver::resolvePlayableUriFromUrl(QString url) const {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) co_return std::nullopt;

    if (isWebUrl(parsed)) {
        // The leading slash makes the prefix start at a path segment. The lookup runs for a
        // matching path on any host; httpHeaders decides whether the token goes along.
        if (accessToken_ && parsed.path().contains(QLatin1Char('/') + kVideoFilePrefix)) {
            auto lookup = tryResolveJsonUrl(parsed);
            auto answer = co_await std::move(lookup);
            co_return answer ? answer : std::optional<QUrl>(parsed);
        }
        co_return parsed;
    }

    QString stored = url;
    // One leading slash is dropped, so "/store/a.mp4" and "store/a.mp4" are treated alike.
    if (stored.startsWith(QLatin1Char('/'))) stored.remove(0, 1);
    if (!stored.startsWith(kStorePrefix) && !stored.startsWith(kVideoFilePrefix)) co_return std::nullopt;
    const auto address = resolveNetworkUri(stored);
    if (!address) co_return std::nullopt;
    if (!accessToken_) co_return address;
    auto lookup = tryResolveJsonUrl(*address);
    auto answer = co_await std::move(lookup);
    co_return answer ? answer : address;
}

std::optional<QUrl> VideoAddressResolver::signedAddressFromBody(const QByteArray &body) {
    if (body.trimmed().isEmpty()) return std::nullopt;
    // With exceptions turned off, malformed text gives a discarded value. An address sent bare,
    // without JSON quotes, ends here too.
    const Json json = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;

    const Json *candidate = nullptr;
    if (json.is_string()) {
        candidate = &json;
    } else if (json.is_object()) {
        QList<const Json *> choices{member(json, "url")};
        if (const Json *data = member(json, "data")) {
            if (data->is_string()) {
                choices << data;
            } else if (data->is_object()) {
                choices << member(*data, "url") << either(*data, "signed_url", "signedUrl")
                        << either(*data, "file_url", "fileUrl");
            }
        }
        choices << either(json, "signed_url", "signedUrl") << either(json, "file_url", "fileUrl");
        // The first string in the list decides, even if it then proves empty or no web address;
        // later choices are not tried. For {"url": "", "file_url": "x"} the result is nullopt. The
        // choices point into `json`, which must outlive them.
        for (const Json *choice : choices)
            if (choice && choice->is_string()) {
                candidate = choice;
                break;
            }
    }
    if (!candidate) return std::nullopt;
    const QString text = QString::fromStdString(candidate->get<std::string>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    const QUrl address(text, QUrl::StrictMode);
    if (!isWebUrl(address)) return std::nullopt;
    return address;
}

QCoro::Task<std::optional<QUrl>> VideoAddressResolver::tryResolveJsonUrl(QUrl address) const {
    try {
        const std::unique_ptr<WebClient> client = networkEngine().webClient();
        WebRequest request;
        request.url = address;
        request.headers = httpHeaders(address);
        // A redirect must not carry the token to anyone else.
        request.redirects =
            request.headers.isEmpty() ? WebRequest::Redirects::noLessSafe : WebRequest::Redirects::sameOrigin;
        // Appended only after the redirect rule is chosen, because that rule takes an empty header
        // list to mean that no token is sent.
        request.headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json, text/plain, */*")});
        request.transferTimeoutMs = kLookupTimeoutMs;
        auto fetching = fetchWhole(client->get(request));
        const WebAnswer answer = co_await std::move(fetching);
        // Every status is read: some servers answer the address with a non-2xx envelope.
        if (answer.failed && !answer.status) co_return std::nullopt;
        co_return signedAddressFromBody(answer.body);
    } catch (...) {
        // A lookup that throws counts as no answer, which lets the caller fall back to the plain
        // address.
        co_return std::nullopt;
    }
}
