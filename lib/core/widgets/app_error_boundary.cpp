#include "core/widgets/app_error_boundary.h"

#include <QDebug>
#include <QVBoxLayout>

namespace {
QString describe(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
} // namespace

AppErrorBoundary::AppErrorBoundary(Builder builder, FallbackBuilder fallback, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const QList<QWidget *> before = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    std::exception_ptr error;
    try {
        if (builder) content_ = builder(this);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        failed_ = true;
        content_ = nullptr;
        // Parts the builder made before it threw are dropped with the failure.
        for (QWidget *left : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (!before.contains(left)) delete left;
        qWarning().noquote() << "[AppErrorBoundary] building failed:" << describe(error);
        // A failing fallback must not take the screen down with it.
        try {
            content_ = fallback ? fallback(this, error, QString()) : nullptr;
        } catch (...) {
            qWarning().noquote() << "[AppErrorBoundary] the fallback failed too:" << describe(std::current_exception());
            content_ = nullptr;
        }
    }
    if (content_) layout->addWidget(content_);
}

#include "moc_app_error_boundary.cpp"
