#pragma once

#include "feature/inventory/domain/inventory_item.h"
#include "feature/inventory/domain/stock_requests.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CustomTextField;
class ModalSheet;
class QComboBox;
class QLabel;
class QPushButton;

namespace inventory {

class InventoryCubit;
struct InventoryState;

// The form's checks, in the order they are made; none when the entry is fine.
std::optional<QString> adjustmentQuantityError(const QString &entry);
std::optional<QString> adjustmentReasonError(const QString &reason);

// The adjustment of `item` that the form sends: the quantity with the sign typed whatever the
// type, the reason as typed, an empty reference as none.
StockAdjustment buildStockAdjustment(const InventoryItem &item, AdjustmentType type, int quantityChange,
                                     const QString &reason, const QString &reference, const QDateTime &now);

// Corrects the quantity of one stock record; the checks run only on Confirm.
class StockAdjustmentForm final : public QWidget {
    Q_OBJECT
public:
    StockAdjustmentForm(InventoryItem item, std::function<void(StockAdjustment)> onSubmit, QWidget *parent = nullptr);

    QComboBox *typeBox() const { return type_; }
    CustomTextField *quantityField() const { return quantity_; }
    CustomTextField *reasonField() const { return reason_; }
    CustomTextField *referenceField() const { return reference_; }
    QPushButton *confirmButton() const { return confirm_; }
    // Under Confirm, so it moves nothing under the pointer when it appears.
    QLabel *outcomeNotice() const { return outcome_; }

    // While the adjustment is on its way Confirm cannot send it a second time.
    void setSubmitting(bool submitting);
    // Sends the adjustment typed. Until one was recorded, a Confirm of the same entries sends the
    // very request of the first press (its time included), so a retry after a lost answer is a
    // repeat the server knows, not a second adjustment. Changed entries after an answer that was
    // lost are another adjustment: the person is asked before it goes.
    void confirm();
    // The adjustment sent was recorded: the next Confirm is a new one.
    void settled() { unsettled_.reset(); }
    // No answer came that the server refused the adjustment by: it may have been recorded. The
    // form says so until the next adjustment goes.
    void outcomeUnknown();
    // The server refused the adjustment: it made nothing.
    void refused();

private:
    void send(StockAdjustment adjustment);
    void retranslate();

    InventoryItem item_;
    std::function<void(StockAdjustment)> onSubmit_;
    QComboBox *type_ = nullptr;
    CustomTextField *quantity_ = nullptr;
    CustomTextField *reason_ = nullptr;
    CustomTextField *reference_ = nullptr;
    QPushButton *confirm_ = nullptr;
    QLabel *typeLabel_ = nullptr;
    QLabel *quantityHint_ = nullptr;
    QLabel *outcome_ = nullptr;
    std::optional<StockAdjustment> unsettled_;
    bool mayHaveLanded_ = false;
    // The question before another adjustment, while it is open, and the change it names.
    QPointer<ModalSheet> question_;
    int questionChange_ = 0;
};

// The page of the adjustment form. It waits for the answer: a recorded adjustment says so and
// leaves with true, so the list reloads; a refused one shows why and keeps the form.
class StockAdjustmentPage final : public QWidget {
    Q_OBJECT
public:
    explicit StockAdjustmentPage(InventoryItem item, QWidget *parent = nullptr);
    ~StockAdjustmentPage() override;

    const InventoryItem &item() const { return item_; }
    StockAdjustmentForm *form() const { return form_; }

private:
    void onStateChanged(const InventoryState &previous, const InventoryState &state);

    InventoryItem item_;
    std::shared_ptr<InventoryCubit> cubit_;
    StockAdjustmentForm *form_ = nullptr;
    bool finished_ = false;
};

} // namespace inventory
