#pragma once

#include "feature/inventory/presentation/transaction_display.h"
#include "feature/inventory/presentation/transaction_history_state.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QHBoxLayout;
class QScrollArea;
class QStackedWidget;

namespace inventory {

class TransactionHistoryCubit;
class TransactionList;

// The History view of the stock screen: type chips and a date range above the paged movements
// of the store, or of one warehouse. It loads once, after it is first shown, and on every
// filter change; its filters live as long as it does.
class HistoryTab final : public QWidget {
    Q_OBJECT
public:
    HistoryTab(std::shared_ptr<TransactionHistoryCubit> cubit, std::optional<QString> warehouseId,
               QWidget *parent = nullptr);

    const std::optional<QString> &warehouseId() const { return warehouseId_; }
    const std::optional<QString> &selectedType() const { return type_; }
    const std::optional<HistoryDateRange> &dateRange() const { return range_; }
    // Page 1 with the page's warehouse and the chosen type and days.
    TransactionListQuery buildQuery() const;

    // What the chips do: the chosen type again changes nothing; none is the "all" chip.
    void selectType(std::optional<QString> type);
    // What a confirmed pick and the clear chip do.
    void setDateRange(std::optional<HistoryDateRange> range);
    // Page 1 again with the chosen filters, after a movement was recorded elsewhere; before the
    // tab was first shown nothing, as its first showing loads anyway.
    void reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> pickDateRange();
    void applyFilter();
    void rebuildFilterBar();
    // Every text in the language now chosen, without asking the server again.
    void retranslate();
    void render(const TransactionHistoryState &state);
    void showPanel(QWidget *panel);

    std::shared_ptr<TransactionHistoryCubit> cubit_;
    std::optional<QString> warehouseId_;
    std::optional<QString> type_;
    std::optional<HistoryDateRange> range_;
    bool started_ = false;
    QScrollArea *filterBar_ = nullptr;
    QHBoxLayout *chips_ = nullptr;
    QStackedWidget *body_ = nullptr;
    QWidget *blank_ = nullptr;
    QWidget *loading_ = nullptr;
    QPointer<QWidget> panel_;  // the failure, empty or list panel shown now
    QPointer<TransactionList> list_;
};

} // namespace inventory
