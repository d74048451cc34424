#pragma once

// Cambodia's 25 provinces, built in so that province choices need no server call. Used by the
// delivery area rules and the broadcast province filter, and by the stand-in, which checks the
// broadcast's province names against the same table.

#include <QList>
#include <QString>

namespace geo {

struct KhProvinceItem {
    QString id;      // "01" to "25": the prefix of its districts' and communes' ids
    QString nameEn;  // shown on every screen and stored as a rule's area name
    QString nameKm;
    int kmFromPhnomPenh = 0;  // display only; 0 for Phnom Penh itself

    bool operator==(const KhProvinceItem &) const = default;
};

// All 25 in the order of every province choice. The entries never move, so a choice and a
// record found by id are the same object.
const QList<KhProvinceItem> &cambodiaProvinces();

// The record whose id is exactly `id` (no trimming, no leading zero added), or null.
const KhProvinceItem *findProvinceById(const QString &id);
// The first two characters of an area id (its province), or the whole id when shorter.
QString provinceIdOf(const QString &areaId);
// The first four characters of an area id (its district), or the whole id when shorter.
QString districtIdOf(const QString &areaId);

} // namespace geo
