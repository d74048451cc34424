#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace store_analytics {
class StoreOrdersCubit;
}

namespace store_analytics::overview_detail {

// The amber call to action: how many orders wait for the seller, and a button that opens the
// order list on top of the overview.
class PendingActionsCard final : public QWidget {
    Q_OBJECT
public:
    explicit PendingActionsCard(int count, QWidget *parent = nullptr);

    void setCount(int count);
    int count() const { return count_; }
    QString subtitleText() const;
    QPushButton *viewAllButton() const { return button_; }

    // Pushes the order list on the navigator that shows this card; nothing when none is
    // registered or the card is on no navigator.
    void openOrderList();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int count_ = 0;
    QLabel *subtitle_;
    QPushButton *button_;
};

// The strip under the summary: the card while the orders are loaded with at least one waiting,
// else nothing, taking no room (not even its gap).
class PendingActionsPanel final : public QWidget {
    Q_OBJECT
public:
    // The gap above the card, part of the strip so an empty strip leaves none.
    static constexpr int kGapAbove = 16;

    explicit PendingActionsPanel(const std::shared_ptr<StoreOrdersCubit> &holder, QWidget *parent = nullptr);

    // Null while nothing is shown.
    PendingActionsCard *card() const { return card_; }

private:
    void present(int count);

    QVBoxLayout *layout_;
    QPointer<PendingActionsCard> card_;
};

} // namespace store_analytics::overview_detail
