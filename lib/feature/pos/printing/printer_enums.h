#pragma once

#include "feature/pos/printing/print_enum_names.h"

namespace pos {

// The kind of printer a configuration and a profile serve.
enum class PrinterProfile { receipt, label };
// Receipt roll width.
enum class PaperWidth { mm58, mm80 };
enum class PrinterConnectionType { network, usb, bluetooth };
// Command language of the printer.
enum class PrinterLanguage { escPos, zpl, epl, tsc };
// Receipts as printer commands, or as a document through the system print dialog.
enum class ReceiptOutputMode { thermalCommand, pdf };
// Status of the printer state holder.
enum class PrinterJobStatus { idle, connecting, printing, success, error };

// Dots the head prints across the roll: 384 on 58 mm, 576 on 80 mm.
constexpr int printableDots(PaperWidth width) { return width == PaperWidth::mm58 ? 384 : 576; }
// Characters of the printer's font on one line: 32 on 58 mm, 48 on 80 mm.
constexpr int charsPerLine(PaperWidth width) { return width == PaperWidth::mm58 ? 32 : 48; }

template <>
struct PrintEnumNames<PrinterProfile> {
    static constexpr const char *type = "PrinterProfile";
    static constexpr std::array<const char *, 2> names{"receipt", "label"};
};
template <>
struct PrintEnumNames<PaperWidth> {
    static constexpr const char *type = "PaperWidth";
    static constexpr std::array<const char *, 2> names{"mm58", "mm80"};
};
template <>
struct PrintEnumNames<PrinterConnectionType> {
    static constexpr const char *type = "PrinterConnectionType";
    static constexpr std::array<const char *, 3> names{"network", "usb", "bluetooth"};
};
template <>
struct PrintEnumNames<PrinterLanguage> {
    static constexpr const char *type = "PrinterLanguage";
    static constexpr std::array<const char *, 4> names{"escPos", "zpl", "epl", "tsc"};
};
template <>
struct PrintEnumNames<ReceiptOutputMode> {
    static constexpr const char *type = "ReceiptOutputMode";
    static constexpr std::array<const char *, 2> names{"thermalCommand", "pdf"};
};
template <>
struct PrintEnumNames<PrinterJobStatus> {
    static constexpr const char *type = "PrinterJobStatus";
    static constexpr std::array<const char *, 5> names{"idle", "connecting", "printing", "success", "error"};
};

} // namespace pos
