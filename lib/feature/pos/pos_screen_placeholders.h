#pragma once

// The POS dialogs that have not landed yet name themselves and say so. The selling
// screen and the shift set-up sheet are real; their headers are included here so the shell's way
// in stays one include.

#include "core/i18n/i18n.h"
#include "feature/pos/domain/entities/pos_records.h"
#include "feature/pos/presentation/pos_screen.h"
#include "feature/pos/presentation/pos_terminals_page.h"
#include "feature/pos/presentation/shift_setup_sheet.h"
#include "shared/placeholder_page.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace pos {

// Dialogs of the selling screen that are still to come: each shows a small sheet naming itself
// and hands back nothing.
QCoro::Task<> showPlaceholderDialog(QWidget *context, QString name);

} // namespace pos
