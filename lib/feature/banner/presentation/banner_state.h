#pragma once

#include "feature/banner/domain/banner_model.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

namespace banner {

enum class BannerStatus { initial, loading, success, failure };

// The banners page's state: the list and the form's last save are tracked apart.
struct BannerState {
    BannerStatus status = BannerStatus::initial;  // progress of the list
    QList<BannerModel> banners;                   // the banners last loaded
    std::optional<QString> errorMessage;          // the last list or delete failure
    BannerStatus formStatus = BannerStatus::initial;  // progress of the last create or update
    std::optional<QString> formErrorMessage;          // the last create or update failure

    bool operator==(const BannerState &) const = default;
};

// "BannerStatus.success", "BannerState(status: BannerStatus.success, ...)".
QString toString(BannerStatus status);
QString toString(const BannerState &state);
std::size_t qHash(const BannerState &state, std::size_t seed = 0);

} // namespace banner
