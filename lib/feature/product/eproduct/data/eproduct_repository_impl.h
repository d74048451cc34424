/*
 * Declares the repository that lists the review queue and sends its moderation moves through one
 * API client.
 */
#pragma once

#include "feature/product/eproduct/domain/eproduct_repository.h"

#include <memory>

class ApiClient;

namespace product {

// "super-admin/products" over the shared client.
class EProductRepositoryImpl final : public EProductRepository {
public:
    explicit EProductRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

    QCoro::Task<EProductQueuePage> listProducts(EProductListQuery query) override;
    QCoro::Task<> approveProduct(QString id) override;
    QCoro::Task<> rejectProduct(QString id, QString reason) override;
    QCoro::Task<> suspendProduct(QString id, QString reason) override;
    QCoro::Task<> inactivateProduct(QString id) override;
    QCoro::Task<> reactivateProduct(QString id) override;

private:
    // Common to all the moves; nullopt leaves the reason out of the body, while an empty text is
    // still sent.
    QCoro::Task<> moderate(QString id, QString action, std::optional<QString> reason);

    // Shared ownership lets a running call hold the client longer than this object lives.
    std::shared_ptr<ApiClient> api_;
};

} // namespace product
