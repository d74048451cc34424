#pragma once

// The store plan detail's manual controls: change the tier, extend the period, suspend or
// reactivate the store and stop automatic renewal. Each ends in one change of the detail's holder.

#include "feature/subscription/domain/entities/admin_subscription_detail.h"

#include <QFrame>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace subscription {

class AdminSubscriptionDetailCubit;

class DetailManualTools final : public QFrame {
    Q_OBJECT
public:
    // `screen` receives the messages of changes that succeeded while it is shown.
    DetailManualTools(const AdminSubscriptionDetail &detail, std::shared_ptr<AdminSubscriptionDetailCubit> cubit,
                      QPointer<QWidget> screen, QWidget *parent = nullptr);

    void openSetTier();
    void openExtend();
    void openSuspend();
    void reactivate();
    void cancelRenew();

private:
    std::shared_ptr<AdminSubscriptionDetailCubit> cubit_;
    QPointer<QWidget> screen_;
    DetailPlan plan_;
    QString storeName_;
};

// Answers true once the change is done; the sheet then closes, else it stays as chosen.
using TierApply = std::function<QCoro::Task<bool>(QString tier, QString interval, std::optional<QString> note)>;
using ExtendApply = std::function<QCoro::Task<bool>(int days, std::optional<QString> note)>;

// Opens on the store's tier and interval; Apply stays off while they are what is chosen and the
// period runs (once it ended, Apply renews it).
class SetTierSheet final : public QWidget {
    Q_OBJECT
public:
    SetTierSheet(DetailPlan current, TierApply onApply, QWidget *parent = nullptr);

    const QString &tier() const { return tier_; }
    const QString &interval() const { return interval_; }
    void setTier(const QString &tier);
    void setInterval(const QString &interval);
    QPushButton *tierChip(const QString &tier) const;
    QPushButton *intervalChip(const QString &interval) const;
    QLineEdit *noteField() const { return note_; }
    QLabel *explanation() const { return explanation_; }
    QPushButton *applyButton() const { return apply_; }

    void apply();

private:
    void render();

    TierApply onApply_;
    DetailPlan current_;
    QString tier_;
    QString interval_;
    QList<QPushButton *> tierChips_;
    QWidget *intervals_ = nullptr;
    QList<QPushButton *> intervalChips_;
    QLineEdit *note_ = nullptr;
    QLabel *explanation_ = nullptr;
    QPushButton *apply_ = nullptr;
};

class ExtendSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int offeredDays[] = {7, 30, 90, 365};

    explicit ExtendSheet(ExtendApply onApply, QWidget *parent = nullptr);

    int days() const { return days_; }
    void setDays(int days);
    QPushButton *dayChip(int days) const;
    QLineEdit *noteField() const { return note_; }
    QPushButton *applyButton() const { return apply_; }

    void apply();

private:
    ExtendApply onApply_;
    int days_ = 30;
    QList<QPushButton *> chips_;
    QLineEdit *note_ = nullptr;
    QPushButton *apply_ = nullptr;
};

// The "Suspend store" dialog: the trimmed reason (possibly empty), or none when cancelled.
QCoro::Task<std::optional<QString>> askSuspendReason(QPointer<QWidget> context);

} // namespace subscription
