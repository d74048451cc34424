#pragma once

#include "core/widgets/tile_map_math.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <vector>

class WebClient;
class WebReply;

struct TileMapOptions {
    QString tileUrlTemplate;  // "{z}", "{x}", "{y}" replaced; empty: the configured tile URL
    QString packageId;        // the User-Agent of tile requests; empty: the configured one
    QString cacheDirectory;   // the disk cache; empty: "map_tiles" in the per-user cache folder
    int maxParallelFetches = 6;
    bool interactive = true;  // false: a preview that takes no pointer, wheel or gesture input
};

// A raster map of 256-pixel Web Mercator tiles (zoom 0 to 19) with a layer of marker widgets.
// Drag pans, the wheel and pinches zoom, a right-button drag and two-finger turns rotate; a
// press released where it started is a tap. Tiles come from the tile service through a disk
// cache and a memory cache, a few at a time, nearest the centre first; requests for tiles that
// left the view are cancelled.
class TileMapWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxTileZoom = 19;
    static constexpr double kMaxCameraZoom = 22.0;  // above the last tile zoom its tiles are stretched

    explicit TileMapWidget(TileMapOptions options = {}, QWidget *parent = nullptr);
    ~TileMapWidget() override;

    GeoCoordinate center() const;
    double zoom() const { return zoom_; }
    double rotation() const { return rotation_; }  // degrees clockwise
    bool isReady() const { return ready_; }
    bool isInteractive() const { return options_.interactive; }

    // A camera move made by the program: cameraChanged(..., false).
    void moveTo(GeoCoordinate target, double zoom);
    void setRotation(double degrees);

    GeoCoordinate coordinateAt(QPointF widgetPoint) const;
    QPointF pointOf(GeoCoordinate at) const;

    // `marker` becomes a child kept with its `anchor` point (in its own pixels) on `at`.
    void addMarker(QWidget *marker, GeoCoordinate at, QPointF anchor);
    void moveMarker(QWidget *marker, GeoCoordinate at);

    // Draws the view of `size` as the widget shows it.
    void paintMap(QPainter &painter, QSize size) const;

    int activeFetches() const { return int(inFlight_.size()); }
    int queuedFetches() const { return int(queue_.size()); }
    int cachedTiles() const { return tiles_.size(); }
    // The tiles a view of the widget's size needs now, at the zoom their images are drawn from.
    QList<QPoint> visibleTiles(int *tileZoom = nullptr) const;

Q_SIGNALS:
    void tapped(double latitude, double longitude);
    void cameraChanged(double latitude, double longitude, double zoom, bool byGesture);
    // Once, after the first frame.
    void ready();
    void tileArrived(int z, int x, int y);
    // A tile the service did not give: no answer, or an error status other than 404.
    void tileFailed();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct Marker {
        QPointer<QWidget> widget;
        GeoCoordinate at;
        QPointF anchor;
    };
    static quint64 tileKey(int z, int x, int y);

    int tileZoom() const;
    QPointF centerPixel(double zoom) const;
    void setCamera(QPointF worldAtZeroZoom, double zoom, double rotation, bool byGesture);
    void zoomAround(QPointF widgetPoint, double newZoom);
    void cameraMoved(bool byGesture);
    void positionMarkers();
    void refreshFetches();
    void startFetches();
    void fetch(int z, int x, int y);
    void tileFinished(quint64 key, WebReply *reply);
    QString tileUrl(int z, int x, int y) const;

    TileMapOptions options_;
    std::unique_ptr<WebClient> network_;  // made by the first fetch, with the disk cache
    QPointF world0_;  // the centre in world pixels at zoom 0
    double zoom_ = 15.0;
    double rotation_ = 0.0;
    bool ready_ = false;
    bool readyQueued_ = false;

    QCache<quint64, QImage> tiles_;
    QHash<quint64, WebReply *> inFlight_;
    std::vector<QPoint> queue_;  // of the current tile zoom, nearest the centre first
    int queueZoom_ = 0;
    QSet<quint64> missing_;      // answered without a picture: not asked again
    std::vector<Marker> markers_;

    enum class Drag { none, pressed, panning, rotating };
    Drag drag_ = Drag::none;
    QPointF pressPoint_;
    QPointF lastPoint_;
};
