#pragma once

// The pieces of the seller's plan page: the overdue banner, the current plan, the usage meters,
// the unpaid invoice and one card per plan of the catalogue.

#include "feature/subscription/domain/entities/seller_plan_entities.h"

#include <QColor>
#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;

namespace subscription {

// The colour and icon of a tier on the seller's page.
QColor sellerTierColor(const QString &tier);
QChar sellerTierGlyph(const QString &tier);
// "dd MMM yyyy" (or another pattern) in local time with the month names of the interface language.
QString sellerPlanDate(const QDateTime &when, const QString &pattern = QStringLiteral("dd MMM yyyy"));
// The theme's primary colour.
QColor sellerPrimaryColor();
// "$" and two decimals.
QString sellerPlanPrice(double usd);

class SellerPastDueBanner final : public QFrame {
    Q_OBJECT
public:
    SellerPastDueBanner(const StoreSubscriptionStatus &status, QWidget *parent = nullptr);
};

class SellerCurrentPlanCard final : public QFrame {
    Q_OBJECT
public:
    // `onCancelRenewal` runs when the renewal stop is asked for (the button shows for a paid tier
    // that renews).
    SellerCurrentPlanCard(const StoreSubscriptionStatus &status, const QList<StorePlanDef> &plans,
                          std::function<void()> onCancelRenewal, QWidget *parent = nullptr);
    // The button, or null when none shows.
    QPushButton *cancelRenewalButton() const { return cancel_; }

private:
    QPushButton *cancel_ = nullptr;
};

class SellerUsageMeter final : public QWidget {
    Q_OBJECT
public:
    SellerUsageMeter(QChar glyph, const QString &label, int used, std::optional<int> limit, std::optional<double> ratio,
                     QWidget *parent = nullptr);

    QLabel *figure() const { return figure_; }
    // The words under the figure when more is used than the limit allows; null otherwise.
    QLabel *overText() const { return over_; }
    double fill() const { return fill_; }
    QColor barColor() const { return barColor_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *figure_ = nullptr;
    QLabel *over_ = nullptr;
    double fill_ = 0.0;
    QColor barColor_;
};

class SellerUsageCard final : public QFrame {
    Q_OBJECT
public:
    SellerUsageCard(const PlanUsage &usage, QWidget *parent = nullptr);
};

class SellerPendingInvoiceCard final : public QFrame {
    Q_OBJECT
public:
    SellerPendingInvoiceCard(const PlanInvoice &invoice, QWidget *parent = nullptr);
Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

class SellerPlanCard final : public QFrame {
    Q_OBJECT
public:
    // `onUpgrade` runs when the upgrade to this plan is asked for.
    SellerPlanCard(const StorePlanDef &plan, const StoreSubscriptionStatus &status, bool isSubmitting,
                   std::function<void()> onUpgrade, QWidget *parent = nullptr);

    bool isCurrent() const { return current_; }
    // "Current plan" (disabled) or the upgrade; null for a free plan that is not current.
    QPushButton *actionButton() const { return action_; }

private:
    bool current_ = false;
    QPushButton *action_ = nullptr;
};

} // namespace subscription
