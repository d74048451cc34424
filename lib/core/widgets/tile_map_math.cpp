/*
 * Converts between degrees and Web Mercator world pixels, and from a position to its tile. project
 * and unproject undo each other for positions within the latitude limit; tileOf builds on project.
 */
#include "core/widgets/tile_map_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tile_math {

QPointF project(GeoCoordinate at, double zoom) {
    const double world = kTileSize * std::exp2(zoom);
    // At the poles tan and 1/cos grow without bound, so the latitude is limited before the
    // logarithm.
    const double lat = std::clamp(at.latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180.0;
    const double x = (at.longitude + 180.0) / 360.0 * world;
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / std::numbers::pi) / 2.0 * world;
    return {x, y};
}

GeoCoordinate unproject(QPointF worldPixel, double zoom) {
    const double world = kTileSize * std::exp2(zoom);
    double longitude = worldPixel.x() / world * 360.0 - 180.0;
    // fmod keeps the sign, hence the correction below: 190 becomes 370, then 10, then -170.
    longitude = std::fmod(longitude + 180.0, 360.0);
    if (longitude < 0) longitude += 360.0;
    longitude -= 180.0;
    const double n = std::numbers::pi * (1.0 - 2.0 * worldPixel.y() / world);
    const double latitude = std::clamp(std::atan(std::sinh(n)) * 180.0 / std::numbers::pi, -kMaxLatitude, kMaxLatitude);
    return {latitude, longitude};
}

QPoint tileOf(GeoCoordinate at, int zoom) {
    const QPointF pixel = project(at, zoom);
    // Longitude 180 lands on the world's far edge: at zoom 1 that is 512 / 256 = 2, brought back
    // to column 1.
    const int last = (1 << zoom) - 1;
    return {std::clamp(int(std::floor(pixel.x() / kTileSize)), 0, last),
            std::clamp(int(std::floor(pixel.y() / kTileSize)), 0, last)};
}

} // namespace tile_math
