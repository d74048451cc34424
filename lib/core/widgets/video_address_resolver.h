#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Turns what a video tile is given (an absolute address or a path stored by the server) into the
// address to play, asking the server for a signed address when a session token is at hand.
// The token goes only to the API's own origin (scheme, host and port of the API base URL).
class VideoAddressResolver {
public:
    VideoAddressResolver(QUrl apiBaseUrl, std::optional<QString> accessToken);

    // The address to play for a trimmed url, or nullopt when it is unusable.
    QCoro::Task<std::optional<QUrl>> resolvePlayableUriFromUrl(QString url) const;
    // The API address of a stored path ("store/..." or "images/videos/file/...", no leading "/").
    std::optional<QUrl> resolveNetworkUri(const QString &storedPath) const;
    // {"Authorization": "Bearer <token>"} for the API's own origin; nothing for any other address.
    HttpHeaders httpHeaders(const QUrl &address) const;
    // Asks `address` for a signed address (JSON text or object); nullopt when none comes back.
    // Redirects of a request that carries the token are followed only on the same origin.
    QCoro::Task<std::optional<QUrl>> tryResolveJsonUrl(QUrl address) const;

    // The address named by a lookup's body, or nullopt.
    static std::optional<QUrl> signedAddressFromBody(const QByteArray &body);

    static constexpr int kLookupTimeoutMs = 20000;

private:
    bool isApiOrigin(const QUrl &address) const;

    QUrl apiBaseUrl_;
    std::optional<QString> accessToken_;
};
