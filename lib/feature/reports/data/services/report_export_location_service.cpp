#include "feature/reports/data/services/report_export_location_service.h"

#include <stdexcept>

// Filled in by its own change.
namespace reports {


} // namespace reports
