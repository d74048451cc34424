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

// What the banner form sends, written once for both kinds: a new banner must carry its main
// image, a change carries one only when a new image was chosen. Image paths are local files
// uploaded as parts; the dates are UTC ISO-8601 texts already formatted by the caller. Unset
// values are not sent at all.
template <class Image>
struct BannerRequest {
    Image image;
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

    bool operator==(const BannerRequest &) const = default;
};

using BannerCreateRequest = BannerRequest<QString>;
using BannerUpdateRequest = BannerRequest<std::optional<QString>>;

} // namespace banner
