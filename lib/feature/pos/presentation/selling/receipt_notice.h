#pragma once

#include "feature/pos/presentation/selling/after_sale_printing.h"
#include "feature/pos/printing/receipt_data.h"

#include <QFrame>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace pos {

// Says on the counter that a sale's receipt did not print, until the cashier prints it again or
// puts the word away. The sale itself is made either way.
class ReceiptNotice final : public QFrame {
    Q_OBJECT
public:
    // Prints a receipt; answers why it did not print, or nothing when it did.
    using PrintJob = std::function<QCoro::Task<std::optional<after_sale::Reason>>(ReceiptData)>;

    ReceiptNotice(PrintJob job, QWidget *parent);

    // Prints `receipt`; when it does not print, the notice shows until the cashier acts.
    QCoro::Task<> print(ReceiptData receipt);

    QString text() const;
    QPushButton *reprintButton() const { return reprint_; }
    QPushButton *dismissButton() const { return dismiss_; }

private:
    void render();

    PrintJob print_;
    ReceiptData receipt_;
    after_sale::Reason reason_;
    bool printing_ = false;
    QLabel *text_ = nullptr;
    QPushButton *reprint_ = nullptr;
    QPushButton *dismiss_ = nullptr;
};

} // namespace pos
