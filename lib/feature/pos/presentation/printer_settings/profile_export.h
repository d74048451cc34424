#pragma once

#include "feature/pos/printing/printer_profile_entity.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

// Exports one profile to a file the seller names and places: format, folder, file name, the
// overwrite question, a progress dialog over the encoding and the safe write, then the result
// with a preview. Ends quietly once `context` is gone; shows its own failures.
QCoro::Task<> exportProfile(QWidget *context, PrinterProfileEntity profile);

} // namespace pos
