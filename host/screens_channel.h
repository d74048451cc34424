#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QRect>
#include <QString>

#include <functional>

class WindowChannel;

// A screen's full frame in points; for the channel's answers y grows downwards from the top edge
// of the first screen.
struct ScreenFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const ScreenFrame &) const = default;
};

// From frames measured from the bottom left of the first screen, y upwards (the first frame is
// the first screen), to top-left frames, y downwards.
QList<ScreenFrame> topLeftFramesFromBottomLeft(const QList<ScreenFrame> &bottomLeftFrames);

// From Qt's screen geometries (already top-left, y downwards, in virtual-desktop coordinates;
// the first is the primary screen) to frames relative to the first screen's top-left corner.
QList<ScreenFrame> framesFromQtGeometries(const QList<QRect> &geometries);

// The attached screens, primary first, in the channel's frames.
QList<ScreenFrame> liveScreenFrames();

// Answers "getScreenCount" and "getScreenFrames" (exact names, arguments ignored); anything else
// throws MethodNotImplemented.
class ScreensChannel {
public:
    static constexpr const char *kChannelName = "orvane_inventory/screens";

    explicit ScreensChannel(std::function<QList<ScreenFrame>()> source) : source_(std::move(source)) {}
    Json handle(const QString &method, const Json &args) const;

private:
    std::function<QList<ScreenFrame>()> source_;
};

// Offers the channel with live screens on the window under kChannelName.
void installScreensChannel(WindowChannel &window);
