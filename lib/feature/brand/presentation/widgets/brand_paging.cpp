/*
 * Compares two successive states to find which load has just ended and how, then turns that into
 * events for the paged frame.
 */
#include "feature/brand/presentation/widgets/brand_paging.h"

namespace brand {

BrandLoadEnd brandLoadEnd(const BrandState &previous, const BrandState &current) {
    const bool failed = current.status == BrandStatus::failure;
    // Tested before the first page, so a fall of isFetchingMore with a failure status is the
    // further page's failure.
    if (previous.isFetchingMore && !current.isFetchingMore)
        return failed ? BrandLoadEnd::furtherPageFailed : BrandLoadEnd::furtherPageDone;
    if (previous.status == BrandStatus::loading && current.status != BrandStatus::loading)
        return failed ? BrandLoadEnd::firstPageFailed : BrandLoadEnd::firstPageDone;
    return BrandLoadEnd::none;
}

bool reportBrandLoadEnd(RefreshBloc &frame, BrandLoadEnd end, bool hasReachedMax) {
    switch (end) {
    case BrandLoadEnd::none: return false;
    case BrandLoadEnd::firstPageDone:
        frame.add(RefreshCompleted{});
        // A first page that is also the last sends two events, the completed refresh first.
        if (hasReachedMax) frame.add(NoMoreData{});
        return false;
    case BrandLoadEnd::furtherPageDone:
        if (hasReachedMax) frame.add(NoMoreData{});
        else frame.add(LoadMoreCompleted{});
        return false;
    case BrandLoadEnd::firstPageFailed: frame.add(RefreshFailed{}); return true;
    case BrandLoadEnd::furtherPageFailed: frame.add(LoadFailed{}); return true;
    }
    return false;
}

} // namespace brand
