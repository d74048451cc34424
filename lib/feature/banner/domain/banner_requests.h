#pragma once

#include "core/enums/shared_enums.h"

#include <QString>

#include <optional>

namespace banner {

// The list's two filters; the empty query asks for every banner. The list is not paged.
struct BannerListQuery {
    std::optional<BannerPlacement> placement;
    std::optional<BannerPlatform> platform;

    bool operator==(const BannerListQuery &) const = default;
};

// What the banner form sends. Image paths are local files uploaded as parts; the dates are UTC
// ISO-8601 texts already formatted by the caller. Unset values are not sent at all.
struct BannerCreateRequest {
    QString image;  // required
    std::optional<QString> thumbnail;
    QString title;
    std::optional<QString> subtitle;
    BannerLinkType linkType = BannerLinkType::url;
    std::optional<QString> linkRef;
    BannerPlacement placement = BannerPlacement::homepageHero;
    std::optional<BannerPlatform> platform;
    bool isActive = true;
    std::optional<QString> startsAt;
    std::optional<QString> endsAt;

    bool operator==(const BannerCreateRequest &) const = default;
};

// As the create request, except that the main image goes only when a new one was chosen.
struct BannerUpdateRequest {
    std::optional<QString> image;
    std::optional<QString> thumbnail;
    QString title;
    std::optional<QString> subtitle;
    BannerLinkType linkType = BannerLinkType::url;
    std::optional<QString> linkRef;
    BannerPlacement placement = BannerPlacement::homepageHero;
    std::optional<BannerPlatform> platform;
    bool isActive = true;
    std::optional<QString> startsAt;
    std::optional<QString> endsAt;

    bool operator==(const BannerUpdateRequest &) const = default;
};

} // namespace banner
