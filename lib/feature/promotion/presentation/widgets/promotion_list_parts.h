#pragma once

// What the coupon and flash-sale tabs share around their cards: the status strip, the paged
// frame's pieces, the grid or list of cards, and telling the frame how a load ended.

#include "core/widgets/breakpoints.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QResizeEvent>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <utility>

class EasyRefreshController;
class EasyRefresher;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QHBoxLayout;
class QVBoxLayout;

namespace promotion {

// A strip in the theme's primary colour with a row layout, `rightInset` from its right end.
QWidget *promotionPrimaryStrip(const QString &name, int rightInset, QWidget *parent);
// The status tabs on the strip: white labels, the unselected ones at 70 % opacity, a white
// underline under the selected one. `expanding`: the tabs share the strip's width.
QTabBar *promotionStatusTabBar(const QStringList &labels, bool expanding, const QString &name, QWidget *parent);
// The pages under a status strip, in one stack: nothing, a centred spinner, a page for the error
// panel, and the tab view with its column.
struct PromotionTabPages {
    QStackedWidget *stack = nullptr;
    QWidget *blank = nullptr;
    QWidget *spinner = nullptr;
    QWidget *error = nullptr;
    QWidget *tabs = nullptr;
    QVBoxLayout *tabsColumn = nullptr;
};
PromotionTabPages promotionTabPages(const QString &spinnerName, QWidget *parent);
// The scrolling content of a paged frame, and the frame itself around it.
QScrollArea *promotionScrollArea(const QString &name, QWidget *parent);
EasyRefresher *promotionRefresher(EasyRefreshController *controller, QScrollArea *content, const QString &name, QWidget *parent);

// Puts `next` in `scroll` in place of its widget, which goes back to `keeper` hidden; returns the
// offset the leaving widget was scrolled to (0 without one).
int swapScrollContent(QScrollArea *scroll, QWidget *keeper, QWidget *next);

// What a paged frame runs: the holder's refresh and further page (each true on success), and
// whether its list is complete after a further page.
struct PromotionPaging {
    std::function<QCoro::Task<bool>()> refresh;
    std::function<QCoro::Task<bool>()> loadMore;
    std::function<bool()> noMore;
};
// Runs `paging` on the frame's pull and near its end, and tells the frame's controller how each
// ended while `guard` lives.
void bindPromotionPaging(EasyRefresher *refresher, QObject *guard, PromotionPaging paging, const char *logName);

// The paging of a holder whose loaded state tells whether more pages follow.
template <class Holder>
PromotionPaging holderPaging(std::shared_ptr<Holder> holder, QCoro::Task<bool> (Holder::*refresh)(),
                             QCoro::Task<bool> (Holder::*loadMore)()) {
    return {.refresh = [holder, refresh] { return ((*holder).*refresh)(); },
            .loadMore = [holder, loadMore] { return ((*holder).*loadMore)(); },
            .noMore =
                [holder] {
                    const auto *now = holder->state().asLoaded();
                    return now && !now->hasMore;
                }};
}

// Columns of a grid `availableWidth` wide: as many cards of `cardWidth` as fit with gaps of 12,
// kept between 2 and `most`.
int promotionGridColumns(int availableWidth, int cardWidth, int most);
// Lays `cards` out `width` wide: in `columns` columns with gaps and a border of 12, each cell
// `ratio` times as wide as high but never lower than its card; or, not `grid`, one a row from 8
// down. Returns the height they take, 8 below the list included.
int layoutPromotionCards(const QList<QWidget *> &cards, int width, bool grid, int columns, double ratio);

// Cards leaving a redraw. A card may be the one whose button started it: they go once the event
// is over, all in one batch, since a thousand deferred deletions each search the whole event queue.
class RetiredCards {
public:
    explicit RetiredCards(QObject *owner) : owner_(owner) {}
    void retire(QWidget *card);

private:
    QObject *owner_;
    QList<QPointer<QWidget>> pending_;
};

// The cards of `items` in order: a card whose item is unchanged (same id, equal value) is kept and
// handed to `onKept`, the others are made by `make`, and cards left over are retired.
template <class Card, class Item, class ItemOf, class Make, class OnKept>
QList<Card *> reuseCards(const QList<Card *> &cards, const QList<Item> &items, ItemOf itemOf, Make make, OnKept onKept,
                         RetiredCards &retired) {
    QHash<QString, Card *> kept;
    for (Card *card : cards) {
        if (!kept.contains(itemOf(card).id)) kept.insert(itemOf(card).id, card);
        else retired.retire(card);
    }
    QList<Card *> next;
    next.reserve(items.size());
    for (const Item &item : items) {
        auto it = kept.find(item.id);
        if (it != kept.end() && itemOf(it.value()) == item) {
            onKept(it.value());
            next << it.value();
            kept.erase(it);
        } else {
            next << make(item);
        }
    }
    for (Card *card : std::as_const(kept)) retired.retire(card);
    return next;
}

// The cards of one status tab: one a row below 600 wide, a grid from 600, with cards of another
// size and count in the wide layout (a window at least 900 wide). A card whose item is unchanged is
// kept across redraws. Subclasses make the cards and say which item a card shows.
template <class Card, class Item>
class PromotionCardList : public QWidget {
public:
    struct Grid {
        int cardWidth;
        int mostColumns;
        double cellRatio;
    };
    static constexpr int kWideWindow = 900;

    PromotionCardList(Grid wide, Grid narrow, int emptyHeight, QWidget *parent)
        : QWidget(parent), wide_(wide), narrow_(narrow), emptyHeight_(emptyHeight), retired_(this) {}

    // The window width the layout follows; the grid takes this view's own width.
    void setWindowWidth(int windowWidth) {
        if (windowWidth == windowWidth_ && laidOut_) return;
        const bool wasWide = isWide();
        windowWidth_ = windowWidth;
        const bool grid = isWide() || windowClassFor(windowWidth) != WindowClass::mobile;
        if (grid == grid_) {
            // The view's own width changes reach it as resizes; here only the wide layout matters.
            if (!laidOut_ || wasWide != isWide()) relayout();
            return;
        }
        // The cards' margins differ between grid and list: all are built anew.
        grid_ = grid;
        for (Card *card : std::as_const(cards_)) retired_.retire(card);
        cards_.clear();
        rebuild(std::exchange(items_, {}));
    }

    bool isGrid() const { return grid_; }
    int columnCount() const { return columns_; }
    QList<Card *> cards() const { return cards_; }
    double shownCellRatio() const { return grid().cellRatio; }

protected:
    virtual Card *makeCard(const Item &item, bool grid) = 0;
    virtual const Item &itemOf(const Card *card) const = 0;
    // A card kept for an unchanged item.
    virtual void keepCard(Card *) {}
    virtual QWidget *emptyWidget() const = 0;

    void showItems(const QList<Item> &items) {
        if (laidOut_ && items == items_) {
            for (Card *card : std::as_const(cards_)) keepCard(card);
            return;
        }
        rebuild(items);
    }
    bool isWide() const { return windowWidth_ >= kWideWindow; }
    const Grid &grid() const { return isWide() ? wide_ : narrow_; }

    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        if (event->size().width() != event->oldSize().width() || cards_.isEmpty()) relayout();
    }

private:
    void rebuild(const QList<Item> &items) {
        cards_ = reuseCards<Card, Item>(
            cards_, items, [this](const Card *card) -> const Item & { return itemOf(card); },
            [this](const Item &item) { return makeCard(item, grid_); }, [this](Card *card) { keepCard(card); }, retired_);
        items_ = items;
        relayout();
    }
    void relayout() {
        laidOut_ = true;
        const int width = this->width();
        QWidget *empty = emptyWidget();
        empty->setVisible(cards_.isEmpty());
        columns_ = grid_ ? promotionGridColumns(width, grid().cardWidth, grid().mostColumns) : 1;
        if (cards_.isEmpty()) {
            setMinimumHeight(0);
            setMaximumHeight(QWIDGETSIZE_MAX);
            empty->setGeometry(24, 0, std::max(0, width - 48), std::max(height(), emptyHeight_));
            return;
        }
        QList<QWidget *> widgets;
        widgets.reserve(cards_.size());
        for (Card *card : std::as_const(cards_)) widgets << card;
        setFixedHeight(layoutPromotionCards(widgets, width, grid_, columns_, grid().cellRatio));
    }

    Grid wide_;
    Grid narrow_;
    int emptyHeight_;
    RetiredCards retired_;
    QList<Item> items_;
    QList<Card *> cards_;
    int windowWidth_ = 0;
    bool grid_ = false;
    int columns_ = 1;
    bool laidOut_ = false;
};

} // namespace promotion
