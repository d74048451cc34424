/*
 * Shows a slippy map whose camera is a centre kept in zoom-0 world pixels, a zoom and a rotation.
 * Input handlers and the public setters go through setCamera, which normalises the values and lets
 * cameraMoved place markers, renew the fetch queue, repaint and signal. Fetched tiles land in a
 * memory cache that paintMap reads; painting itself requests nothing. A tile is identified
 * everywhere by one packed key, shared by the cache, the running requests and the set of absent
 * tiles.
 */
#include "core/widgets/tile_map_widget.h"

#include "core/network/network_engine.h"
#include "core/utils/app_config.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QTimer>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace tile_map_detail {

constexpr int kMemoryTiles = 384;
constexpr int kAncestorLevels = 4;  // a missing tile is drawn from a coarser cached one meanwhile
constexpr qint64 kDiskCacheBytes = 64ll * 1024 * 1024;
const QColor kBackground(0xE6, 0xEB, 0xEF);

// The % operator keeps the sign of x, so the count is added before the second one: at zoom 2,
// column -1 gives -1 + 4 = 3, the easternmost tile.
int wrapColumn(int x, int z) {
    const int count = 1 << z;
    return ((x % count) + count) % count;
}

// With y pointing down, positive degrees turn clockwise on screen, the same sense as
// QPainter::rotate. paintMap and pointOf depend on that match to keep markers on the map.
QPointF rotated(QPointF point, double degrees) {
    const double r = qDegreesToRadians(degrees);
    const double c = std::cos(r), s = std::sin(r);
    return {point.x() * c - point.y() * s, point.x() * s + point.y() * c};
}

} // namespace tile_map_detail

TileMapWidget::TileMapWidget(TileMapOptions options, QWidget *parent)
    : QWidget(parent), options_(std::move(options)), tiles_(tile_map_detail::kMemoryTiles) {
    if (options_.tileUrlTemplate.isEmpty() || options_.packageId.isEmpty()) {
        const AppConfig config = AppConfig::load();
        // An encoded QUrl holds braces as %7B and %7D; decoding brings back the literal {z}, {x}
        // and {y} that tileUrl replaces.
        if (options_.tileUrlTemplate.isEmpty()) options_.tileUrlTemplate = QUrl::fromPercentEncoding(config.mapTileUrl.toEncoded());
        if (options_.packageId.isEmpty()) options_.packageId = config.packageId;
    }
    if (options_.cacheDirectory.isEmpty())
        options_.cacheDirectory =
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/map_tiles");
    // With a limit of zero, startFetches would never start a request.
    options_.maxParallelFetches = std::max(1, options_.maxParallelFetches);

    // Latitude and longitude 0 give (128, 128), the middle of the zoom-0 world. It is set
    // directly, so construction neither fetches nor signals.
    world0_ = tile_math::project({}, 0);
    // paintMap fills the whole background first, so Qt need not clear the widget before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(64, 64);
    if (options_.interactive) {
        setFocusPolicy(Qt::StrongFocus);
    }
}

TileMapWidget::~TileMapWidget() {
    // Replies finishing while the widget goes must not reach it.
    for (WebReply *reply : std::as_const(inFlight_)) {
        // Disconnecting comes before the abort so that a finished signal raised by it cannot call
        // tileFinished while the hash is being walked.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

quint64 TileMapWidget::tileKey(int z, int x, int y) {
    // The zoom sits from bit 56, the column from bit 28 and the row in the low 28 bits. Column and
    // row must be non-negative and below 2^28, or they would spill into their neighbours; at zoom
    // 19 they stay below 2^19. tileFinished unpacks the same layout.
    return (quint64(z) << 56) | (quint64(quint32(x)) << 28) | quint64(quint32(y));
}

GeoCoordinate TileMapWidget::center() const { return tile_math::unproject(world0_, 0); }

// Rounds to the nearest level, so 15.4 draws level 15 and 15.5 draws level 16, and stops at 19. At
// camera zoom 22 the level-19 tiles are therefore drawn 8 times as large.
int TileMapWidget::tileZoom() const { return std::clamp(int(std::lround(zoom_)), 0, kMaxTileZoom); }

// World pixels double with each zoom level: 128 at zoom 0 is 512 at zoom 2. Keeping the centre at
// zoom 0 means a zoom change alone leaves it untouched.
QPointF TileMapWidget::centerPixel(double zoom) const { return world0_ * std::exp2(zoom); }

// Inverse of pointOf: takes the offset from the widget's middle, turns it back by the map's
// rotation and adds it to the centre.
GeoCoordinate TileMapWidget::coordinateAt(QPointF widgetPoint) const {
    const QPointF offset = widgetPoint - QPointF(width() / 2.0, height() / 2.0);
    return tile_math::unproject(centerPixel(zoom_) + tile_map_detail::rotated(offset, -rotation_), zoom_);
}

QPointF TileMapWidget::pointOf(GeoCoordinate at) const {
    const double world = tile_math::kTileSize * std::exp2(zoom_);
    QPointF delta = tile_math::project(at, zoom_) - centerPixel(zoom_);
    // The nearer copy of a world that repeats east and west.
    if (delta.x() > world / 2) delta.rx() -= world;
    // At zoom 0, with the centre at x = 250 and the point at x = 10, the difference is -240;
    // adding 256 gives 16, just east of the centre.
    if (delta.x() < -world / 2) delta.rx() += world;
    return tile_map_detail::rotated(delta, rotation_) + QPointF(width() / 2.0, height() / 2.0);
}

void TileMapWidget::moveTo(GeoCoordinate target, double zoom) {
    setCamera(tile_math::project(target, 0), zoom, rotation_, false);
}

void TileMapWidget::setRotation(double degrees) { setCamera(world0_, zoom_, degrees, false); }

// Every camera change after construction passes through here, so the ranges set below hold for all
// other methods. The centre is expected in zoom-0 world pixels, not in pixels of the new zoom.
void TileMapWidget::setCamera(QPointF worldAtZeroZoom, double zoom, double rotation, bool byGesture) {
    const double size = tile_math::kTileSize;
    // The doubled fmod also brings negative values into 0 to 256: -6 becomes 250. The world
    // repeats east and west, while y is only clamped because it ends at north and south.
    worldAtZeroZoom.setX(std::fmod(std::fmod(worldAtZeroZoom.x(), size) + size, size));
    worldAtZeroZoom.setY(std::clamp(worldAtZeroZoom.y(), 0.0, size));
    world0_ = worldAtZeroZoom;
    zoom_ = std::clamp(zoom, 0.0, kMaxCameraZoom);
    // The sign is kept, so the stored rotation lies between -360 and 360, both excluded.
    rotation_ = std::fmod(rotation, 360.0);
    cameraMoved(byGesture);
}

// The signal goes out last, so a slot that reads the camera, marker positions or fetch counts
// finds them up to date.
void TileMapWidget::cameraMoved(bool byGesture) {
    positionMarkers();
    refreshFetches();
    update();
    const GeoCoordinate at = center();
    Q_EMIT cameraChanged(at.latitude, at.longitude, zoom_, byGesture);
}

void TileMapWidget::zoomAround(QPointF widgetPoint, double newZoom) {
    // Clamped here as well as in setCamera: the centre below must be worked out for the zoom that
    // is really stored, otherwise the map would slide when zooming at a limit.
    newZoom = std::clamp(newZoom, 0.0, kMaxCameraZoom);
    // The point under the pointer stays where it is.
    const QPointF offset = tile_map_detail::rotated(widgetPoint - QPointF(width() / 2.0, height() / 2.0), -rotation_);
    const QPointF anchor = centerPixel(zoom_) + offset;
    // With the centre at 1000 and the pointer 100 to its right, the anchor is 1100. One level in
    // it is 2200, so the new centre is 2100, which is then divided back to zoom 0.
    const QPointF anchorAtNew = anchor * std::exp2(newZoom - zoom_);
    setCamera((anchorAtNew - offset) / std::exp2(newZoom), newZoom, rotation_, true);
}

void TileMapWidget::addMarker(QWidget *marker, GeoCoordinate at, QPointF anchor) {
    marker->setParent(this);
    markers_.push_back({marker, at, anchor});
    // setParent hides a widget, so it has to be shown again.
    marker->show();
    positionMarkers();
}

void TileMapWidget::moveMarker(QWidget *marker, GeoCoordinate at) {
    for (auto &entry : markers_)
        if (entry.widget == marker) entry.at = at;
    positionMarkers();
}

void TileMapWidget::positionMarkers() {
    // Markers are held by QPointer; one deleted elsewhere reads as null and must be dropped before
    // the loop below dereferences it.
    std::erase_if(markers_, [](const Marker &m) { return m.widget.isNull(); });
    for (const auto &marker : markers_) marker.widget->move((pointOf(marker.at) - marker.anchor).toPoint());
}

QList<QPoint> TileMapWidget::visibleTiles(int *zoomOut) const {
    const int z = tileZoom();
    if (zoomOut) *zoomOut = z;
    // A circle round the view holds it at any rotation.
    const double scale = std::exp2(zoom_ - z);
    // The view's half diagonal in pixels of the tile level: the scale is divided out because tiles
    // are drawn enlarged or reduced by it.
    const double radius = std::hypot(width(), height()) / 2.0 / scale;
    const QPointF c = centerPixel(z);
    const int size = tile_math::kTileSize;
    const int count = 1 << z;
    // Columns may run below 0 or past the last one and are wrapped later; rows are cut off at the
    // map's top and bottom.
    const int firstX = int(std::floor((c.x() - radius) / size)), lastX = int(std::floor((c.x() + radius) / size));
    const int firstY = std::max(0, int(std::floor((c.y() - radius) / size)));
    const int lastY = std::min(count - 1, int(std::floor((c.y() + radius) / size)));
    QList<QPoint> out;
    // At low zooms the view holds several copies of the world. At zoom 0 an 800 by 600 view has
    // radius 500, giving columns -2 to 2, which all wrap to 0 and must be listed once.
    QSet<quint64> seen;
    for (int y = firstY; y <= lastY; ++y)
        for (int x = firstX; x <= lastX; ++x) {
            const int column = tile_map_detail::wrapColumn(x, z);
            if (!seen.contains(tileKey(z, column, y))) {
                seen.insert(tileKey(z, column, y));
                out.append({column, y});
            }
        }
    return out;
}

// Brings the requests in line with the current view: cancels those no longer visible, rebuilds the
// queue from scratch and fills the free slots. Without a size nothing is visible, and resizeEvent
// calls again once there is one.
void TileMapWidget::refreshFetches() {
    if (width() <= 0 || height() <= 0) return;
    int z = 0;
    const QList<QPoint> visible = visibleTiles(&z);
    QSet<quint64> wanted;
    for (const QPoint &tile : visible) wanted.insert(tileKey(z, tile.x(), tile.y()));

    // Tiles that left the view are not fetched further.
    for (auto it = inFlight_.begin(); it != inFlight_.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        WebReply *reply = it.value();
        // The entry leaves the hash before the abort, and erase returns the next iterator, so the
        // loop goes on from a valid position.
        it = inFlight_.erase(it);
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }

    // The centre in tile units, so it compares directly with the tile middles (column + 0.5, row +
    // 0.5) in the sort.
    const QPointF c = centerPixel(z) / tile_math::kTileSize;
    queue_.clear();
    queueZoom_ = z;
    for (const QPoint &tile : visible) {
        const quint64 key = tileKey(z, tile.x(), tile.y());
        if (tiles_.contains(key) || inFlight_.contains(key) || missing_.contains(key)) continue;
        queue_.push_back(tile);
    }
    std::sort(queue_.begin(), queue_.end(), [&c](QPoint a, QPoint b) {
        const auto distance = [&c](QPoint t) { return std::hypot(t.x() + 0.5 - c.x(), t.y() + 0.5 - c.y()); };
        return distance(a) < distance(b);
    });
    startFetches();
}

// Runs after each queue rebuild and each finished request, which keeps the slots busy until the
// queue is empty.
void TileMapWidget::startFetches() {
    while (int(inFlight_.size()) < options_.maxParallelFetches && !queue_.empty()) {
        const QPoint tile = queue_.front();
        queue_.erase(queue_.begin());
        fetch(queueZoom_, tile.x(), tile.y());
    }
}

QString TileMapWidget::tileUrl(int z, int x, int y) const {
    QString url = options_.tileUrlTemplate;
    url.replace(QLatin1String("{z}"), QString::number(z));
    url.replace(QLatin1String("{x}"), QString::number(x));
    url.replace(QLatin1String("{y}"), QString::number(y));
    return url;
}

void TileMapWidget::fetch(int z, int x, int y) {
    if (!network_) network_ = networkEngine().webClient(options_.cacheDirectory, tile_map_detail::kDiskCacheBytes);
    WebRequest request;
    request.url = QUrl(tileUrl(z, x, y));
    request.headers = {{"User-Agent", options_.packageId.toUtf8()}};
    request.preferCache = true;
    request.transferTimeoutMs = 15000;
    WebReply *reply = network_->get(request);
    const quint64 key = tileKey(z, x, y);
    inFlight_.insert(key, reply);
    // The reply is captured with the key because the same tile may be requested again after a
    // cancel; tileFinished uses both to tell the current request from an old one.
    connect(reply, &WebReply::finished, this, [this, key, reply] { tileFinished(key, reply); });
}

void TileMapWidget::tileFinished(quint64 key, WebReply *reply) {
    reply->deleteLater();
    // Only the reply registered for this key counts; value() gives null for an absent key, so a
    // reply already removed stops here too.
    if (inFlight_.value(key) != reply) return;
    inFlight_.remove(key);
    const int status = reply->status().value_or(0);
    QImage image;
    if (!reply->failed()) image.loadFromData(reply->readAll());
    if (!image.isNull()) {
        // QCache takes ownership of the image and counts each as cost 1, so it holds up to
        // kMemoryTiles images and drops the least recently used first. The premultiplied format is
        // one QPainter draws quickly.
        tiles_.insert(key, new QImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
        const int z = int(key >> 56), x = int((key >> 28) & 0xFFFFFFF), y = int(key & 0xFFFFFFF);
        update();
        Q_EMIT tileArrived(z, x, y);
    } else if (status == 404) {
        // A 404 is remembered for the widget's lifetime. Other failures, including a body that
        // does not decode, are not recorded, so the next camera change or resize that shows the
        // tile queues it again.
        missing_.insert(key);
    } else {
        qWarning().noquote() << QStringLiteral("[TileMapWidget] a tile failed (%1)").arg(status ? QString::number(status) : QStringLiteral("no answer"));
        Q_EMIT tileFailed();
    }
    startFetches();
}

// Works from the given size rather than the widget's own, around the same centre. Tiles that are
// not in memory fall back to a coarser one or leave the background showing.
void TileMapWidget::paintMap(QPainter &painter, QSize size) const {
    painter.fillRect(QRect(QPoint(), size), tile_map_detail::kBackground);
    const int z = tileZoom();
    const double scale = std::exp2(zoom_ - z);
    const QPointF c = centerPixel(z);
    const int tileSize = tile_math::kTileSize;
    const int count = 1 << z;
    const double radius = std::hypot(size.width(), size.height()) / 2.0 / scale;
    const int firstX = int(std::floor((c.x() - radius) / tileSize)), lastX = int(std::floor((c.x() + radius) / tileSize));
    const int firstY = std::max(0, int(std::floor((c.y() - radius) / tileSize)));
    const int lastY = std::min(count - 1, int(std::floor((c.y() + radius) / tileSize)));

    painter.save();
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    // After these steps the origin is the view's middle and one unit is one pixel of the tile
    // level, so tiles can be placed by their distance from the centre alone. The rotation matches
    // pointOf.
    painter.rotate(rotation_);
    painter.scale(scale, scale);
    // Unrotated and at scale 1 the tiles go on whole pixels without smoothing, which keeps them
    // sharp.
    const bool exact = rotation_ == 0.0 && scale == 1.0;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
    for (int y = firstY; y <= lastY; ++y)
        for (int x = firstX; x <= lastX; ++x) {
            const int column = tile_map_detail::wrapColumn(x, z);
            // Uses the unwrapped x, so each repeat of the world is drawn in its own place while
            // the image is looked up by the wrapped column.
            const QRectF target(x * tileSize - c.x(), y * tileSize - c.y(), tileSize, tileSize);
            if (const QImage *image = tiles_.object(tileKey(z, column, y))) {
                if (exact) painter.drawImage(target.topLeft().toPoint(), *image);
                else painter.drawImage(target, *image);
                continue;
            }
            // Tries the nearest coarser level first. For tile (5, 6) one level up, the span is 2,
            // the parent is (2, 3) and the source is its 128-pixel quarter at (128, 0), stretched
            // over the target.
            for (int up = 1; up <= tile_map_detail::kAncestorLevels && z - up >= 0; ++up) {
                const int span = 1 << up;
                const QImage *parent = tiles_.object(tileKey(z - up, column / span, y / span));
                if (!parent) continue;
                const double part = double(tileSize) / span;
                const QRectF source((column % span) * part, (y % span) * part, part, part);
                painter.drawImage(target, *parent, source);
                break;
            }
        }
    painter.restore();
}

bool TileMapWidget::event(QEvent *event) {
    if (event->type() == QEvent::NativeGesture && options_.interactive) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture reports a relative change of scale, turned into zoom levels by log2: 0.1
            // means 1.1 times as large, about 0.14 levels.
            zoomAround(gesture->position(), zoom_ + std::log2(1.0 + gesture->value()));
            return true;
        }
        if (gesture->gestureType() == Qt::RotateNativeGesture) {
            setCamera(world0_, zoom_, rotation_ + gesture->value(), true);
            return true;
        }
    }
    return QWidget::event(event);
}

void TileMapWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintMap(painter, size());
    if (!ready_ && !readyQueued_) {
        readyQueued_ = true;
        // The zero timer defers the signal until this paint has returned, and readyQueued_ keeps
        // further paints in between from queueing a second one.
        QTimer::singleShot(0, this, [this] {
            ready_ = true;
            Q_EMIT ready();
        });
    }
}

void TileMapWidget::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The centre stays put on a resize, so markers shift with the widget's middle, and a larger
    // view may need more tiles.
    positionMarkers();
    refreshFetches();
}

void TileMapWidget::mousePressEvent(QMouseEvent *event) {
    if (!options_.interactive) return event->ignore();
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return event->ignore();
    // A left press may still become a tap or a pan, decided by mouseMoveEvent; a right press
    // rotates from the first move.
    drag_ = event->button() == Qt::RightButton ? Drag::rotating : Drag::pressed;
    pressPoint_ = lastPoint_ = event->position();
}

void TileMapWidget::mouseMoveEvent(QMouseEvent *event) {
    if (!options_.interactive || drag_ == Drag::none) return event->ignore();
    const QPointF now = event->position();
    // lastPoint_ stays at the press until panning begins, so the first pan step covers the whole
    // distance moved and the map does not lag behind the pointer.
    if (drag_ == Drag::pressed && (now - pressPoint_).manhattanLength() >= QApplication::startDragDistance())
        drag_ = Drag::panning;
    if (drag_ == Drag::panning) {
        // The screen movement is turned back into map directions and scaled to zoom 0. It is
        // subtracted because dragging the map right moves the centre west.
        const QPointF moved = tile_map_detail::rotated(now - lastPoint_, -rotation_) / std::exp2(zoom_);
        lastPoint_ = now;
        setCamera(world0_ - moved, zoom_, rotation_, true);
    } else if (drag_ == Drag::rotating) {
        const QPointF middle(width() / 2.0, height() / 2.0);
        const QPointF from = lastPoint_ - middle, to = now - middle;
        // Crossing the half-turn seam is harmless: from 179 to -179 degrees the difference is
        // -358, which shows the same view as a turn of 2.
        const double turn = qRadiansToDegrees(std::atan2(to.y(), to.x()) - std::atan2(from.y(), from.x()));
        lastPoint_ = now;
        if (std::isfinite(turn) && turn != 0.0) setCamera(world0_, zoom_, rotation_ + turn, true);
    }
}

void TileMapWidget::mouseReleaseEvent(QMouseEvent *event) {
    if (!options_.interactive || drag_ == Drag::none) return event->ignore();
    // Once the pointer has passed the drag distance the state is no longer pressed, so coming back
    // to the start does not make a tap.
    const bool tap = drag_ == Drag::pressed && event->button() == Qt::LeftButton;
    drag_ = Drag::none;
    if (tap) {
        const GeoCoordinate at = coordinateAt(event->position());
        Q_EMIT tapped(at.latitude, at.longitude);
    }
}

void TileMapWidget::wheelEvent(QWheelEvent *event) {
    if (!options_.interactive) return event->ignore();
    // A common wheel notch is 120 units and zooms by half a level, so two notches double the
    // scale. Purely horizontal scrolling gives 0 and is left to the parent.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0.0) return event->ignore();
    zoomAround(event->position(), zoom_ + steps * 0.5);
}
