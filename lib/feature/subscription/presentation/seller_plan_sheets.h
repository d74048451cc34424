#pragma once

// The seller's upgrade sheet (the billing interval of one plan) and the invoice sheet (what to
// pay and the reference to quote).

#include "feature/subscription/domain/entities/seller_plan_entities.h"

#include <QFrame>
#include <QWidget>

class QLabel;
class QPushButton;

namespace subscription {

// Closes its sheet with the chosen interval ("month" or "year") when the payment is continued.
class SellerUpgradeSheet final : public QWidget {
    Q_OBJECT
public:
    explicit SellerUpgradeSheet(StorePlanDef plan, QWidget *parent = nullptr);

    QString interval() const { return interval_; }
    void choose(const QString &interval);
    QFrame *monthOption() const { return month_; }
    QFrame *yearOption() const { return year_; }
    QPushButton *continueButton() const { return continue_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintOptions();

    StorePlanDef plan_;
    QString interval_ = QStringLiteral("month");
    QFrame *month_ = nullptr;
    QFrame *year_ = nullptr;
    QPushButton *continue_ = nullptr;
};

class SellerInvoiceSheet final : public QWidget {
    Q_OBJECT
public:
    explicit SellerInvoiceSheet(PlanInvoice invoice, QWidget *parent = nullptr);

    QLabel *referenceLabel() const { return reference_; }
    QPushButton *copyButton() const { return copy_; }
    QPushButton *gotItButton() const { return gotIt_; }

private:
    QLabel *reference_ = nullptr;
    QPushButton *copy_ = nullptr;
    QPushButton *gotIt_ = nullptr;
};

} // namespace subscription
