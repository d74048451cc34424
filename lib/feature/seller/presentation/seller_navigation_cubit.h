#pragma once

#include "core/state/cubit.h"

namespace seller {

// The selected section of the seller shell: an index of the section table, 0 at start. A section
// is selected by emitting its index; once any index has been emitted, the one already held is ignored.
class SellerNavigationCubit final : public Cubit<int> {
    Q_OBJECT
public:
    SellerNavigationCubit() : Cubit(0) {}
    using Cubit<int>::emit;

    // A user's choice of a section: a new one is emitted; the one already held is announced as
    // chosen again, so the shell can show that section's first page.
    void select(int index) {
        if (isClosed()) return;
        if (index == state())
            Q_EMIT reselected(index);
        else
            emit(index);
    }

Q_SIGNALS:
    void reselected(int index);
};

} // namespace seller
