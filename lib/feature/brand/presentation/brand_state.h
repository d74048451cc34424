#pragma once

#include "feature/brand/domain/brand.h"

#include <QList>
#include <QString>

#include <optional>

namespace brand {

enum class BrandStatus { initial, loading, success, failure };

struct BrandState {
    BrandStatus status = BrandStatus::initial;      // progress of the list
    BrandStatus formStatus = BrandStatus::initial;  // progress of the last create or update
    QList<Brand> brands;                            // the pages loaded so far, in server order
    int totalCount = 0;                             // the total of the last page that arrived
    int currentPage = 1;
    static constexpr int limit = 10;  // a constant: no change of the state can touch it
    bool hasReachedMax = false;
    bool isFetchingMore = false;
    std::optional<QString> errorMessage;  // user text of the last failure

    bool operator==(const BrandState &) const = default;
};

// "BrandStatus.success", "BrandState(status: ...)".
QString toString(BrandStatus status);
QString toString(const BrandState &state);
std::size_t qHash(const BrandState &state, std::size_t seed = 0);

} // namespace brand
