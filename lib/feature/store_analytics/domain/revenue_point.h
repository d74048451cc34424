#pragma once

#include <QList>
#include <QString>

namespace store_analytics {

// One point of the revenue series: its label (a day or an hour) and the revenue in US dollars.
struct RevenuePoint {
    QString label;
    double revenue = 0.0;
    bool operator==(const RevenuePoint &) const = default;
};

// The expected revenue of the coming points.
struct RevenueForecast {
    QList<RevenuePoint> points;
    bool operator==(const RevenueForecast &) const = default;
};

} // namespace store_analytics
