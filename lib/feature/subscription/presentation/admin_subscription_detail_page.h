#pragma once

// One store's plan for the platform administrators, opened from a row of the plans dashboard:
// the store and its owner, the plan with renewal, grace and suspension facts, this month's usage,
// the manual controls, the plan payments and the history of manual changes.

#include "feature/subscription/domain/entities/admin_subscription_detail.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace subscription {

class AdminSubscriptionDetailCubit;
struct AdminSubscriptionDetailState;

class SubscriptionDetailView final : public QWidget {
    Q_OBJECT
public:
    SubscriptionDetailView(std::shared_ptr<AdminSubscriptionDetailCubit> cubit, QString title, QWidget *parent = nullptr);

    const std::shared_ptr<AdminSubscriptionDetailCubit> &cubit() const { return cubit_; }
    QScrollArea *scrollArea() const { return scroll_; }
    // The layer over the list while a change runs; it takes the taps meant for the list.
    QWidget *dimmer() const { return dimmer_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(const AdminSubscriptionDetailState &previous, const AdminSubscriptionDetailState &state);
    void rebuildList(const AdminSubscriptionDetailState &state);

    std::shared_ptr<AdminSubscriptionDetailCubit> cubit_;
    QWidget *loader_ = nullptr;
    QLabel *failed_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    QVBoxLayout *contentLayout_ = nullptr;
    QWidget *dimmer_ = nullptr;
    std::optional<AdminSubscriptionDetail> shown_;
};

class AdminSubscriptionDetailPage final : public QWidget {
    Q_OBJECT
public:
    AdminSubscriptionDetailPage(QString storeId, QString storeName, QWidget *parent = nullptr);
    ~AdminSubscriptionDetailPage() override;

    const QString &storeId() const { return storeId_; }
    SubscriptionDetailView *view() const { return view_; }

private:
    QString storeId_;
    std::shared_ptr<AdminSubscriptionDetailCubit> cubit_;
    SubscriptionDetailView *view_ = nullptr;
};

} // namespace subscription
