/*
 * Downloads pictures, decodes them to the requested size and caches the result. load does not look
 * in the cache, so callers ask cached first and call load on a miss. Only decoded pictures are
 * stored; a failed load throws and leaves no entry, so the next call fetches again.
 */
#include "core/services/image_loader.h"

#include "core/network/network_engine.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

#include <cmath>
#include <stdexcept>

namespace {
// Cache costs are in kilobytes, so this is 64 MiB of pixels.
constexpr int kCacheKilobytes = 64 * 1024;

} // namespace

ImageLoader &ImageLoader::instance() {
    static ImageLoader loader;
    return loader;
}

ImageLoader::ImageLoader() : cache_(kCacheKilobytes) {}

// The loader outlives the application, but its network client must not: a client left to the
// static destructors has its thread delivering events after the application is gone.
void ImageLoader::dropNetwork() { instance().network_.reset(); }

ImageLoader::~ImageLoader() = default;

QString ImageLoader::cacheKey(const QUrl &url, QSize decodeSize) {
    // The URL is inserted last because its percent escapes could be taken for place markers by a
    // later arg.
    return QStringLiteral("%1x%2 %3").arg(decodeSize.width()).arg(decodeSize.height()).arg(url.toString(QUrl::FullyEncoded));
}

std::optional<QImage> ImageLoader::cached(const QUrl &url, QSize decodeSize) const {
    // Returns a copy, since the cache owns the object and may delete it on a later insert.
    if (const QImage *image = cache_.object(cacheKey(url, decodeSize))) return *image;
    return std::nullopt;
}

QImage ImageLoader::decode(const QByteArray &bytes, QSize decodeSize) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize natural = reader.size();
    int w = decodeSize.width(), h = decodeSize.height();
    if (natural.isValid() && natural.width() > 0 && natural.height() > 0 && (w > 0 || h > 0)) {
        // A missing axis follows the proportions: 800x600 at 0x150 gives 200x150. The minimum of 1
        // keeps very flat pictures from rounding to nothing.
        if (w <= 0) w = std::max(1, int(std::lround(double(natural.width()) * h / natural.height())));
        if (h <= 0) h = std::max(1, int(std::lround(double(natural.height()) * w / natural.width())));
        reader.setScaledSize(QSize(w, h));
    }
    return reader.read();
}

QCoro::Task<QImage> ImageLoader::load(QUrl url, QSize decodeSize) {
    if (!network_) {
        network_ = networkEngine().webClient();
        qAddPostRoutine(&ImageLoader::dropNetwork);
    }
    WebRequest request;
    request.url = url;
    request.transferTimeoutMs = kTimeoutMs;
    auto fetching = fetchWhole(network_->get(request));
    const WebAnswer answer = co_await std::move(fetching);

    if (answer.failed || (answer.status && (*answer.status < 200 || *answer.status > 299)))
        throw std::runtime_error(answer.status ? "HTTP status " + std::to_string(*answer.status)
                                               : std::string("the picture could not be fetched"));
    QImage image = decode(answer.body, decodeSize);
    if (image.isNull()) throw std::runtime_error("not a picture");
    // The cost is at least 1, so pictures under a kilobyte still count towards the limit.
    cache_.insert(cacheKey(url, decodeSize), new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    co_return image;
}

void ImageLoader::clear() { cache_.clear(); }
