#pragma once

#include "core/platform/platform_unavailable.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

// Documents through the system's print dialog and share facility.
class PrintDialog {
public:
    virtual ~PrintDialog() = default;
    // True when printed, false when the user cancelled.
    virtual QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) = 0;
    // True when shared (or saved), false when the user cancelled.
    virtual QCoro::Task<bool> sharePdf(QByteArray pdf, QString fileName) = 0;
    // Throws what printing would meet before any work is done for it (no printer, no dialog).
    virtual void checkCanPrint() const {}
};

class UnavailablePrintDialog final : public PrintDialog {
public:
    void checkCanPrint() const override { throw PlatformUnavailable(QStringLiteral("platform_unavailable.print_dialog")); }
    QCoro::Task<bool> printPdf(QByteArray, QString) override {
        throw PlatformUnavailable(QStringLiteral("platform_unavailable.print_dialog"));
        co_return false;
    }
    QCoro::Task<bool> sharePdf(QByteArray, QString) override {
        throw PlatformUnavailable(QStringLiteral("platform_unavailable.sharing_documents"));
        co_return false;
    }
};
