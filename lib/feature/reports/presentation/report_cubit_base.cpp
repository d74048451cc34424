/*
 * Turns a failed export's exception into the message to show, using fixed words when it yields no
 * text.
 */
#include "feature/reports/presentation/report_cubit_base.h"

#include "core/errors/error_message.h"

namespace reports {

QString exportFailedMessage(const std::exception_ptr &failure) {
    return QStringLiteral("Export failed: ") + failureText(failure).value_or(QStringLiteral("unknown error"));
}

} // namespace reports
