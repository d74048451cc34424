#include "feature/reports/data/services/data_export_service.h"

#include <stdexcept>

// Filled in by its own change.
namespace reports {


} // namespace reports
