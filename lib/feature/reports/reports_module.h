#pragma once

#include "core/di/service_locator.h"

namespace reports {

// Registers the reports repository, the export service and the report state holders.
void registerReports(Locator &locator);

} // namespace reports
