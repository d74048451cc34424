#include "core/widgets/app_icon.h"

#include "core/i18n/i18n.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <png.h>

#include <memory>

const QList<int> &applicationIconSizes() {
    static const QList<int> sizes{16, 32, 48, 64, 128, 256, 512};
    return sizes;
}

QString applicationIconFile(int size) {
    return assetsDirectory() + QStringLiteral("/images/orvane-inventory-%1.png").arg(size);
}

namespace {

// libpng straight into the image: Qt's image reader loads every image format plug-in on its first
// read, and the icon is the one picture the start draws. Null, with a warning, when it fails.
QImage readIconPng(const QString &file) {
    const auto refuse = [&file](const QString &reason) {
        qWarning().noquote() << "[AppIcon] cannot read" << QFileInfo(file).fileName() << "itself:" << reason;
        return QImage();
    };
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return refuse(in.errorString());
    const QByteArray bytes = in.readAll();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(), std::size_t(bytes.size())))
        return refuse(QString::fromLatin1(png.message));
    // The byte order of QImage::Format_ARGB32 on this machine.
    png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
    if (image.isNull()) {
        png_image_free(&png);
        return refuse(QStringLiteral("no memory for %1 x %2").arg(png.width).arg(png.height));
    }
    if (!png_image_finish_read(&png, nullptr, image.bits(), png_int_32(image.bytesPerLine()), nullptr))
        return refuse(QString::fromLatin1(png.message));
    return image;
}

// The drawn sizes, each decoded only when a pixmap is first asked of it: a window's icon is
// needed in one or two sizes, and decoding all seven files showed in the start-up time. A pixmap
// comes from the file Qt's own icon would pick (the smallest not smaller than asked, else the
// largest), through a QIcon of that picture alone, so it is scaled exactly as before.
class ApplicationIconEngine final : public QIconEngine {
public:
    struct Drawn {
        int size;
        QString file;
    };

    explicit ApplicationIconEngine(QList<Drawn> drawn)
        : drawn_(std::move(drawn)), loaded_(std::make_shared<QHash<int, QIcon>>()) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
        const QSize size = rect.size() * painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(size, mode, state));
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override {
        const int side = pick(size).size;
        QSize actual(side, side);
        if (actual.width() > size.width() || actual.height() > size.height()) actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        const Drawn &drawn = pick(size);
        auto it = loaded_->find(drawn.size);
        if (it == loaded_->end()) {
            QIcon single;
            const QImage image = readIconPng(drawn.file);
            // Should libpng fail, Qt's reader still gets its turn.
            if (!image.isNull())
                single.addPixmap(QPixmap::fromImage(image));
            else
                single.addFile(drawn.file, QSize(drawn.size, drawn.size));
            it = loaded_->insert(drawn.size, single);
        }
        return it->pixmap(size, 1.0, mode, state);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal) override {
        return pixmap(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        QList<QSize> sizes;
        if (mode != QIcon::Normal || state != QIcon::Off) return sizes;
        for (const Drawn &drawn : drawn_) sizes.append(QSize(drawn.size, drawn.size));
        return sizes;
    }

    bool isNull() override { return drawn_.isEmpty(); }
    QString key() const override { return QStringLiteral("ApplicationIconEngine"); }
    QIconEngine *clone() const override { return new ApplicationIconEngine(*this); }

private:
    // `drawn_` runs from small to large and is never empty.
    const Drawn &pick(const QSize &size) const {
        const qint64 wanted = qint64(size.width()) * size.height();
        for (const Drawn &drawn : drawn_)
            if (qint64(drawn.size) * drawn.size >= wanted) return drawn;
        return drawn_.last();
    }

    QList<Drawn> drawn_;
    std::shared_ptr<QHash<int, QIcon>> loaded_;  // shared with copies of the icon
};

} // namespace

QIcon applicationIcon() {
    QList<ApplicationIconEngine::Drawn> drawn;
    for (int size : applicationIconSizes()) {
        const QString file = applicationIconFile(size);
        if (QFile::exists(file)) drawn.append({size, file});
    }
    if (drawn.isEmpty()) return {};
    return QIcon(new ApplicationIconEngine(std::move(drawn)));
}
