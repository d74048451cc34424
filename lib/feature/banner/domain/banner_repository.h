#pragma once

#include "feature/banner/domain/banner_model.h"
#include "feature/banner/domain/banner_requests.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace banner {

// The one gateway of "admin/banners". Nothing is caught: every failure of the client reaches the
// caller.
class BannerRepository {
public:
    virtual ~BannerRepository() = default;
    virtual QCoro::Task<QList<BannerModel>> getBanners(BannerListQuery query) = 0;
    // The saved banner as the server answered it, or none when the server accepted the save but
    // its answer could not be read: the banner exists all the same, so a caller must not retry.
    virtual QCoro::Task<std::optional<BannerModel>> createBanner(BannerCreateRequest request) = 0;
    virtual QCoro::Task<std::optional<BannerModel>> updateBanner(QString id, BannerUpdateRequest request) = 0;
    virtual QCoro::Task<> deleteBanner(QString id) = 0;
};

} // namespace banner
