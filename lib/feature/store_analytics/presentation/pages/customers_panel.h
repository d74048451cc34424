#pragma once

#include "feature/store_analytics/presentation/store_customers_state.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class AppNetworkImage;
class QLabel;

namespace store_analytics {

// The text rules of one best customer.
// Name, else phone, else e-mail (trimmed); else the guest text, with " #" and the id's first six
// characters when there is an id.
QString topCustomerDisplayName(const TopCustomer &customer);
// Up to two upper-case letters from the name, else the e-mail, else the phone; "?" when none.
QString topCustomerInitials(const TopCustomer &customer);
// The order count, then " · " and the contact when the name is what the row shows.
QString topCustomerSubtitle(const TopCustomer &customer);
// The translated label of a gold or platinum tier (any case); empty for every other tier.
QString topCustomerTierLabel(const QString &customerType);
QColor topCustomerTierColor(const QString &customerType);

// The figures of the statistics card.
QString customerTotalText(int total);        // "1,234"
QString customerChurnText(double percent);   // "2.5%"
QString customerLtvText(double usd);         // "$13" for 12.6
QString topCustomerSpendText(double usd);    // "$1,234.50"
// count / total, 0 when total is below 1; not capped (the bar caps what it draws).
double retentionShare(int count, int total);
QString retentionPercentText(int count, int total);  // "25%"
// The row's bar: spend over the list's largest spend, 0 when that is not above 0, at most 1.
double spendShare(double spend, double largest);

struct RankColors {
    QColor disc;
    QColor number;
};
RankColors rankColors(int rank);

namespace overview_detail {

// One best customer: rank disc, avatar, name with tier badge, subtitle, spend, and the spend bar.
class TopCustomerTile final : public QWidget {
    Q_OBJECT
public:
    TopCustomerTile(int rank, const TopCustomer &customer, double largestSpend, QWidget *parent = nullptr);

    int rank() const { return rank_; }
    QString nameText() const { return name_; }
    QString subtitleText() const { return subtitle_; }
    QString spendText() const;
    QString tierLabel() const { return tier_; }
    double barShare() const { return share_; }
    // The picture, or null when the avatar shows initials only.
    AppNetworkImage *picture() const { return picture_; }
    QString initials() const { return initials_; }

private:
    int rank_;
    QString name_, subtitle_, tier_, initials_;
    double share_ = 0;
    QLabel *spend_ = nullptr;
    AppNetworkImage *picture_ = nullptr;
};

// One retention line as shown: "New customers (2)" with "25%" and the share its bar fills.
struct RetentionLineView {
    QString label;
    QString percentText;
    double share = 0;
};

// The customers section's loaded face: the statistics card, the best customers' sub-header and
// their ranked list. Rows react to no tap.
class CustomersPanel final : public QWidget {
    Q_OBJECT
public:
    explicit CustomersPanel(const StoreCustomersLoaded &state, QWidget *parent = nullptr);

    // Total, churn rate and average lifetime value, as shown.
    QStringList kpiTexts() const { return kpis_; }
    // None when the total is 0.
    QList<RetentionLineView> retentionLines() const { return retention_; }
    QList<TopCustomerTile *> tiles() const { return tiles_; }
    // Whether the empty-list card stands in place of the rows.
    bool showsEmptyList() const { return empty_; }

private:
    QStringList kpis_;
    QList<RetentionLineView> retention_;
    QList<TopCustomerTile *> tiles_;
    bool empty_ = false;
};

} // namespace overview_detail
} // namespace store_analytics
