/*
 * Supplies a promotion list screen with its coloured strip, status tabs, page stack, pull and
 * paging reports, and a card list that is either one column or a grid. Refreshing and loading run
 * as detached coroutines that report to the refresh controller only while their guard object
 * lives. The card list remembers in drawn_ the shape it was last laid out with. Width changes and
 * viewport resizes ask for a redraw only when that shape differs, while a group switch clears it
 * to force one. follow() then uses it to choose between updating rows in place and laying the list
 * out anew.
 */
#include "feature/promotion/presentation/widgets/promotion_list_parts.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/retranslate.h"
#include "shared/lazy_card_list.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace promotion {

namespace promotion_list_parts_detail {

// Used for the column count, the cell width and the list's real margins and spacing, which have to
// match.
constexpr int kGap = 12;
constexpr int kListInset = 8;

// Names the Active group so the colour stays the same when the window loses focus.
QColor primaryOf(const QWidget *widget) { return widget->palette().color(QPalette::Active, QPalette::Highlight); }

// Tells the frame how a pull ended, unless `guard` went meanwhile.
QCoro::Task<> reportRefresh(QPointer<QObject> guard, EasyRefreshController *controller, QCoro::Task<bool> refreshing) {
    const bool ok = co_await std::move(refreshing);
    // The guard may be destroyed during the wait. `controller` is a plain pointer, so it must live
    // at least as long as `guard`.
    if (!guard) co_return;
    if (ok) controller->refreshCompleted(true);
    else controller->refreshFailed();
}

// Tells the frame how a further page ended, unless `guard` went meanwhile.
QCoro::Task<> reportLoadMore(QPointer<QObject> guard, EasyRefreshController *controller, QCoro::Task<bool> loading,
                             std::function<bool()> noMore) {
    const bool ok = co_await std::move(loading);
    if (!guard) co_return;
    // noMore() is asked only after a successful load, when it can take the new page into account,
    // and only while the guard lives.
    if (!ok) controller->loadFailed();
    else if (noMore()) controller->loadNoData();
    else controller->loadComplete();
}

} // namespace promotion_list_parts_detail

QWidget *promotionPrimaryStrip(const QString &name, int rightInset, QWidget *parent) {
    auto *strip = new QWidget(parent);
    strip->setObjectName(name);
    // A plain widget does not paint its Window colour without this.
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, promotion_list_parts_detail::primaryOf(parent));
    strip->setPalette(palette);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, rightInset, 0);
    row->setSpacing(0);
    return strip;
}

QTabBar *promotionStatusTabBar(const QStringList &keys, bool expanding, const QString &name, QWidget *parent) {
    auto *tabs = new QTabBar(parent);
    tabs->setObjectName(name);
    tabs->setExpanding(expanding);
    if (!expanding) tabs->setUsesScrollButtons(true);
    tabs->setDrawBase(false);
    for (const auto &key : keys) tabs->addTab(i18n(key));
    // Tab i belongs to key i, so tabs must not be added, removed or moved after this.
    onLanguageChange(tabs, [tabs, keys] {
        for (int i = 0; i < keys.size(); ++i) tabs->setTabText(i, i18n(keys.at(i)));
    });
    // The transparent background lets the strip behind show through, and 179 of 255 makes
    // unselected text about 70% white. Both states have a 3 px bottom border, so selecting a tab
    // does not move its text vertically.
    tabs->setStyleSheet(QStringLiteral("QTabBar { background: transparent; }"
                                       "QTabBar::tab { background: transparent; color: rgba(255,255,255,179); border: none;"
                                       " border-bottom: 3px solid transparent; padding: 12px 16px; font-size: 14px;"
                                       " font-weight: 500; }"
                                       "QTabBar::tab:selected { color: white; border-bottom: 3px solid white; font-weight: 700; }"));
    return tabs;
}

PromotionTabPages promotionTabPages(const QString &spinnerName, QWidget *parent) {
    PromotionTabPages pages;
    pages.stack = new QStackedWidget(parent);
    pages.blank = new QWidget(pages.stack);
    // The first page added to a stack becomes the current one, so the blank page shows until a
    // caller picks another.
    pages.stack->addWidget(pages.blank);

    pages.spinner = new QWidget(pages.stack);
    pages.spinner->setObjectName(spinnerName);
    auto *spinnerBox = new QVBoxLayout(pages.spinner);
    spinnerBox->addWidget(new BusySpinner(36, promotion_list_parts_detail::primaryOf(parent), pages.spinner), 0, Qt::AlignCenter);
    pages.stack->addWidget(pages.spinner);

    pages.error = new QWidget(pages.stack);
    // Installs itself on the error page and is owned by it; the caller fills it.
    new QVBoxLayout(pages.error);
    pages.stack->addWidget(pages.error);

    pages.tabs = new QWidget(pages.stack);
    pages.tabsColumn = new QVBoxLayout(pages.tabs);
    pages.tabsColumn->setContentsMargins(0, 0, 0, 0);
    pages.tabsColumn->setSpacing(0);
    pages.stack->addWidget(pages.tabs);
    return pages;
}

EasyRefresher *promotionRefresher(EasyRefreshController *controller, QAbstractScrollArea *content, const QString &name,
                                  QWidget *parent) {
    auto *refresher = new EasyRefresher(controller, content,
                                        EasyRefresher::Options{.enableRefresh = true,
                                                               .hasMore = false,
                                                               .headerExtent = 72,
                                                               .triggerDistance = 68,
                                                               .loadMoreOffset = 160},
                                        parent);
    refresher->setObjectName(name);
    return refresher;
}

void bindPromotionPaging(EasyRefresher *refresher, QObject *guard, PromotionPaging paging, const char *logName) {
    namespace d = promotion_list_parts_detail;
    // The refresher's callbacks can fire after the guard is gone, so they check it before starting
    // any work; the coroutines check again after waiting. `logName` is kept as a bare pointer and
    // must outlive the callbacks, as a string literal does.
    const QPointer<QObject> self(guard);
    EasyRefreshController *controller = refresher->controller();
    refresher->setOnRefresh([self, controller, refresh = paging.refresh, logName] {
        if (self) detached(d::reportRefresh(self, controller, refresh()), logName);
    });
    refresher->setOnLoad([self, controller, loadMore = paging.loadMore, noMore = paging.noMore, logName] {
        if (self) detached(d::reportLoadMore(self, controller, loadMore(), noMore), logName);
    });
}

int promotionGridColumns(int availableWidth, int cardWidth, int most) {
    constexpr int gap = promotion_list_parts_detail::kGap;
    // n cards need n widths and n - 1 gaps, so one gap is added to the width before dividing. For
    // 1000 px and 300 px cards, 1012 / 312 = 3.2 gives 3 columns. The result is at least 2 even if
    // fewer fit, and `most` must not be below 2.
    const int fit = int(std::floor(double(availableWidth + gap) / double(cardWidth + gap)));
    return std::clamp(fit, 2, most);
}

// At least one scroll offset is kept, even for zero groups. The list belongs to `parent`, not to
// this object, so either may go first and the callbacks handed to the list hold a guarded pointer.
PromotionCardListBase::PromotionCardListBase(Grid wide, Grid narrow, int groups, int rowEstimate, QWidget *parent)
    : QObject(parent), wide_(wide), narrow_(narrow), rowEstimate_(rowEstimate), offsets_(std::max(1, groups), 0) {
    list_ = new LazyCardList(rowEstimate_, 0, parent, LazyCardList::RowHeights::measured);
    list_->viewport()->installEventFilter(this);
    // Heard by the list before its cards: they are replaced before the change reaches them.
    onLanguageChange(list_, [self = QPointer<PromotionCardListBase>(this)] {
        if (self) self->rebuildBuilt();
    });
}

PromotionCardListBase::~PromotionCardListBase() = default;

void PromotionCardListBase::setWindowWidth(int windowWidth) {
    // The first call goes on even if the width equals the initial one, as nothing has been drawn
    // yet.
    if (windowWidth == windowWidth_ && drawn_) return;
    windowWidth_ = windowWidth;
    if (shape() != drawn_) redraw();
}

void PromotionCardListBase::showGroup(int group) {
    if (group == group_ || group < 0 || group >= offsets_.size()) return;
    // Must be saved before group_ changes, or the old position would be stored under the new
    // group.
    offsets_[group_] = list_->verticalScrollBar()->value();
    group_ = group;
    pendingOffset_ = offsets_[group];
    // With no drawn shape, follow() cannot take its in-place path, so the old group's cards are
    // replaced and the pending offset is applied.
    drawn_.reset();
    redraw();
}

QWidget *PromotionCardListBase::cardWidget(int index) const { return list_->rowWidget(index); }

int PromotionCardListBase::rowCount() const { return list_->rowCount(); }

// `empty` must not be null. It sits in the list as its header and stays hidden until follow() is
// given a count of zero.
void PromotionCardListBase::setEmptyWidget(QWidget *empty, int leastHeight) {
    empty_ = empty;
    emptyHeight_ = leastHeight;
    list_->setHeader(empty);
    empty->hide();
}

PromotionCardListBase::Shape PromotionCardListBase::shape() const {
    namespace d = promotion_list_parts_detail;
    Shape s;
    s.grid = windowWidth_ >= kWideWindow || windowClassFor(windowWidth_) != WindowClass::mobile;
    // The single column leaves columns and cell height at their defaults, so width changes within
    // it compare equal and cause no redraw.
    if (!s.grid) return s;
    const int width = list_->viewport()->width();
    s.columns = promotionGridColumns(width, grid().cardWidth, grid().mostColumns);
    // Takes off the two outer margins and the gaps between columns. A 1000 px view with 3 columns
    // gives (1000 - 24 - 24) / 3 = 317, and a ratio of 1.5 makes the cell 211 high. The minimum of
    // 1 covers a view that has no real width yet.
    const int cellWidth = std::max(1, (width - 2 * d::kGap - (s.columns - 1) * d::kGap) / s.columns);
    s.cellHeight = int(std::lround(cellWidth / grid().cellRatio));
    return s;
}

void PromotionCardListBase::fitEmpty() {
    // The notice fills the view, so its text stands in the middle.
    if (empty_ && !empty_->isHidden()) empty_->setMinimumHeight(std::max(emptyHeight_, list_->viewport()->height()));
}

void PromotionCardListBase::follow(int count, const std::function<bool(int)> &changed) {
    namespace d = promotion_list_parts_detail;
    // Visibility comes first because fitEmpty() skips a hidden notice.
    if (empty_) empty_->setVisible(count == 0);
    fitEmpty();
    const Shape now = shape();
    // Rows are updated in place only if there are some, the shape is unchanged and the list
    // accepts the update; otherwise everything below runs.
    if (count > 0 && now == drawn_ && list_->updateRows(count, changed)) return;
    drawn_ = now;
    auto *bar = list_->verticalScrollBar();
    // Read before the rows are replaced, which could move the bar. A group switch supplies its own
    // saved offset, used once.
    const int offset = pendingOffset_.value_or(bar->value());
    pendingOffset_.reset();
    if (count == 0) {
        // Without margins or columns the notice has the whole view to itself.
        list_->setRowMargins({});
        list_->setColumns(1, 0, 0);
    } else if (now.grid) {
        list_->setRowMargins(QMargins(d::kGap, d::kGap, d::kGap, d::kGap));
        list_->setColumns(now.columns, d::kGap, d::kGap);
        list_->setRowHeight(now.cellHeight);
    } else {
        list_->setRowMargins(QMargins(0, d::kListInset, 0, d::kListInset));
        list_->setColumns(1, 0, 0);
        list_->setRowHeight(rowEstimate_);
    }
    const QPointer<PromotionCardListBase> self(this);
    // The shape is captured by value, so a card built later still matches the layout it goes into,
    // even if the width has changed since.
    list_->setRows(count, [self, now](int row, QWidget *parent) -> QWidget * {
        if (!self) return nullptr;
        QWidget *card = self->buildCard(row, now.grid, parent);
        // A cell keeps its ratio but never clips its card: the card measures at least this.
        if (card && now.grid) card->setMinimumHeight(now.cellHeight);
        return card;
    });
    // Has to follow setRows(): a scroll bar cuts a value to its current range, which depends on
    // the rows.
    bar->setValue(offset);
}

void PromotionCardListBase::rebuildBuilt() {
    // A card draws its texts once, when it is built.
    if (list_->rowCount() > 0) list_->updateRows(list_->rowCount(), [](int) { return true; });
}

bool PromotionCardListBase::eventFilter(QObject *watched, QEvent *event) {
    if (watched == list_->viewport() && event->type() == QEvent::Resize && !relayoutPending_) {
        // After the event: a resize may come from the list's own layout (its scroll bar showing),
        // which must not find its rows replaced halfway.
        relayoutPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared first, so a resize caused by the redraw below can queue another pass.
                relayoutPending_ = false;
                fitEmpty();
                // Does nothing before the first draw, and a resize that leaves columns and cell
                // height alone keeps the cards.
                if (drawn_ && shape() != drawn_) redraw();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace promotion
