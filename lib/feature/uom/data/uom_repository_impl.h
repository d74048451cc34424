/*
 * Declares the units repository that shares ownership of one ApiClient for all its calls;
 * ApiClient is only forward declared, so including this header does not pull in the network code.
 */
#pragma once

#include "feature/uom/domain/uom_repository.h"

#include <memory>

class ApiClient;

namespace uom {

class UomRepositoryImpl final : public UomRepository {
public:
    explicit UomRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

    QCoro::Task<QList<Unit>> getUnits() override;
    QCoro::Task<std::optional<Unit>> createUnit(JsonValue payload) override;
    QCoro::Task<std::optional<Unit>> updateUnit(QString id, JsonValue payload) override;
    QCoro::Task<> deleteUnit(QString id) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace uom
