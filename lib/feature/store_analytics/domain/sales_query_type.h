#pragma once

#include <QString>

namespace store_analytics {

// Which sales the analytics figures count: every channel, the online shop only or the POS only.
enum class SalesQueryType { all, online, pos };

inline QString salesQueryTypeWireValue(SalesQueryType type) {
    switch (type) {
    case SalesQueryType::online: return QStringLiteral("online");
    case SalesQueryType::pos: return QStringLiteral("pos");
    case SalesQueryType::all: break;
    }
    return QStringLiteral("all");
}

} // namespace store_analytics
