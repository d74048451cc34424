#pragma once

#include "feature/pos/printing/printer_config.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

namespace pos {

// One printer transport. Every operation takes the configuration of the profile being printed, so
// one adapter serves whichever printer that profile names. Callers do not overlap operations.
class PrinterConnectionAdapter {
public:
    virtual ~PrinterConnectionAdapter() = default;

    // True when the transport is open for the config afterwards; false when it could not be opened.
    virtual QCoro::Task<bool> connect(PrinterConfig config) = 0;
    virtual bool isConnected() const = 0;
    // Delivers the whole stream; throws PrinterAdapterException when not connected or the write fails.
    virtual QCoro::Task<> sendBytes(QByteArray bytes) = 0;
    // Whether a print can be attempted now; never throws.
    virtual QCoro::Task<bool> checkReadiness(PrinterConfig config) = 0;
    // True when connected to the config's printer, else the result of connect; never throws.
    virtual QCoro::Task<bool> checkConnectivity(PrinterConfig config) = 0;
};

} // namespace pos
