#pragma once

#include <QPoint>
#include <QPointF>

// A point on the earth in decimal degrees.
struct GeoCoordinate {
    double latitude = 0.0;
    double longitude = 0.0;
    bool operator==(const GeoCoordinate &) const = default;
};

// Web Mercator with 256-pixel tiles: world pixels at a zoom run from 0 to 256 * 2^zoom, west to
// east and north to south.
namespace tile_math {

inline constexpr int kTileSize = 256;
inline constexpr double kMaxLatitude = 85.0511287798066;

QPointF project(GeoCoordinate at, double zoom);
// Longitudes wrap into -180 to 180; latitudes stay within the projection.
GeoCoordinate unproject(QPointF worldPixel, double zoom);
// The tile (column, row) that holds `at` at a whole zoom.
QPoint tileOf(GeoCoordinate at, int zoom);

} // namespace tile_math
