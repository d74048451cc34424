#include "feature/reports/data/services/report_file_writer.h"

#include <stdexcept>

// Filled in by its own change.
namespace reports {


} // namespace reports
