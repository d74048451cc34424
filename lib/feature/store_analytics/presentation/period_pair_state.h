#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace store_analytics {

// The states of a holder that loads two figures of one period side by side (the summary card and
// its comparison, the revenue points and their forecast). The error state keeps the last good pair.
template <class Primary, class Secondary>
struct PeriodPairStates {
    struct Initial {
        QString period = QStringLiteral("today");
        bool operator==(const Initial &) const = default;
    };

    struct Loading {
        QString period;
        bool operator==(const Loading &) const = default;
    };

    struct Loaded {
        QString period;
        Primary primary;
        Secondary secondary;
        bool refreshing = false;
        bool operator==(const Loaded &) const = default;
    };

    struct Error {
        QString period;
        QString message;
        std::optional<Primary> primary;
        std::optional<Secondary> secondary;
        bool operator==(const Error &) const = default;
    };

    using State = std::variant<Initial, Loading, Loaded, Error>;
};

} // namespace store_analytics
