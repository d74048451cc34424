/*
 * Shows the sort order and status tab now narrowing the product list as a row of chips, and hides
 * itself when neither is set. The list's state is the only source: each relevant change rebuilds
 * the row from scratch. The buttons change nothing themselves but emit signals, and the row
 * follows once whoever handles them has changed the list's state.
 */
#include "feature/product/presentation/active_filter_chips.h"

#include "core/i18n/i18n.h"
#include "feature/product/presentation/product_filter_sheet.h"
#include "feature/product/presentation/product_list_bloc.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace product {

namespace {

// Checkable and checked only to get the chosen look; the text is fixed, so a new value needs a new
// chip.
QPushButton *activeChip(const QString &text, QWidget *parent) {
    auto *chip = new QPushButton(text, parent);
    chip->setProperty("variant", "chip");
    chip->setCheckable(true);
    chip->setChecked(true);
    chip->setFocusPolicy(Qt::NoFocus);
    // Shown as chosen; a tap changes nothing.
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    return chip;
}

} // namespace

// Renders once by hand, because the listener answers only to changes. It compares just the query
// and the tab, so other state changes, such as newly loaded products, don't rebuild the row.
ActiveFilterChips::ActiveFilterChips(std::shared_ptr<ProductListBloc> list, QWidget *parent)
    : QWidget(parent), list_(std::move(list)) {
    setObjectName(QStringLiteral("ActiveFilterChips"));
    setFixedHeight(kHeight);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(16, 0, 16, 0);
    row_->setSpacing(8);
    list_->listen(this, [this](const ProductListState &before, const ProductListState &now) {
        if (before.activeQuery != now.activeQuery || before.selectedTab != now.selectedTab) render(now);
    });
    render(list_->state());
}

// Copies field by field into a fresh query, which leaves the sort at its default. A field added to
// the query later is lost here unless it is copied too. The page is kept as it is, not set back to
// the first.
ProductListQuery ActiveFilterChips::withoutSort(const ProductListQuery &query) {
    ProductListQuery kept;
    kept.page = query.page;
    kept.limit = query.limit;
    kept.search = query.search;
    kept.storeId = query.storeId;
    kept.categoryIds = query.categoryIds;
    kept.status = query.status;
    kept.minPrice = query.minPrice;
    kept.maxPrice = query.maxPrice;
    kept.projection = query.projection;
    return kept;
}

// Must agree with the conditions in render(), which uses it to decide whether the row is visible.
// Search text, categories and prices don't count.
bool ActiveFilterChips::hasChips(const ProductListState &state) {
    return (state.activeQuery && state.activeQuery->sort) || state.selectedTab != QLatin1String("all");
}

void ActiveFilterChips::render(const ProductListState &state) {
    // Deleted later, not at once, since a click on one of these buttons can change the list and
    // lead back here while its signal is still being delivered.
    for (QPushButton *old : {sortChip_, sortClose_, statusChip_, clearAll_})
        if (old) old->deleteLater();
    // Cleared before the early return below, so no pointer to a dying button is left when the row
    // ends up hidden.
    sortChip_ = sortClose_ = statusChip_ = clearAll_ = nullptr;
    while (QLayoutItem *item = row_->takeAt(0)) delete item;
    setVisible(hasChips(state));
    if (!hasChips(state)) return;

    // With a sort set and the tab on "all", the row holds the sort chip, its remove mark and the
    // clear-all button.
    if (state.activeQuery && state.activeQuery->sort) {
        sortChip_ = activeChip(i18n(QStringLiteral("product.filters.sort_chip"),
                                    {{QStringLiteral("value"), productSortLabel(*state.activeQuery->sort)}}),
                               this);
        sortChip_->setObjectName(QStringLiteral("active_sort_chip"));
        sortClose_ = new QPushButton(QStringLiteral("✕"), this);
        sortClose_->setObjectName(QStringLiteral("active_sort_remove"));
        sortClose_->setProperty("variant", "text");
        sortClose_->setFixedSize(24, 24);
        sortClose_->setCursor(Qt::PointingHandCursor);
        connect(sortClose_, &QPushButton::clicked, this, &ActiveFilterChips::removeSortRequested);
        row_->addWidget(sortChip_);
        row_->addWidget(sortClose_);
    }
    // The status chip has no remove mark of its own; within this row, clear-all is the button that
    // covers it.
    if (state.selectedTab != QLatin1String("all")) {
        statusChip_ = activeChip(i18n(QStringLiteral("product.filters.status_chip"),
                                      {{QStringLiteral("value"), productStatusLabel(state.selectedTab)}}),
                                 this);
        statusChip_->setObjectName(QStringLiteral("active_status_chip"));
        row_->addWidget(statusChip_);
    }
    clearAll_ = new QPushButton(i18n(QStringLiteral("common.clear_all")), this);
    clearAll_->setObjectName(QStringLiteral("active_clear_all"));
    clearAll_->setProperty("variant", "text");
    clearAll_->setCursor(Qt::PointingHandCursor);
    connect(clearAll_, &QPushButton::clicked, this, &ActiveFilterChips::clearAllRequested);
    row_->addWidget(clearAll_);
    row_->addStretch(1);
}

} // namespace product

#include "moc_active_filter_chips.cpp"
