#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace pos {

enum class PosShiftStatus { open, closed };

// The cashier's shift on a terminal, kept by the session service in core.
struct PosShiftEntity {
    QString id;
    QString terminalId;
    QString cashierId;
    double openingFloat = 0.0;
    std::optional<double> closingCash;
    PosShiftStatus status = PosShiftStatus::open;
    QDateTime openedAt;
    std::optional<QDateTime> closedAt;
    std::optional<QString> notes;

    bool operator==(const PosShiftEntity &) const = default;
};

} // namespace pos
