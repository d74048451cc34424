#include "feature/store_analytics/presentation/analytics_failure_text.h"

#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"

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

AnalyticsFailure analyticsFailure(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const UnauthorizedException &e) {
        // A 403 carries one of these codes; a 401 (the session ended) keeps its own text.
        if (e.code == QLatin1String("store_required"))
            return {i18n(QStringLiteral("seller.overview.store_required")), false};
        if (e.code == QLatin1String("forbidden")) return {i18n(QStringLiteral("seller.overview.no_permission")), false};
    } catch (...) {
    }
    return {analyticsFailureText(failure), true};
}

} // namespace store_analytics
