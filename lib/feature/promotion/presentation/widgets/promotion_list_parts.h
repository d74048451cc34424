#pragma once

// What the coupon and flash-sale tabs share around their cards: the status strip, the paged
// frame's pieces, the grid or list of cards, and telling the frame how a load ended.

#include "core/widgets/breakpoints.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class EasyRefreshController;
class EasyRefresher;
class LazyCardList;
class QAbstractScrollArea;
class QStackedWidget;
class QTabBar;
class QHBoxLayout;
class QVBoxLayout;

namespace promotion {

// A strip in the theme's primary colour with a row layout, `rightInset` from its right end.
QWidget *promotionPrimaryStrip(const QString &name, int rightInset, QWidget *parent);
// The status tabs on the strip, labelled by the texts of `keys` in the language of the moment:
// white labels, the unselected ones at 70 % opacity, a white underline under the selected one.
// `expanding`: the tabs share the strip's width.
QTabBar *promotionStatusTabBar(const QStringList &keys, bool expanding, const QString &name, QWidget *parent);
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
// The paged frame around a section's scrolling content.
EasyRefresher *promotionRefresher(EasyRefreshController *controller, QAbstractScrollArea *content, const QString &name,
                                  QWidget *parent);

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

// The cards of the status groups of one section in one lazy list, one group on show: one card a
// row below 600 wide, a grid from 600, with cards of another size and count in the wide layout (a
// window at least 900 wide). Only the cards near the view are built; a further page adds rows
// without building the cards shown again, and a card whose item changed is built anew where it
// stands. Each group keeps its own scroll offset. A language switch builds the built cards anew
// where they stand.
class PromotionCardListBase : public QObject {
public:
    struct Grid {
        int cardWidth;
        int mostColumns;
        double cellRatio;
    };
    static constexpr int kWideWindow = 900;

    ~PromotionCardListBase() override;

    LazyCardList *list() const { return list_; }
    // The window width the layout follows; the columns take the list's own width.
    void setWindowWidth(int windowWidth);
    bool isGrid() const { return shape().grid; }
    int columnCount() const { return shape().columns; }
    double shownCellRatio() const { return grid().cellRatio; }
    int shownGroup() const { return group_; }
    // Shows `group` at the offset it was left at.
    void showGroup(int group);
    // The card of row `index` of the shown group; null until it has come near the view.
    QWidget *cardWidget(int index) const;
    int rowCount() const;

protected:
    // `rowEstimate`: what a list row not built yet counts for.
    PromotionCardListBase(Grid wide, Grid narrow, int groups, int rowEstimate, QWidget *parent);

    // Rows of the shown group anew, or with `changed` only those that differ.
    virtual void redraw() = 0;
    virtual QWidget *buildCard(int row, bool grid, QWidget *parent) = 0;
    // Takes the empty notice over: shown in place of the rows while the group has none.
    void setEmptyWidget(QWidget *empty, int leastHeight);
    // `count` rows of the shown group: with the layout unchanged, only rows past the old end and
    // those `changed` says join or are built anew; otherwise all rows anew, the scroll kept.
    void follow(int count, const std::function<bool(int row)> &changed);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Shape {
        bool grid = false;
        int columns = 1;
        int cellHeight = 0;  // least height of a grid cell
        bool operator==(const Shape &) const = default;
    };
    Shape shape() const;
    const Grid &grid() const { return windowWidth_ >= kWideWindow ? wide_ : narrow_; }
    void fitEmpty();
    void rebuildBuilt();

    Grid wide_;
    Grid narrow_;
    int rowEstimate_;
    LazyCardList *list_ = nullptr;
    QPointer<QWidget> empty_;
    int emptyHeight_ = 0;
    int windowWidth_ = 0;
    int group_ = 0;
    QList<int> offsets_;
    std::optional<int> pendingOffset_;
    std::optional<Shape> drawn_;
    bool relayoutPending_ = false;
};

template <class Card, class Item>
class PromotionCardList : public PromotionCardListBase {
public:
    // Draws the groups' items; the shown group's unchanged cards stay.
    void setGroups(QList<QList<Item>> groups) {
        groups_ = std::move(groups);
        redraw();
    }
    QList<Item> items(int group) const { return groups_.value(group); }
    // The shown group's cards built so far, in order.
    QList<Card *> cards() const {
        QList<Card *> out;
        for (int i = 0; i < rowCount(); ++i)
            if (auto *card = qobject_cast<Card *>(cardWidget(i))) out << card;
        return out;
    }

protected:
    using PromotionCardListBase::PromotionCardListBase;
    virtual Card *makeCard(const Item &item, int group, bool grid, QWidget *parent) = 0;
    // A built card whose item stayed the same.
    virtual void keepCard(Card *) {}

    void redraw() override {
        const QList<Item> now = groups_.value(shownGroup());
        const QList<Item> before = std::exchange(shown_, now);
        QList<int> kept;
        follow(int(now.size()), [&](int row) {
            const bool changed = row >= before.size() || !(before.at(row) == now.at(row));
            if (!changed) kept << row;
            return changed;
        });
        for (const int row : kept)
            if (auto *card = qobject_cast<Card *>(cardWidget(row))) keepCard(card);
    }
    QWidget *buildCard(int row, bool grid, QWidget *parent) override {
        return row < shown_.size() ? makeCard(shown_.at(row), shownGroup(), grid, parent) : nullptr;
    }

private:
    QList<QList<Item>> groups_;
    QList<Item> shown_;  // the items the rows show
};

} // namespace promotion
