#include "core/state/detached.h"

namespace detail {
void logDetachedFailure(const QString &name, const char *what) {
    qWarning().noquote() << name << "background task failed:" << QString::fromUtf8(what);
}
} // namespace detail
