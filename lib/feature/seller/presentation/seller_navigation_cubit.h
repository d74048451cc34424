#pragma once

#include "core/state/cubit.h"

namespace seller {

// The selected section of the seller shell: an index of the section table, 0 at start. A section
// is selected by emitting its index; once any index has been emitted, the one already held is ignored.
class SellerNavigationCubit final : public Cubit<int> {
public:
    SellerNavigationCubit() : Cubit(0) {}
    using Cubit<int>::emit;
};

} // namespace seller
