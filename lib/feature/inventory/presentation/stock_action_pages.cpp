/*
 * Maps each stock action to its menu entry, route and page, and runs such a page as an awaitable
 * step. The page and the waiting coroutine communicate through a dynamic property:
 * finishStockPage() writes the outcome on the page and removes it, and runStockActionPage() copies
 * that outcome whenever the navigator changes, then returns it once the page is gone.
 */
#include "feature/inventory/presentation/stock_action_pages.h"

#include "core/routing/navigator.h"
#include "feature/inventory/presentation/stock_adjustment_page.h"
#include "feature/inventory/presentation/stock_in_page.h"
#include "feature/inventory/presentation/stock_out_page.h"
#include "feature/inventory/presentation/stock_row_values.h"
#include "feature/inventory/presentation/stock_transfer_page.h"

#include "core/state/await_signal.h"

#include <QPointer>
#include <QVariant>

#include <memory>

namespace inventory {

namespace {

// Shared by the writer and the reader below; both must use the same name.
const char *const kRecordedProperty = "stockPageRecorded";

QString actionRoute(StockAction action) {
    switch (action) {
    case StockAction::stockIn: return QStringLiteral("/stock/in");
    case StockAction::stockOut: return QStringLiteral("/stock/out");
    case StockAction::adjustment: return QStringLiteral("/stock/adjustment");
    // Leaves the switch for the return after it, so the function returns a value on every path.
    case StockAction::transfer: break;
    }
    return QStringLiteral("/stock/transfer");
}

} // namespace

// Built once on the first call and kept until the program ends, so callers may hold on to the
// reference.
const QList<StockActionEntry> &stockActionEntries() {
    static const QList<StockActionEntry> entries{
        {StockAction::stockIn, QStringLiteral("stock_in"), QChar(0xE147), stock_colors::green, QStringLiteral("stock-in")},
        {StockAction::stockOut, QStringLiteral("stock_out"), QChar(0xE15C), stock_colors::red, QStringLiteral("stock-out")},
        {StockAction::adjustment, QStringLiteral("stock_adjustment"), QChar(0xE429), stock_colors::blue, QStringLiteral("manage")},
        {StockAction::transfer, QStringLiteral("stock_transfer"), QChar(0xE8D4), stock_colors::purple, QStringLiteral("transfer")},
    };
    return entries;
}

QWidget *buildStockActionPage(StockAction action, const InventoryItem &item, QWidget *parent) {
    switch (action) {
    case StockAction::stockIn: return new StockInPage(item, std::nullopt, parent);
    case StockAction::stockOut: return new StockOutPage(item, parent);
    case StockAction::adjustment: return new StockAdjustmentPage(item, parent);
    case StockAction::transfer: break;
    }
    return new StockTransferPage(item, std::nullopt, parent);
}

void finishStockPage(QWidget *page, bool recorded) {
    if (!page) return;
    // Has to be set before the page is removed, because the outcome is read when the navigator
    // reports a change.
    page->setProperty(kRecordedProperty, recorded);
    if (auto *navigator = Navigator::of(page)) navigator->removePage(page);
}

// Takes the item by value, as the coroutine and the page builder may outlive the caller's copy.
QCoro::Task<bool> runStockActionPage(QWidget *context, StockAction action, InventoryItem item) {
    QPointer<Navigator> navigator = Navigator::of(context);
    // With no navigator around `context` no page opens, and the answer is false.
    if (!navigator) co_return false;
    QPointer<QWidget> page = navigator->push(PageRoute{
        RouteSettings{actionRoute(action), {}},
        [action, item](QWidget *parent) { return buildStockActionPage(action, item, parent); }});
    // The page may be deleted before this coroutine resumes, so its answer is read as it leaves.
    auto recorded = std::make_shared<bool>(false);
    if (page)
        QObject::connect(navigator.data(), &Navigator::changed, page.data(), [recorded, page] {
            // A page that left without finishStockPage() has no such property, and the invalid
            // QVariant reads as false.
            if (page) *recorded = page->property(kRecordedProperty).toBool();
        });
    // The navigator also changes for other pages, so one signal does not prove this page has left;
    // each time the list is checked again. Deleting the page or the navigator clears its QPointer
    // and ends the loop too.
    while (navigator && page && navigator->pages().contains(page.data())) {
        auto change = awaitSignal(navigator.data(), &Navigator::changed, std::chrono::milliseconds(-1));
        co_await std::move(change);
    }
    co_return *recorded;
}

} // namespace inventory
