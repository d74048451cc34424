#pragma once

#include "feature/promotion/domain/entities/flash_sale.h"
#include "feature/promotion/presentation/flash_sale_card.h"
#include "feature/promotion/presentation/widgets/promotion_list_parts.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>

class EasyRefreshController;
class EasyRefresher;
class EmptyView;
class ErrorView;
class ModalSheet;
class QAbstractScrollArea;
class QTabBar;

namespace promotion {

class FlashSaleCubit;
struct FlashSaleState;

using FlashSaleCardList = PromotionCardList<FlashSaleCard, FlashSale>;

// The flash sales of the status tabs as cards, one tab on show: a list below 600 wide, a grid from 600.
class FlashSaleListView final : public FlashSaleCardList {
    Q_OBJECT
public:
    using SaleAction = std::function<void(const FlashSale &)>;
    // The actions the tab gives its cards; an absent one leaves the card's button disabled.
    struct Callbacks {
        SaleAction onEdit;
        SaleAction onStop;
        SaleAction onBoost;
        SaleAction onDelete;
        SaleAction onAnalytics;
    };

    // Per status tab the actions of its cards. `clock` is shared with the tab: the cards read "now"
    // through it, the system clock while it is empty. The list is a child of `parent`.
    FlashSaleListView(std::array<Callbacks, 3> callbacks, std::shared_ptr<std::function<QDateTime()>> clock, QWidget *parent);
    ~FlashSaleListView() override;

    // Columns of the grid for the width available to it: the wide layout (window at least 900
    // wide) takes cards of 560 and at most 3 columns, otherwise cards of 460 and at most 2.
    static int gridColumns(int availableWidth, bool wide);
    static double cellRatio(bool wide) { return wide ? 1.55 : 1.45; }

    // Draws the scheduled, active and ended sales; a card whose sale is unchanged is kept, with its
    // times worked out again.
    void setSales(QList<QList<FlashSale>> groups) { setGroups(std::move(groups)); }
    // Works every built card's countdown out again.
    void refreshTimes();

    EmptyView *emptyView() const { return empty_; }

protected:
    FlashSaleCard *makeCard(const FlashSale &sale, int group, bool grid, QWidget *parent) override;
    void keepCard(FlashSaleCard *card) override { card->refreshTimes(); }

private:
    std::array<Callbacks, 3> callbacks_;
    std::shared_ptr<std::function<QDateTime()>> clock_;
    EmptyView *empty_ = nullptr;
};

// The flash-sales section: the Scheduled, Active and Ended tabs over the holder's loaded sales in
// one pull-to-refresh and paging frame, the card actions with their confirmations, the wizard,
// boost and analytics openers, and a message for each outcome of the holder. It keeps no rows of
// its own: what it shows comes from the holder's current state.
class FlashSaleTab final : public QWidget {
    Q_OBJECT
public:
    enum class Content { blank, spinner, error, tabs };

    FlashSaleTab(std::shared_ptr<FlashSaleCubit> cubit, QWidget *parent = nullptr);
    ~FlashSaleTab() override;

    // "Now" of the cards and the wizard; the system clock unless set.
    void setClock(std::function<QDateTime()> now);
    // The scroll area of the selected tab's list or grid, or null while none is shown.
    QAbstractScrollArea *currentScrollArea() const;

    Content content() const { return content_; }
    QTabBar *tabBar() const { return tabs_; }
    FlashSaleListView *listView() const { return list_; }
    EasyRefresher *refresher() const { return refresher_; }
    EasyRefreshController *refreshController() const { return controller_; }
    ErrorView *errorView() const { return errorView_; }

    // The card actions. The confirmations are dialogs on the window's sheet layer; the boost form
    // a dialog on desktop and a bottom sheet below; the analytics a bottom sheet.
    void openWizard(const FlashSale &sale);
    ModalSheet *confirmStop(const FlashSale &sale);
    ModalSheet *confirmDelete(const FlashSale &sale);
    ModalSheet *showBoostSheet(const FlashSale &sale);
    ModalSheet *openAnalytics(const QString &flashSaleId);

Q_SIGNALS:
    // Whenever currentScrollArea() may have changed: a tab switched, a list rebuilt, another content shown.
    void currentScrollAreaChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(const FlashSaleState &state);
    void feedback(const FlashSaleState &state);
    void showContent(Content content, QWidget *page);
    void applyWidths();
    ModalSheet *confirm(const FlashSale &sale, bool stop);

    std::shared_ptr<FlashSaleCubit> cubit_;
    std::shared_ptr<std::function<QDateTime()>> clock_;
    Content content_ = Content::blank;
    QTabBar *tabs_ = nullptr;
    ErrorView *errorView_ = nullptr;
    PromotionTabPages pages_;
    FlashSaleListView *list_ = nullptr;
    EasyRefreshController *controller_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    QMetaObject::Connection subscription_;
};

} // namespace promotion
