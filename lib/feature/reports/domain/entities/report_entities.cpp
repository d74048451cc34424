#include "feature/reports/domain/entities/report_entities.h"

#include <stdexcept>

// Filled in by its own change.
namespace reports {


} // namespace reports
