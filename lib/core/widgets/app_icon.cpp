#include "core/widgets/app_icon.h"

#include "core/i18n/i18n.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>

#include <memory>

const QList<int> &applicationIconSizes() {
    static const QList<int> sizes{16, 32, 48, 64, 128, 256, 512};
    return sizes;
}

QString applicationIconFile(int size) {
    return assetsDirectory() + QStringLiteral("/images/orvane-inventory-%1.png").arg(size);
}

namespace {

// The drawn sizes, each decoded only when a pixmap is first asked of it: a window's icon is
// needed in one or two sizes, and decoding all seven files showed in the start-up time. A pixmap
// comes from the file Qt's own icon would pick (the smallest not smaller than asked, else the
// largest), through a QIcon of that file alone, so it is drawn exactly as before.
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
