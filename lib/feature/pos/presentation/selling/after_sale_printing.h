#pragma once

#include "feature/pos/printing/receipt_data.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pos {

class PrinterCubit;

// The drawer and the receipt after a sale, each waited for at most its bound; a call that runs
// longer goes on to its end by itself while the counter moves on.
namespace after_sale {

// Why a job did not go through, said in the language of the moment it is asked.
using Reason = std::function<QString()>;

// Why the drawer did not open, or nothing when it did.
QCoro::Task<std::optional<QString>> openDrawerWithin(std::shared_ptr<PrinterCubit> printer, std::chrono::milliseconds bound);

// Why the receipt did not print, or nothing when it did.
QCoro::Task<std::optional<Reason>> printReceiptWithin(std::shared_ptr<PrinterCubit> printer, ReceiptData receipt,
                                                      std::chrono::milliseconds bound);

} // namespace after_sale

} // namespace pos
