#pragma once

#include "feature/coin/presentation/admin_coin_tabs.h"

#include <QFrame>
#include <QVariant>

class QCheckBox;
class QPlainTextEdit;

namespace coin {

// One risk event: score, action, band, amount, signals, device and address, and the review
// button while it is open.
class RiskEventCard final : public QFrame {
    Q_OBJECT
public:
    RiskEventCard(const CoinRiskEvent &event, std::function<void(const CoinRiskEvent &)> onReview, QWidget *parent = nullptr);
    const CoinRiskEvent &riskEvent() const { return event_; }
    QPushButton *reviewButton() const { return review_; }
    QColor borderColor() const;

private:
    CoinRiskEvent event_;
    QPushButton *review_ = nullptr;
};

// The resolution asked for one event; the sheet closes with a map of "decision", "note" (absent
// when blank) and "reverse", or with nothing when cancelled.
class ResolveEventDialog final : public QWidget {
    Q_OBJECT
public:
    explicit ResolveEventDialog(const CoinRiskEvent &event, QWidget *parent = nullptr);
    QCheckBox *reverseBox() const { return reverse_; }
    QPlainTextEdit *noteField() const { return note_; }
    QPushButton *clearButton() const { return clear_; }
    QPushButton *fraudButton() const { return fraud_; }
    QPushButton *cancelButton() const { return cancel_; }

private:
    void closeWith(const QString &decision, bool reverse);

    QCheckBox *reverse_ = nullptr;
    QPlainTextEdit *note_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *clear_ = nullptr;
    QPushButton *fraud_ = nullptr;
};

class FraudTab final : public AdminCoinTab {
    Q_OBJECT
public:
    FraudTab(std::shared_ptr<AdminCoinCubit> cubit, const AdminCoinState &state, QWidget *parent = nullptr);
    void render(const AdminCoinState &state) override;
    QList<RiskEventCard *> cards() const;
    // The band chips in order: all, review, block, normal.
    QList<QPushButton *> bandChips() const;
    QList<QPushButton *> riskyRows() const;
    RatioGrid *summaryGrid() const { return grid_; }

private:
    QCoro::Task<> resolve(CoinRiskEvent event);

    QPointer<RatioGrid> grid_;
};

} // namespace coin
