/*
 * Makes a print dialog that uses the caller's file dialogs and default options.
 */
#include "desktop_print_dialog.h"
#include "plugin_entries.h"

void orvaneCreatePrintDialog(std::shared_ptr<PrintDialog> *out, std::shared_ptr<FileDialogs> files) {
    *out = std::make_shared<DesktopPrintDialog>(std::move(files), DesktopPrintDialog::Options{});
}
