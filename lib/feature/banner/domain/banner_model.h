#pragma once

#include "core/enums/shared_enums.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <optional>

namespace banner {

// A marketing banner as the API keeps it. Dates are instants, shown in local time.
struct BannerModel {
    QString id;
    QString title;
    std::optional<QString> subtitle;
    QString imageUrl;
    std::optional<QString> thumbnailUrl;
    BannerLinkType linkType = BannerLinkType::url;
    std::optional<QString> linkRef;  // free text naming the target; never checked here
    BannerPlacement placement = BannerPlacement::homepageHero;
    std::optional<BannerPlatform> platform;  // none: every platform
    std::optional<QString> lang;
    int sortOrder = 0;
    bool isActive = true;
    std::optional<QDateTime> startsAt;
    std::optional<QDateTime> endsAt;
    int clickCount = 0;       // counted by the server, never sent
    int impressionCount = 0;  // counted by the server, never sent
    std::optional<QString> createdBy;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    bool operator==(const BannerModel &) const = default;
};

// "BannerModel(id: ..., title: ..., ...)" for diagnostics.
QString toString(const BannerModel &banner);
std::size_t qHash(const BannerModel &banner, std::size_t seed = 0);

} // namespace banner
