#include "feature/reports/data/services/xlsx_writer.h"

#include <stdexcept>

// Filled in by its own change.
namespace reports {

QByteArray XlsxWriter::build(const QList<XlsxSheet> &) {
    throw std::logic_error("not built");
}

} // namespace reports
