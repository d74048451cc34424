#pragma once

#include "core/state/off_window_thread.h"

namespace reports {

// The exports' names for the shared worker thread.
using ExportCancelled = WorkCancelled;
using ::CancelFlag;
using ::runOffWindowThread;
inline void throwIfExportCancelled() { throwIfWorkCancelled(); }

} // namespace reports
