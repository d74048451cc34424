#pragma once

#include <QString>

namespace standin {

struct Reply;
struct Request;

// A stand-in of the outside map tile service below "/tiles/": "{z}/{x}/{y}.png" answers a
// generated 256-pixel PNG with its z/x/y drawn on it and a day's cache lifetime; 404 outside zoom
// 0 to 19 or the zoom's tile range. No token needed.
bool isTilePath(const QString &rawPath);
Reply answerTile(Request &request, const QString &rawPath);

// The PNG of one tile, as answered.
QByteArray tilePng(int z, int x, int y);

} // namespace standin
