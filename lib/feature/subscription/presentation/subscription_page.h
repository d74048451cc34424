#pragma once

// The seller's plan page, pushed from the store settings' plan tile: the store's plan, an overdue
// warning, this period's usage, an unpaid invoice with its reference, and the plan catalogue with
// an upgrade request for each paid plan.

#include <QPointer>
#include <QWidget>

#include <memory>

class EasyRefreshController;
class EasyRefresher;
class ModalSheet;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace subscription {

class SubscriptionCubit;
struct SubscriptionState;
struct StorePlanDef;
struct PlanInvoice;

class SubscriptionPage final : public QWidget {
    Q_OBJECT
public:
    explicit SubscriptionPage(QWidget *parent = nullptr);
    ~SubscriptionPage() override;

    const std::shared_ptr<SubscriptionCubit> &cubit() const { return cubit_; }
    QScrollArea *scrollArea() const { return scroll_; }
    // The body now on show: the loader, the error with its retry, the plan list, or nothing.
    QWidget *currentBody() const;

    void openUpgrade(const StorePlanDef &plan);
    void openInvoice(const PlanInvoice &invoice);
    void confirmCancel();

private:
    void render(const SubscriptionState &previous, const SubscriptionState &state);
    void rebuildList(const SubscriptionState &state);

    std::shared_ptr<SubscriptionCubit> cubit_;
    QStackedWidget *stack_ = nullptr;
    QWidget *loader_ = nullptr;
    QWidget *errorRetry_ = nullptr;
    QLabel *errorText_ = nullptr;
    QWidget *nothing_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    EasyRefreshController *refreshController_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    std::unique_ptr<SubscriptionState> rendered_;
};

} // namespace subscription
