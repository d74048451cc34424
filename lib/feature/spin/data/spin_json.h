#pragma once

#include "core/utils/json.h"
#include "feature/spin/domain/spin_records.h"

// The spin readers. A missing or null value takes its default; a number or list of the wrong JSON
// kind throws JsonReadError, failing the whole answer. Flags read true only for JSON true.
namespace spin {

SpinGameSummary spinGameSummaryFromJson(const Json &json);
SpinGameDetail spinGameDetailFromJson(const Json &json);
SpinItemData spinItemFromJson(const Json &json);
SpinCouponConfig spinCouponConfigFromJson(const Json &json);
SpinStats spinStatsFromJson(const Json &json);
SpinRewardSlice spinRewardSliceFromJson(const Json &json);
SpinUploadedImage spinUploadedImageFromJson(const Json &json);

} // namespace spin
