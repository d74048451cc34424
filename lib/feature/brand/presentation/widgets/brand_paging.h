#pragma once

// How the brand list and the brand picker tell their paged frame that a load has ended.

#include "core/widgets/refresh_bloc.h"
#include "feature/brand/presentation/brand_state.h"

#include <optional>

namespace brand {

// What ended between two states: a first-page load (the status leaves loading) is the header's,
// a further page (isFetchingMore falls) is the footer's. States in which a load starts or is still
// running end nothing, so a load is reported exactly once.
enum class BrandLoadEnd { none, firstPageDone, firstPageFailed, furtherPageDone, furtherPageFailed };

BrandLoadEnd brandLoadEnd(const BrandState &previous, const BrandState &current);

// Sends the frame's holder the events for `end`; true when it was a failure.
bool reportBrandLoadEnd(RefreshBloc &frame, BrandLoadEnd end, bool hasReachedMax);

} // namespace brand
