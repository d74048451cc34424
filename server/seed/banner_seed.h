#pragma once

#include <QByteArray>
#include <QString>

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

// Marketing banners of the platform, among them a few that still carry older placement and
// platform words ("checkout", "sidebar", "mobile"), as servers that outlived a rename keep them.
void seedBanners(DocumentStore &documents);

// Seeded banner `number` (from 1).
QString bannerSeedId(int number);
// The picture every seeded banner shows: a small baseline JPEG.
QByteArray seededBannerJpeg();

} // namespace standin::seed
