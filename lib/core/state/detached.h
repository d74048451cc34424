#pragma once

#include <qcoro/qcorotask.h>

// Fire and forget: the task runs to its end on the event loop; a failure is logged, never thrown.
void detached(QCoro::Task<> task, const char *name);
