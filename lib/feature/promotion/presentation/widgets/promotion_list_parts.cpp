#include "feature/promotion/presentation/widgets/promotion_list_parts.h"

#include "core/state/detached.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace promotion {

namespace promotion_list_parts_detail {

constexpr int kGap = 12;
constexpr int kListInset = 8;

QColor primaryOf(const QWidget *widget) { return widget->palette().color(QPalette::Active, QPalette::Highlight); }

int heightOf(QWidget *card, int width) {
    return card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
}

// Tells the frame how a pull ended, unless `guard` went meanwhile.
QCoro::Task<> reportRefresh(QPointer<QObject> guard, EasyRefreshController *controller, QCoro::Task<bool> refreshing) {
    const bool ok = co_await std::move(refreshing);
    if (!guard) co_return;
    if (ok) controller->refreshCompleted(true);
    else controller->refreshFailed();
}

// Tells the frame how a further page ended, unless `guard` went meanwhile.
QCoro::Task<> reportLoadMore(QPointer<QObject> guard, EasyRefreshController *controller, QCoro::Task<bool> loading,
                             std::function<bool()> noMore) {
    const bool ok = co_await std::move(loading);
    if (!guard) co_return;
    if (!ok) controller->loadFailed();
    else if (noMore()) controller->loadNoData();
    else controller->loadComplete();
}

} // namespace promotion_list_parts_detail

QWidget *promotionPrimaryStrip(const QString &name, int rightInset, QWidget *parent) {
    auto *strip = new QWidget(parent);
    strip->setObjectName(name);
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, promotion_list_parts_detail::primaryOf(parent));
    strip->setPalette(palette);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, rightInset, 0);
    row->setSpacing(0);
    return strip;
}

QTabBar *promotionStatusTabBar(const QStringList &labels, bool expanding, const QString &name, QWidget *parent) {
    auto *tabs = new QTabBar(parent);
    tabs->setObjectName(name);
    tabs->setExpanding(expanding);
    if (!expanding) tabs->setUsesScrollButtons(true);
    tabs->setDrawBase(false);
    for (const auto &label : labels) tabs->addTab(label);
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
    pages.stack->addWidget(pages.blank);

    pages.spinner = new QWidget(pages.stack);
    pages.spinner->setObjectName(spinnerName);
    auto *spinnerBox = new QVBoxLayout(pages.spinner);
    spinnerBox->addWidget(new BusySpinner(36, promotion_list_parts_detail::primaryOf(parent), pages.spinner), 0, Qt::AlignCenter);
    pages.stack->addWidget(pages.spinner);

    pages.error = new QWidget(pages.stack);
    new QVBoxLayout(pages.error);
    pages.stack->addWidget(pages.error);

    pages.tabs = new QWidget(pages.stack);
    pages.tabsColumn = new QVBoxLayout(pages.tabs);
    pages.tabsColumn->setContentsMargins(0, 0, 0, 0);
    pages.tabsColumn->setSpacing(0);
    pages.stack->addWidget(pages.tabs);
    return pages;
}

QScrollArea *promotionScrollArea(const QString &name, QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

EasyRefresher *promotionRefresher(EasyRefreshController *controller, QScrollArea *content, const QString &name, QWidget *parent) {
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

int swapScrollContent(QScrollArea *scroll, QWidget *keeper, QWidget *next) {
    const int offset = scroll->verticalScrollBar()->value();
    QWidget *leaving = scroll->takeWidget();
    if (leaving) {
        leaving->setParent(keeper);
        leaving->hide();
    }
    scroll->setWidget(next);
    next->show();
    return leaving ? offset : 0;
}

void bindPromotionPaging(EasyRefresher *refresher, QObject *guard, PromotionPaging paging, const char *logName) {
    namespace d = promotion_list_parts_detail;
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
    const int fit = int(std::floor(double(availableWidth + gap) / double(cardWidth + gap)));
    return std::clamp(fit, 2, most);
}

int layoutPromotionCards(const QList<QWidget *> &cards, int width, bool grid, int columns, double ratio) {
    namespace d = promotion_list_parts_detail;
    if (!grid) {
        int y = d::kListInset;
        for (auto *card : cards) {
            const int h = d::heightOf(card, width);
            card->setGeometry(0, y, width, h);
            card->show();
            y += h;
        }
        return y + d::kListInset;
    }
    const int cellWidth = std::max(1, (width - 2 * d::kGap - (columns - 1) * d::kGap) / columns);
    int cellHeight = int(std::lround(cellWidth / ratio));
    // A cell never clips its card.
    for (auto *card : cards) cellHeight = std::max(cellHeight, d::heightOf(card, cellWidth));
    for (int i = 0; i < cards.size(); ++i) {
        const int r = int(i / columns), c = int(i % columns);
        cards[i]->setGeometry(d::kGap + c * (cellWidth + d::kGap), d::kGap + r * (cellHeight + d::kGap), cellWidth, cellHeight);
        cards[i]->show();
    }
    const int rows = int((cards.size() + columns - 1) / columns);
    return 2 * d::kGap + rows * cellHeight + (rows - 1) * d::kGap;
}

void RetiredCards::retire(QWidget *card) {
    card->hide();
    pending_ << card;
    if (pending_.size() > 1) return;
    QTimer::singleShot(0, owner_, [this] {
        const auto batch = std::exchange(pending_, {});
        for (const auto &card : batch) delete card.data();
    });
}

} // namespace promotion
