/*
 * Builds the display text of a store.
 */
#include "feature/auth/domain/store_info.h"

namespace auth {

// The two-argument arg fills both places in one pass, so a "%2" inside a name stays as it is.
QString StoreInfo::toString() const { return QStringLiteral("%1 (%2)").arg(name, code); }

} // namespace auth
