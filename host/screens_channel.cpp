/*
 * Answers questions about the attached screens over a window channel. liveScreenFrames() gathers
 * Qt's geometries with the primary screen first, and framesFromQtGeometries() makes them relative
 * to that screen; ScreensChannel returns the result as JSON.
 */
#include "screens_channel.h"

#include <nlohmann/json.hpp>

#include "core/platform/multi_window.h"

#include <QGuiApplication>
#include <QScreen>

QList<ScreenFrame> topLeftFramesFromBottomLeft(const QList<ScreenFrame> &bottomLeftFrames) {
    QList<ScreenFrame> frames;
    if (bottomLeftFrames.isEmpty()) return frames;
    const double firstHeight = bottomLeftFrames.first().height;
    for (const auto &frame : bottomLeftFrames) {
        // Flips the y axis about the first screen. With a first height of 1080, a screen at y 1080
        // and 900 high gets 1080 - 1080 - 900 = -900, which is above the first.
        frames.append({frame.x, firstHeight - frame.y - frame.height, frame.width, frame.height});
    }
    return frames;
}

QList<ScreenFrame> framesFromQtGeometries(const QList<QRect> &geometries) {
    QList<ScreenFrame> frames;
    if (geometries.isEmpty()) return frames;
    // The first geometry becomes (0, 0). If it lies at x 1920, a screen at x 0 comes out at -1920.
    const QPoint origin = geometries.first().topLeft();
    for (const auto &geometry : geometries) {
        frames.append({double(geometry.x() - origin.x()), double(geometry.y() - origin.y()), double(geometry.width()),
                       double(geometry.height())});
    }
    return frames;
}

QList<ScreenFrame> liveScreenFrames() {
    QList<QRect> geometries;
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary) geometries.append(primary->geometry());
    for (QScreen *screen : QGuiApplication::screens()) {
        // The primary is already in front. Without a primary all screens stay in Qt's order and
        // the first becomes the origin.
        if (screen != primary) geometries.append(screen->geometry());
    }
    return framesFromQtGeometries(geometries);
}

Json ScreensChannel::handle(const QString &method, const Json &) const {
    // The source is asked on each call, so screens added or removed since the last one are
    // reflected.
    if (method == QLatin1String("getScreenCount")) return Json(source_().size());
    if (method == QLatin1String("getScreenFrames")) {
        Json frames = Json::array();
        for (const auto &frame : source_()) {
            frames.push_back({{"x", frame.x}, {"y", frame.y}, {"width", frame.width}, {"height", frame.height}});
        }
        return frames;
    }
    throw MethodNotImplemented(method);
}

void installScreensChannel(WindowChannel &window) {
    // The handler's copy of this pointer keeps the channel alive after the function returns.
    auto channel = std::make_shared<ScreensChannel>(&liveScreenFrames);
    window.setChannelHandler(QString::fromUtf8(ScreensChannel::kChannelName),
                             [channel](QString method, Json args) -> QCoro::Task<Json> {
                                 co_return channel->handle(method, args);
                             });
}
