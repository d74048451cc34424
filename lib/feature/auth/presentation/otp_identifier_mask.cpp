#include "feature/auth/presentation/otp_identifier_mask.h"

#include <QStringList>

namespace auth {

QString maskOtpIdentifier(const QString &identifier) {
    if (identifier.contains(QLatin1Char('@'))) {
        const QStringList pieces = identifier.split(QLatin1Char('@'));
        const QString &local = pieces.at(0);
        const QString domain = pieces.value(1);
        return local.left(local.size() < 3 ? 1 : 2) + QStringLiteral("***@") + domain;
    }
    if (identifier.size() < 6) return identifier;
    return identifier.left(3) + QStringLiteral("***") + identifier.right(2);
}

} // namespace auth
