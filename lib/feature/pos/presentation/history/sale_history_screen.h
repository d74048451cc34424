#pragma once

#include "feature/pos/presentation/history/sale_history_state.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QScrollArea;
class QTabBar;
class QVBoxLayout;

namespace pos {

class PrinterCubit;
class SaleHistoryCubit;

// One day's counter sales of the current month: open a sale, reprint its receipt, refund a
// sale of today. The selling screen hands over a fresh history holder and its own receipt
// printer; the page makes no holder of its own.
class SaleHistoryScreen final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<QDateTime()> now;  // local time; the system clock when empty
    };

    SaleHistoryScreen(std::shared_ptr<SaleHistoryCubit> history, std::shared_ptr<PrinterCubit> printer,
                      QWidget *parent = nullptr);
    SaleHistoryScreen(std::shared_ptr<SaleHistoryCubit> history, std::shared_ptr<PrinterCubit> printer, Options options,
                      QWidget *parent = nullptr);
    ~SaleHistoryScreen() override;

    const QList<QDate> &daysInMonth() const { return daysInMonth_; }
    QTabBar *dayTabs() const { return tabs_; }
    const std::shared_ptr<SaleHistoryCubit> &history() const { return history_; }

Q_SIGNALS:
    // A reprint or detail sheet ended (shown, printed, refused or dropped): tests wait on it.
    void saleActionFinished(const QString &saleId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void initTabs();
    void render(const SaleHistoryState &state);
    void applyWidth();
    bool tileShown(const QString &saleId) const;
    QCoro::Task<> showSaleDetails(PosSaleEntity sale);
    QCoro::Task<> handlePrint(PosSaleEntity sale);
    QCoro::Task<> showRefundDialog(PosSaleEntity sale);

    std::shared_ptr<SaleHistoryCubit> history_;
    std::shared_ptr<PrinterCubit> printer_;
    Options options_;
    QList<QDate> daysInMonth_;
    QTabBar *tabs_ = nullptr;
    QWidget *appBar_ = nullptr;
    QWidget *body_ = nullptr;
    QVBoxLayout *bodyLayout_ = nullptr;
    QWidget *content_ = nullptr;  // what the body shows now
    QStringList shownSaleIds_;
};

} // namespace pos
