#include "core/services/image_loader.h"

#include "core/utils/later_deleter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include <cmath>
#include <stdexcept>

namespace {
constexpr int kCacheKilobytes = 64 * 1024;

} // namespace

ImageLoader &ImageLoader::instance() {
    static ImageLoader loader;
    return loader;
}

ImageLoader::ImageLoader() : cache_(kCacheKilobytes) {}

// The loader outlives the application, but its network manager must not: a manager left to the
// static destructors has its thread delivering events after the application is gone.
void ImageLoader::dropNetwork() { instance().manager_.reset(); }

ImageLoader::~ImageLoader() = default;

QString ImageLoader::cacheKey(const QUrl &url, QSize decodeSize) {
    return QStringLiteral("%1x%2 %3").arg(decodeSize.width()).arg(decodeSize.height()).arg(url.toString(QUrl::FullyEncoded));
}

std::optional<QImage> ImageLoader::cached(const QUrl &url, QSize decodeSize) const {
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
        if (w <= 0) w = std::max(1, int(std::lround(double(natural.width()) * h / natural.height())));
        if (h <= 0) h = std::max(1, int(std::lround(double(natural.height()) * w / natural.width())));
        reader.setScaledSize(QSize(w, h));
    }
    return reader.read();
}

QCoro::Task<QImage> ImageLoader::load(QUrl url, QSize decodeSize) {
    if (!manager_) {
        manager_ = std::make_unique<QNetworkAccessManager>();
        qAddPostRoutine(&ImageLoader::dropNetwork);
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    // The coroutine resumes inside the reply's finished signal: deleting it there at once leaves Qt
    // touching freed memory.
    LaterDeleted<QNetworkReply> reply(manager_->get(request));
    if (!reply->isFinished()) co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->error() != QNetworkReply::NoError || (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)))
        throw std::runtime_error(status.isValid() ? "HTTP status " + std::to_string(status.toInt())
                                                  : std::string("the picture could not be fetched"));
    QImage image = decode(reply->readAll(), decodeSize);
    if (image.isNull()) throw std::runtime_error("not a picture");
    cache_.insert(cacheKey(url, decodeSize), new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    co_return image;
}

void ImageLoader::clear() { cache_.clear(); }
