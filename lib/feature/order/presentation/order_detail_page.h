#pragma once

#include "feature/order/domain/entities/sale_order_entity.h"
#include "feature/order/presentation/order_detail_state.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <memory>

class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace order {

class OrderDetailCubit;

// The buttons of the detail page's action bar, in bar order.
enum class DetailAction { confirm, markPosted, markPartiallyShipped, markCompleted, cancel };
// The entries of the actions menu.
enum class DetailMenuAction { print, savePdf, markPrinted };

// One order in full: header, customer, coins, payment, address, shipping photographs, lines and
// totals, with the status actions in a bar at the bottom and printing in the app bar's menu.
class OrderDetailPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 900;
    static constexpr int kRowBarFrom = 420;

    explicit OrderDetailPage(QString orderId, QWidget *parent = nullptr);
    ~OrderDetailPage() override;

    const QString &orderId() const { return orderId_; }
    const std::shared_ptr<OrderDetailCubit> &cubit() const { return cubit_; }

    // The bar's buttons for an order status and the user's "process", "manage" and "cancel".
    static QList<DetailAction> actionBarButtons(SaleOrderStatus status, bool process, bool manage, bool cancel);
    // The totals rows: label key and value text, the divider left out.
    static QList<QPair<QString, QString>> totalsRows(const SaleOrderEntity &order);

    bool isWide() const { return wide_; }
    QList<QPushButton *> actionButtons() const;
    bool actionBarIsRow() const { return barIsRow_; }
    QToolButton *menuButton() const { return menuButton_; }
    // The menu's entries as shown, each with whether it can be chosen.
    QList<QPair<DetailMenuAction, bool>> menuEntries() const;
    void chooseMenuAction(DetailMenuAction action);
    void pressAction(DetailAction action);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    QWidget *buildContent(const OrderDetailLoaded &loaded);
    QWidget *buildActionBar(const OrderDetailLoaded &loaded);
    void placeOverlays();

    QString orderId_;
    std::shared_ptr<OrderDetailCubit> cubit_;
    QVBoxLayout *frame_ = nullptr;
    QWidget *appBar_ = nullptr;
    QWidget *body_ = nullptr;
    QWidget *actionBar_ = nullptr;
    QWidget *veil_ = nullptr;
    QToolButton *menuButton_ = nullptr;
    QList<QPair<DetailMenuAction, bool>> menuEntries_;
    QList<QPair<DetailAction, QPushButton *>> buttons_;
    bool wide_ = false;
    bool barIsRow_ = true;
    QMetaObject::Connection subscription_;
};

} // namespace order
