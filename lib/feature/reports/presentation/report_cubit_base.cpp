#include "feature/reports/presentation/report_cubit_base.h"

#include "core/errors/app_exception.h"

namespace reports {

QString exportFailedMessage(const std::exception_ptr &failure) {
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &e) {
        text = e.message;
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("unknown error");
    }
    return QStringLiteral("Export failed: ") + text;
}

} // namespace reports
