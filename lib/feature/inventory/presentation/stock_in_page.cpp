/*
 * Hosts the stock-in form and owns the life of its cubit: it creates the cubit, provides it to the
 * widgets below, and closes it on destruction. A recorded stock-in shows a message and finishes
 * the page with true.
 */
#include "feature/inventory/presentation/stock_in_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/widgets/app_message.h"
#include "core/widgets/holder_scope.h"
#include "feature/inventory/domain/inventory_repository.h"
#include "feature/inventory/presentation/stock_action_pages.h"
#include "feature/inventory/presentation/stock_form_parts.h"
#include "feature/inventory/presentation/stock_in_form.h"
#include "feature/inventory/presentation/stock_move_cubits.h"

#include <QPointer>

namespace inventory {

StockInPage::StockInPage(std::optional<InventoryItem> item, std::optional<QString> productId, QWidget *parent)
    : QWidget(parent), item_(std::move(item)), productId_(std::move(productId)),
      cubit_(std::make_shared<StockInCubit>(sl.get<InventoryRepository>())) {
    setObjectName(QStringLiteral("StockInPage"));
    // Must come before the form is created, because the form's constructor looks the cubit up from
    // this page.
    HolderScope::provide(this, cubit_);
    // Runs once the request is answered: the page may have gone by then.
    const QPointer<StockInPage> self(this);
    // The false means the first warehouse is not chosen automatically, so without a record the
    // person has to pick one.
    form_ = new StockInForm(item_, productId_, false,
                            [self](const std::optional<InventoryItem> &) {
                                if (!self) return;
                                AppMessage::success(self, i18n(QStringLiteral("stock_move.stock_in.recorded")));
                                finishStockPage(self, true);
                            },
                            this);
    stock_form::buildStockPage(this, i18n(QStringLiteral("stock_move.stock_in.title")), form_);
}

// The form holds a share of the cubit too and is deleted after this body, so the cubit is closed
// here explicitly.
StockInPage::~StockInPage() { cubit_->close(); }

} // namespace inventory

#include "moc_stock_in_page.cpp"
