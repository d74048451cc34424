#pragma once

#include "feature/order/domain/entities/sale_order_entity.h"

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QMargins>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace order {

// Colours shared by the chips, the printed badge and the status moves.
QColor orderStatusColor(SaleOrderStatus status);
QColor paymentStatusColor(PaymentStatus status);

// A small coloured label of an order status, with a thin border.
class OrderStatusChip final : public QLabel {
    Q_OBJECT
public:
    explicit OrderStatusChip(SaleOrderStatus status, double textSize = 12, QWidget *parent = nullptr);
    static QString labelKey(SaleOrderStatus status);
};

// A small coloured label of a payment status, without border.
class PaymentStatusChip final : public QLabel {
    Q_OBJECT
public:
    explicit PaymentStatusChip(PaymentStatus status, double textSize = 11, QWidget *parent = nullptr);
    static QString labelKey(PaymentStatus status);
};

// One order in the order list: number, status menu, quick print and save, customer, dates,
// payment and fulfilment state and total. The whole card is one tap target.
class OrderCard final : public QFrame {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> onTap;
        std::function<void()> onChanged;  // after a status move or a reported print through the card
        QMargins margin{16, 6, 16, 6};
        bool compact = false;
    };

    OrderCard(SaleOrderEntity order, Options options, QWidget *parent = nullptr);

    const SaleOrderEntity &order() const { return order_; }
    bool isCompact() const { return options_.compact; }
    // The moves of the status menu; empty when the card shows only the chip.
    const QList<SaleOrderStatus> &menuTargets() const { return targets_; }
    // Null when there is no menu.
    QToolButton *statusMenuButton() const { return menuButton_; }
    QToolButton *printButton() const { return print_; }
    QToolButton *saveButton() const { return save_; }
    QLabel *customerLabel() const { return customer_; }
    QLabel *amountLabel() const { return amount_; }
    // Null while the order was never printed.
    QLabel *printedBadge() const { return printed_; }

    // Carries out the chosen move, as the menu entry does.
    void chooseTarget(SaleOrderStatus target);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    SaleOrderEntity order_;
    Options options_;
    QList<SaleOrderStatus> targets_;
    QToolButton *menuButton_ = nullptr;
    QToolButton *print_ = nullptr;
    QToolButton *save_ = nullptr;
    QLabel *customer_ = nullptr;
    QLabel *amount_ = nullptr;
    QLabel *printed_ = nullptr;
};

} // namespace order
