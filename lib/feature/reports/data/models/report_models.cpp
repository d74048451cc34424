#include "feature/reports/data/models/report_models.h"

#include <stdexcept>

// Filled in by its own change.
namespace reports {


} // namespace reports
