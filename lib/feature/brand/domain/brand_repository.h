#pragma once

#include "core/errors/app_exception.h"
#include "feature/brand/domain/brand.h"
#include "feature/brand/domain/brand_requests.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace brand {

// One page of the list and the total the server reported for the query.
struct BrandPage {
    QList<Brand> brands;
    int total = 0;
    bool operator==(const BrandPage &) const = default;
};

// The server accepted a create or an update (2xx) but its answer holds no readable brand. The
// write has happened: a caller that retried would write a second time.
class SavedBrandUnreadable : public JsonReadError {
public:
    using JsonReadError::JsonReadError;
    APP_EXCEPTION_KIND(SavedBrandUnreadable)
};

// The one gateway of "/brands". Nothing is caught: every failure of the client or of reading an
// answer reaches the caller.
class BrandRepository {
public:
    virtual ~BrandRepository() = default;
    virtual QCoro::Task<BrandPage> getBrands(BrandListQuery query) = 0;
    // Both throw SavedBrandUnreadable when the server acted but its answer cannot be read.
    virtual QCoro::Task<Brand> createBrand(CreateBrandPayload payload) = 0;
    virtual QCoro::Task<Brand> updateBrand(QString id, UpdateBrandPayload payload) = 0;
};

} // namespace brand
