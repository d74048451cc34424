/*
 * Implements brand listing, creation and update as coroutines over an API client.
 */
#pragma once

#include "feature/brand/domain/brand_repository.h"

#include <memory>

class ApiClient;

namespace brand {

class BrandRepositoryImpl final : public BrandRepository {
public:
    explicit BrandRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

    QCoro::Task<BrandPage> getBrands(BrandListQuery query) override;
    QCoro::Task<Brand> createBrand(CreateBrandPayload payload) override;
    QCoro::Task<Brand> updateBrand(QString id, UpdateBrandPayload payload) override;

private:
    // Each call copies this pointer into its coroutine, which keeps the client alive while an
    // answer is pending.
    std::shared_ptr<ApiClient> api_;
};

} // namespace brand
