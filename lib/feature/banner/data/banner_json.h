#pragma once

#include "core/utils/json.h"
#include "feature/banner/domain/banner_model.h"
#include "feature/banner/domain/banner_requests.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace banner {

// Strict: a missing id, title, image, link type or placement, a value of the wrong JSON kind, an
// unknown link type or a date that does not parse throws JsonReadError. Dates read as the API's
// (text without a zone is UTC).
BannerModel bannerModelFromJson(const Json &json);
// Every element must be an object; one bad element fails the list.
QList<BannerModel> bannerModelListFromJson(const Json &json);
// All nineteen keys in order, null for an absent value; dates as UTC ISO-8601 text.
Json toJson(const BannerModel &banner);

// Placement words, older ones included; any other text (capitals too) is the home page hero.
BannerPlacement bannerPlacementFromJson(const QString &text);
QString bannerPlacementToJson(BannerPlacement placement);
// Platform words: "mobile" is android, "desktop" web, any other unknown text all.
BannerPlatform bannerPlatformFromJson(const QString &text);
QString bannerPlatformToJson(BannerPlatform platform);
// None stays none both ways.
std::optional<BannerPlatform> bannerPlatformFromNullableJson(const Json &value);
Json bannerPlatformToNullableJson(const std::optional<BannerPlatform> &platform);

// The query parameters: "placement" then "platform", each only when set.
QList<QPair<QString, QString>> toQuery(const BannerListQuery &query);

} // namespace banner
