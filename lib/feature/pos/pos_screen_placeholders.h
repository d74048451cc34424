#pragma once

// The POS screens that have not landed yet: the selling screen, the terminal list and the shift
// set-up sheet. The pages name themselves and say so; the sheet hands back a usable stored shift
// and otherwise only tells the cashier that shift set-up comes with the selling screen.

#include "core/i18n/i18n.h"
#include "feature/pos/domain/pos_shift_entity.h"
#include "shared/placeholder_page.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace pos {

class PosScreen final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit PosScreen(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("PosScreen"), i18n(QStringLiteral("seller.features.pos")), parent) {}
};

class PosTerminalsPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit PosTerminalsPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("PosTerminalsPage"), i18n(QStringLiteral("seller.features.terminals")),
                          parent) {}
};

class ShiftSetupSheet {
public:
    // The stored shift when it is open, belongs to `cashierId` and has an id and a terminal id;
    // otherwise a bottom sheet saying shift set-up is not here yet, and none once it is closed.
    static QCoro::Task<std::optional<PosShiftEntity>> show(QWidget *context, QString cashierId);

    // The object name of the sheet's content, for finding it on screen.
    static constexpr const char *kContentName = "ShiftSetupSheet";
};

} // namespace pos
