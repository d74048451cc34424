#include "feature/store_analytics/presentation/analytics_failure_text.h"

#include "core/errors/app_exception.h"

namespace store_analytics {

QString analyticsFailureText(const std::exception_ptr &failure) {
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &e) {
        return e.message;
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    const QString prefix = QStringLiteral("Exception: ");
    if (text.startsWith(prefix)) text = text.mid(prefix.size());
    return text.trimmed();
}

} // namespace store_analytics
