#pragma once

// Small building blocks the plan screens share: cards, badges, chips and the reason dialog.

#include "feature/subscription/domain/entities/admin_subscription_entities.h"

#include <QFrame>
#include <QIcon>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLayout;
class QPushButton;

namespace subscription {

// A rounded card that reports a click anywhere on it.
class ClickableCard final : public QFrame {
    Q_OBJECT
public:
    explicit ClickableCard(QWidget *parent = nullptr);
Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// Used against a limit: the label and "used / limit" above a bar filled to the ratio, red from the
// limit on, orange from 80 %, else blue (also without a limit, when the bar stays empty).
class UsageMeter final : public QWidget {
    Q_OBJECT
public:
    UsageMeter(const QString &label, int used, std::optional<int> limit, QWidget *parent = nullptr);

    std::optional<double> ratio() const { return ratio_; }
    QColor barColour() const;
    QString figure() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *figure_ = nullptr;
    std::optional<double> ratio_;
};

// The bar of a usage meter along the bottom of `widget`, `below` pixels above its edge, filled to
// `fill` (0..1) in `colour` over a grey track.
void paintMeterBar(QWidget *widget, int thickness, int below, double fill, const QColor &colour);
QFrame *planCard(QWidget *parent);
// A rounded square with the store's initials on the primary colour's gradient.
QLabel *storeAvatar(const QString &name, int side, QWidget *parent);
QLabel *mutedLabel(const QString &text, QWidget *parent);
QIcon planIcon(QChar glyph, const QColor &color = QColor(0x42, 0x42, 0x42));
QPushButton *barButton(const QString &name, QChar glyph, const QString &tooltip, QWidget *parent);
QPushButton *choiceChip(const QString &label, bool selected, QWidget *parent);
QLabel *tierBadge(const QString &tier, const QString &name, QWidget *parent);
QLabel *statusBadge(const QString &status, QWidget *parent);
// Removes every item; widgets go once the current event is done (a chip may be reporting its click).
void clearLayout(QLayout *layout);
// Shows the children of `host` added since it was shown, at once rather than on the next turn, so
// the layout counts them when it next runs.
void showAdded(QWidget *host);

// Buttons "rejectInvoice" and "confirmInvoice", both disabled while `submitting`.
QFrame *pendingInvoiceCard(const AdminPendingInvoice &invoice, bool submitting, QWidget *parent);
ClickableCard *subscriptionRowCard(const AdminSubscriptionRow &row, QWidget *parent);

// The "Reject payment" dialog: the trimmed reason, or none when cancelled.
QCoro::Task<std::optional<QString>> askRejectReason(QPointer<QWidget> context);

} // namespace subscription
