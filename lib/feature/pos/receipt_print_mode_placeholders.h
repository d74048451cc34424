#pragma once

// How a reprinted receipt is put out. The printer settings pages bring the real sheet; until
// then this plain one offers the three ways and nothing more.

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace pos {

enum class ReceiptPrintAction { thermal, pdfPrint, pdfShare };

class ReceiptPrintModeSheet {
public:
    ReceiptPrintModeSheet() = delete;
    // A bottom sheet with a drag handle; the chosen way, or none when it is dismissed.
    static QCoro::Task<std::optional<ReceiptPrintAction>> show(QWidget *context);
};

} // namespace pos
