#pragma once

#include <QCache>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class WebClient;

// Fetches remote pictures (no extra headers, so no token ever goes with them), decodes them at
// the size they are shown at and keeps the decoded images in a memory cache of the process.
class ImageLoader {
public:
    static ImageLoader &instance();

    ImageLoader();
    ~ImageLoader();

    // The cached image for `url` at `decodeSize` (an axis of 0 = that axis follows the picture's
    // own proportions), or nullopt.
    std::optional<QImage> cached(const QUrl &url, QSize decodeSize) const;
    // Fetches and decodes; throws std::runtime_error for a failed request, a status outside
    // 200..299 or bytes that are no picture.
    QCoro::Task<QImage> load(QUrl url, QSize decodeSize);

    // Decodes `bytes` at `decodeSize`; a null image when they are no picture.
    static QImage decode(const QByteArray &bytes, QSize decodeSize);

    void clear();

    static constexpr int kTimeoutMs = 30000;

private:
    static QString cacheKey(const QUrl &url, QSize decodeSize);
    static void dropNetwork();

    QCache<QString, QImage> cache_;
    std::unique_ptr<WebClient> network_;
};
