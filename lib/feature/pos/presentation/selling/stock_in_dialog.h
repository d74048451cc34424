#pragma once

#include "feature/pos/domain/entities/pos_records.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QToolButton;

namespace pos {

// The dialog's body: header with the product's name and a close button, then the stock-in form
// for that product with the first warehouse chosen by itself (built by inventory's
// StockInFormBuilder from the locator).
class StockInDialogShell final : public QWidget {
    Q_OBJECT
public:
    StockInDialogShell(QString productId, QString productName, std::function<void()> onRecorded,
                       QWidget *parent = nullptr);

    QToolButton *closeButton() const { return close_; }

private:
    QToolButton *close_ = nullptr;
};

// Records received stock for one product of the grid; true once stock was recorded, false when
// the dialog was closed in any other way.
QCoro::Task<bool> showStockInDialog(QWidget *context, PosProductEntity product);

} // namespace pos
