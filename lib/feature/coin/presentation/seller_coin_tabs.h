#pragma once

#include "feature/coin/presentation/seller_coin_state.h"

#include <QFrame>
#include <QList>
#include <QWidget>

#include <functional>

class CoinLabel;
class EasyRefreshController;
class EasyRefresher;
class PermissionGuard;
class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace coin {

// A scrolling tab body held in the pull-to-reload frame, limited to the content width of the
// window's class; `floating` (optional) stays at the bottom right above the list.
class SellerCoinTabFrame : public QWidget {
    Q_OBJECT
public:
    SellerCoinTabFrame(int bottomPadding, QWidget *parent = nullptr);
    void setOnRefresh(std::function<void()> action);
    // The pull-to-reload ended.
    void refreshDone();
    void setFloating(QWidget *floating);
    QWidget *content() const { return content_; }
    EasyRefresher *refresher() const { return refresher_; }
    QScrollArea *scrollArea() const { return scroll_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Lays the content out again for the window's width class.
    virtual void relayout() {}
    int windowWidth() const;
    // The width the tab's content gets inside its padding.
    double innerWidth() const;

    QStackedWidget *stack_;
    QVBoxLayout *column_;

private:
    void placeFloating();

    int bottom_;
    EasyRefreshController *controller_;
    EasyRefresher *refresher_;
    QScrollArea *scroll_;
    QWidget *content_;
    QWidget *floating_ = nullptr;
};

class SellerCoinBalanceTab final : public SellerCoinTabFrame {
    Q_OBJECT
public:
    explicit SellerCoinBalanceTab(QWidget *parent = nullptr);
    void setBalance(const std::optional<CoinBalance> &balance);

    QLabel *availableLabel() const { return available_; }
    QLabel *usdLabel() const { return usd_; }
    // The four figures: reserved, lifetime earned, lifetime spent, rate.
    QList<QLabel *> statValues() const { return statValues_; }
    QList<QFrame *> statCards() const { return statCards_; }
    // The width-to-height ratio of a stat cell `cellWidth` wide.
    static double statCellRatio(double cellWidth);

protected:
    void relayout() override;

private:
    QLabel *available_;
    QLabel *usd_;
    QGridLayout *grid_;
    QList<QFrame *> statCards_;
    QList<QLabel *> statValues_;
};

// One promotion: type chip, switch, headline, Khmer title, facts and the edit and delete buttons.
class SellerCoinPromotionCard final : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> edit;
        std::function<void()> remove;
        std::function<void()> toggle;
    };
    SellerCoinPromotionCard(const CoinPromotion &promotion, Actions actions, QWidget *parent = nullptr);

    const CoinPromotion &promotion() const { return promotion_; }
    QLabel *typeChip() const { return typeChip_; }
    QCheckBox *activeSwitch() const { return switch_; }
    QWidget *headline() const { return headline_; }
    QLabel *khmerTitle() const { return khmer_; }
    // The texts of the facts row, in order.
    QStringList factTexts() const;
    QPushButton *editButton() const { return edit_; }
    QPushButton *deleteButton() const { return delete_; }

private:
    CoinPromotion promotion_;
    QLabel *typeChip_;
    QCheckBox *switch_;
    QWidget *headline_;
    QLabel *khmer_ = nullptr;
    QList<QLabel *> facts_;
    QPushButton *edit_;
    QPushButton *delete_;
};

class SellerCoinPromotionsTab final : public SellerCoinTabFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> create;
        std::function<void(CoinPromotion)> edit;
        std::function<void(CoinPromotion)> remove;
        std::function<void(CoinPromotion)> toggle;
    };
    SellerCoinPromotionsTab(Actions actions, QWidget *parent = nullptr);
    void setPromotions(const QList<CoinPromotion> &promotions);

    QList<SellerCoinPromotionCard *> cards() const { return cards_; }
    bool showsEmpty() const;
    QPushButton *newButton() const { return new_; }
    int columnCount() const { return columns_; }

protected:
    void relayout() override;

private:
    Actions actions_;
    QWidget *empty_;
    QGridLayout *grid_;
    QList<SellerCoinPromotionCard *> cards_;
    QList<CoinPromotion> promotions_;
    QPushButton *new_;
    int columns_ = 0;
};

class SellerCoinRewardsTab final : public SellerCoinTabFrame {
    Q_OBJECT
public:
    SellerCoinRewardsTab(std::function<void()> give, QWidget *parent = nullptr);
    void setRewards(const QList<CoinReward> &rewards);

    bool showsEmpty() const;
    // Each row's title text ("20 coins awarded").
    QStringList rowTitles() const;
    QPushButton *giveButton() const { return give_; }

private:
    QWidget *empty_;
    QVBoxLayout *rows_;
    QList<CoinLabel *> titles_;
    QList<CoinReward> rewards_;
    QPushButton *give_;
};

} // namespace coin
