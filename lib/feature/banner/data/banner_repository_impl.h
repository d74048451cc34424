#pragma once

#include "feature/banner/domain/banner_repository.h"

#include <memory>

class ApiClient;
class RequestKeys;

namespace banner {

// "admin/banners" over the shared client: the list as one request, saves as multipart forms.
class BannerRepositoryImpl final : public BannerRepository {
public:
    explicit BannerRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<QList<BannerModel>> getBanners(BannerListQuery query) override;
    QCoro::Task<std::optional<BannerModel>> createBanner(BannerCreateRequest request) override;
    QCoro::Task<std::optional<BannerModel>> updateBanner(QString id, BannerUpdateRequest request) override;
    QCoro::Task<> deleteBanner(QString id) override;

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<RequestKeys> keys_;  // of new banners: a retry after a lost answer makes one
};

} // namespace banner
