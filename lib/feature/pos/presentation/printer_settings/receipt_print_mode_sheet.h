#pragma once

// How one receipt is put out. The sheet only asks; the caller prints.

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace pos {

enum class ReceiptPrintAction { thermal, pdfPrint, pdfShare };

class ReceiptPrintModeSheet {
public:
    ReceiptPrintModeSheet() = delete;
    // A bottom sheet with a drag handle; the chosen way, or none when it is dismissed. It asks
    // afresh every time and preselects nothing.
    static QCoro::Task<std::optional<ReceiptPrintAction>> show(QWidget *context);
};

} // namespace pos
