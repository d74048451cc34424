#include "core/services/place_suggestion.h"

#include <QStringList>

namespace location {

QString PlaceSuggestion::shortLabel() const {
    QStringList parts;
    for (const auto &part : {addressLine1, city, country})
        if (part && !part->isEmpty()) parts << *part;
    return parts.isEmpty() ? displayName : parts.join(QStringLiteral(", "));
}

} // namespace location
