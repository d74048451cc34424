#pragma once

#include "feature/product/eproduct/domain/eproduct_item.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace product {

// The platform's listing review on the marketplace API. Failures arrive as AppException; a
// moderation call completes once the server has accepted it.
class EProductRepository {
public:
    virtual ~EProductRepository() = default;

    virtual QCoro::Task<EProductQueuePage> listProducts(EProductListQuery query) = 0;
    virtual QCoro::Task<> approveProduct(QString id) = 0;
    virtual QCoro::Task<> rejectProduct(QString id, QString reason) = 0;
    virtual QCoro::Task<> suspendProduct(QString id, QString reason) = 0;
    virtual QCoro::Task<> inactivateProduct(QString id) = 0;
    virtual QCoro::Task<> reactivateProduct(QString id) = 0;
};

} // namespace product
