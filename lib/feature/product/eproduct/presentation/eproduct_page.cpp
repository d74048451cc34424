/*
 * Builds the review page: a band with search and filter chips above a body that shows one of
 * loading, error, empty or the card list. Input goes to the cubit as detached tasks, and its
 * states come back through render, which picks the view and updates chips and cards. A card
 * reports its action to runAction, which asks the reviewer where needed and then calls the cubit.
 * controller_ carries the refresh and load-more results to the footer. Without a repository the
 * constructor stops early, so later methods test for the parts it did not build.
 */
#include "feature/product/eproduct/presentation/eproduct_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/barcode_scanner_page.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/refresh_clock.h"
#include "feature/product/eproduct/presentation/eproduct_dialogs.h"
#include "feature/product/eproduct/presentation/eproduct_look.h"
#include "feature/product/eproduct/presentation/store_picker_dialog.h"
#include "shared/lazy_card_list.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace product {

namespace eproduct_page_detail {

using namespace eproduct_look;

constexpr const char *kPageLog = "[EProductPage]";

struct EProductStatusChip {
    const char *key;
    const char *status;  // null: every status
};

// The order matters: rebuildFilterBar creates the chips in this order, and a chip click pairs
// statusChips_[i] with entry i of this table.
constexpr EProductStatusChip kEpStatusChips[] = {
    {"eproduct.filter.all", nullptr},          {"eproduct.filter.pending", "requested"},
    {"eproduct.filter.approved", "public"},    {"eproduct.filter.suspended", "suspended"},
    {"eproduct.filter.rejected", "rejected"},
};

// A null status becomes nullopt, which setFilter takes as no status filter.
std::optional<QString> epStatusOf(const EProductStatusChip &chip) {
    return chip.status ? std::optional<QString>(QLatin1String(chip.status)) : std::nullopt;
}

QToolButton *epBandButton(QChar glyph, const QString &tooltipKey, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(materialGlyphIcon(glyph, kGrey, 20));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(i18n(tooltipKey));
    return button;
}

// Typed digits of a barcode's length (EAN-8 to GTIN-14) are looked up by barcode: the text search
// reads only names and SKUs, so a code typed or sent by a reader would find nothing there.
bool epLooksLikeBarcode(const QString &text) {
    const QString code = text.trimmed();
    if (code.size() < 8 || code.size() > 14) return false;
    // Compares with ASCII 0 to 9, since QChar::isDigit also accepts digits of other scripts.
    // "12345670" passes, "1234567" is too short, and "1234-5678" stops at the hyphen.
    return std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Pull to refresh: page 1 again, then the footer by what is left to load.
QCoro::Task<> epRefreshQueue(QPointer<EasyRefreshController> controller, std::shared_ptr<EProductCubit> cubit) {
    auto loading = cubit->loadProducts(1);
    co_await std::move(loading);
    // The page, and the controller with it, may be destroyed during the wait. The cubit is held by
    // shared pointer, so its state can still be read.
    if (!controller) co_return;
    controller->refreshCompleted(true);
    // Page 1 of 3 leaves the footer ready for more; page 1 of 1 marks the end.
    if (cubit->state().page < cubit->state().totalPages) controller->loadComplete();
    else controller->loadNoData();
}

QCoro::Task<> epLoadNextQueuePage(QPointer<EasyRefreshController> controller, std::shared_ptr<EProductCubit> cubit) {
    // On the last page, such as 3 of 3, the footer is told so and no request is sent.
    if (cubit->state().page >= cubit->state().totalPages) {
        if (controller) controller->loadNoData();
        co_return;
    }
    auto loading = cubit->loadProducts(cubit->state().page + 1);
    co_await std::move(loading);
    if (!controller) co_return;
    // After a failed load the page number is unchanged, so the footer stays open and the next
    // attempt asks for the same page.
    if (cubit->state().page < cubit->state().totalPages) controller->loadComplete();
    else controller->loadNoData();
}

} // namespace eproduct_page_detail

using namespace eproduct_page_detail;

EProductPage::EProductPage(QWidget *parent, std::shared_ptr<RefreshClock> clock)
    : QWidget(parent), clock_(clock ? std::move(clock) : RefreshClock::system()) {
    setObjectName(QStringLiteral("EProductPage"));
    auto repository = sl.maybeGet<EProductRepository>();
    // Leaves before the cubit, controller and views exist. The destructor, resizeEvent, cards and
    // mode therefore check their pointers.
    if (!repository) {
        showMissingService(this, i18n(QStringLiteral("eproduct.title")), kPageLog);
        return;
    }
    cubit_ = std::make_shared<EProductCubit>(std::move(repository));
    HolderScope::provide<EProductCubit>(this, cubit_);
    controller_ = new EasyRefreshController(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new CustomAppBar(i18n(QStringLiteral("eproduct.title")), {}, nullptr, this);
    bar->titleLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(bar);
    column->addWidget(buildSearchBand());

    auto *body = new QWidget(this);
    stack_ = new QStackedLayout(body);
    loading_ = new LoadingWidget(std::nullopt, 80, body);
    error_ = new QWidget(body);
    {
        auto *errorColumn = new QVBoxLayout(error_);
        errorColumn->addStretch(1);
        errorText_ = new QLabel(error_);
        errorText_->setObjectName(QStringLiteral("eproduct_error_text"));
        errorText_->setAlignment(Qt::AlignCenter);
        errorText_->setWordWrap(true);
        errorColumn->addWidget(errorText_);
        auto *retry = new QPushButton(i18n(QStringLiteral("common.retry")), error_);
        retry->setObjectName(QStringLiteral("eproduct_retry"));
        retry->setProperty("variant", "filled");
        connect(retry, &QPushButton::clicked, this, [this] { detached(cubit_->loadProducts(1), kPageLog); });
        errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
        errorColumn->addStretch(1);
    }
    empty_ = new QLabel(i18n(QStringLiteral("eproduct.no_products")), body);
    empty_->setObjectName(QStringLiteral("eproduct_empty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);

    // Only the cards in view are built: a long queue costs what the window shows.
    list_ = new LazyCardList(kCardEstimate, kCardSpacing, nullptr, LazyCardList::RowHeights::measured);
    list_->setObjectName(QStringLiteral("eproduct_grid"));
    refresher_ = new EasyRefresher(controller_, list_,
                                   EasyRefresher::Options{.enableRefresh = true, .hasMore = true, .headerExtent = 72,
                                                          .triggerDistance = 68, .loadMoreOffset = 160},
                                   body);
    refresher_->setObjectName(QStringLiteral("eproduct_refresher"));
    // The coroutine gets a weak controller and a shared cubit instead of the page, because it can
    // outlive the page.
    refresher_->setOnRefresh([this] { detached(epRefreshQueue(QPointer(controller_), cubit_), kPageLog); });
    refresher_->setOnLoad([this] { detached(epLoadNextQueuePage(QPointer(controller_), cubit_), kPageLog); });
    stack_->addWidget(loading_);
    stack_->addWidget(error_);
    stack_->addWidget(empty_);
    stack_->addWidget(refresher_);
    column->addWidget(body, 1);

    // Set before the first render, because building the grid needs the column count. The window's
    // width decides, not the page's own.
    columns_ = columnsForWidth(window() ? window()->width() : width());
    // Listening starts before the load, so the isLoading state it emits first is not missed. The
    // render by hand then builds the filter bar, with first set so that no old action error is
    // announced.
    cubit_->listen(this, [this](const EProductState &previous, const EProductState &state) { render(previous, state, false); });
    render(cubit_->state(), cubit_->state(), true);
    detached(cubit_->loadProducts(1), kPageLog);
}

EProductPage::~EProductPage() {
    // A pending search goes with the page; so does the holder.
    if (searchTimer_) clock_->cancel(searchTimer_);
    if (controller_) controller_->dispose();
    // Loads and actions still waiting see the closed cubit when they resume and emit nothing.
    if (cubit_) cubit_->close();
}

QWidget *EProductPage::buildSearchBand() {
    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("eproduct_search_band"));
    // As tall as the field and the chip row need: a fixed height squeezed the field's text.
    band->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(band);
    column->setContentsMargins(16, 8, 16, 0);
    column->setSpacing(4);

    search_ = new QLineEdit(band);
    search_->setObjectName(QStringLiteral("eproduct_search"));
    search_->setPlaceholderText(i18n(QStringLiteral("eproduct.search_hint")));
    search_->addAction(materialGlyphIcon(eproduct_look::search, kGrey, 18), QLineEdit::LeadingPosition);
    scan_ = epBandButton(eproduct_look::scan, QStringLiteral("eproduct.scan_barcode_tooltip"), QStringLiteral("eproduct_scan"), band);
    clear_ = epBandButton(eproduct_look::close, QStringLiteral("eproduct.clear_tooltip"), QStringLiteral("eproduct_clear"), band);
    // textEdited fires for typing only, not for setText or clear, so filling the field from code
    // starts no timer. Each keystroke cancels the timer before it, and only the last text is
    // searched after the pause.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (searchTimer_) clock_->cancel(searchTimer_);
        QPointer<EProductPage> self(this);
        searchTimer_ = clock_->schedule(kSearchPauseMs, [self, text] {
            if (!self) return;
            // Zero means that no search is pending; the timer has just run, so its id must not be
            // cancelled later.
            self->searchTimer_ = 0;
            self->applySearch(epLooksLikeBarcode(text), text);
        });
    });
    // Enter searches at once. The pending timer is cancelled first, or the same text would be
    // searched a second time after the pause.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        if (searchTimer_) clock_->cancel(searchTimer_);
        searchTimer_ = 0;
        applySearch(epLooksLikeBarcode(search_->text()), search_->text());
    });
    connect(clear_, &QToolButton::clicked, this, [this] {
        if (searchTimer_) clock_->cancel(searchTimer_);
        searchTimer_ = 0;
        search_->clear();
        // Empty text sets both the search and the barcode to none, so the whole queue under the
        // other filters is loaded again.
        applySearch(false, QString());
    });
    connect(scan_, &QToolButton::clicked, this, [this] { detached(openBarcodeScanner(), kPageLog); });
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(search_, 1);
    row->addWidget(scan_);
    row->addWidget(clear_);
    column->addLayout(row);

    auto *scroller = new QScrollArea(band);
    scroller->setObjectName(QStringLiteral("eproduct_filter_bar"));
    scroller->setFixedHeight(48);
    scroller->setFrameShape(QFrame::NoFrame);
    // The bar fills the scroller when there is room and scrolls sideways when the chips need more
    // width.
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    filterBar_ = new QWidget(scroller);
    filterRow_ = new QHBoxLayout(filterBar_);
    filterRow_->setContentsMargins(0, 4, 0, 4);
    filterRow_->setSpacing(8);
    scroller->setWidget(filterBar_);
    column->addWidget(scroller);
    return band;
}

void EProductPage::rebuildFilterBar(const EProductState &state) {
    filterBuilt_ = true;
    // A click on one of these widgets can lead here, so they are hidden now and deleted later;
    // deleting a button inside its own signal would crash. takeAt hands over the layout item,
    // which is not a widget and is deleted directly.
    while (QLayoutItem *item = filterRow_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // These still point at widgets about to be deleted. storeLabel_ and statusChips_ are read
    // elsewhere, so they must be reset before the new ones are made.
    statusChips_.clear();
    storeClear_ = nullptr;
    storeLabel_ = nullptr;

    storeChip_ = new QPushButton(filterBar_);
    storeChip_->setObjectName(QStringLiteral("eproduct_store_chip"));
    storeChip_->setProperty("variant", "chip");
    storeChip_->setCursor(Qt::PointingHandCursor);
    auto *chipRow = new QHBoxLayout(storeChip_);
    chipRow->setContentsMargins(10, 0, 6, 0);
    chipRow->setSpacing(6);
    // An empty store id counts as no store, just like a missing one.
    const bool chosen = state.storeId && !state.storeId->isEmpty();
    if (chosen && state.storeLogo && !state.storeLogo->isEmpty()) chipRow->addWidget(storeAvatar(*state.storeLogo, 22, true, storeChip_));
    else chipRow->addWidget(glyphLabel(storefront, 18, chosen ? kBlue : kGrey, storeChip_));
    const QString text = chosen ? (state.storeName && !state.storeName->isEmpty() ? *state.storeName
                                                                                   : i18n(QStringLiteral("eproduct.store_filter.title")))
                                : i18n(QStringLiteral("eproduct.store_filter.all_stores"));
    // Long names are cut to 180 pixels. The tooltip keeps the full text, and storeChipText reads
    // it from there.
    storeLabel_ = new QLabel(storeChip_->fontMetrics().elidedText(text, Qt::ElideRight, 180), storeChip_);
    storeLabel_->setObjectName(QStringLiteral("eproduct_store_chip_label"));
    storeLabel_->setToolTip(text);
    storeLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    chipRow->addWidget(storeLabel_);
    if (chosen) {
        // Checkable only with a store chosen, since the checked look marks an active filter.
        storeChip_->setCheckable(true);
        storeChip_->setChecked(true);
        storeClear_ = new QToolButton(storeChip_);
        storeClear_->setObjectName(QStringLiteral("eproduct_store_chip_clear"));
        storeClear_->setAutoRaise(true);
        storeClear_->setIcon(materialGlyphIcon(eproduct_look::close, kGrey, 16));
        storeClear_->setIconSize(QSize(16, 16));
        connect(storeClear_, &QToolButton::clicked, this, [this] {
            detached(cubit_->setStore(std::nullopt), kPageLog);
            // The old list may have ended with loadNoData; this opens the footer again for the new
            // list.
            controller_->loadComplete();
        });
        chipRow->addWidget(storeClear_);
    }
    // A QPushButton sizes itself by its own text and icon, and this one has neither. The width
    // must come from the inner layout or the label would be cut off.
    storeChip_->setMinimumWidth(chipRow->sizeHint().width());
    storeChip_->setMinimumHeight(36);
    connect(storeChip_, &QPushButton::clicked, this, [this] {
        // A click toggles a checkable button, so the check is put back: opening the picker does
        // not change the filter.
        if (storeChip_->isCheckable()) storeChip_->setChecked(true);
        detached(openStorePicker(), kPageLog);
    });
    filterRow_->addWidget(storeChip_);

    auto *divider = new QFrame(filterBar_);
    divider->setFixedSize(1, 24);
    divider->setStyleSheet(QStringLiteral("background: #D0D0D0;"));
    filterRow_->addWidget(divider);

    for (const EProductStatusChip &entry : kEpStatusChips) {
        const std::optional<QString> status = epStatusOf(entry);
        auto *chip = new QPushButton(i18n(QLatin1String(entry.key)), filterBar_);
        chip->setObjectName(QStringLiteral("eproduct_status_chip"));
        chip->setProperty("variant", "chip");
        chip->setCheckable(true);
        // selectedStatus_ lives in the page, so the choice survives a rebuild caused by a store
        // change. With no status chosen, both sides are nullopt and the "all" chip is checked.
        chip->setChecked(status == selectedStatus_);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, status] {
            selectedStatus_ = status;
            // The chips act as one exclusive choice. Setting all of them again also restores a
            // chip that was already checked and that the click has just unchecked.
            for (int i = 0; i < statusChips_.size(); ++i) statusChips_[i]->setChecked(epStatusOf(kEpStatusChips[i]) == selectedStatus_);
            detached(cubit_->setFilter(status), kPageLog);
            controller_->loadComplete();
        });
        filterRow_->addWidget(chip);
        statusChips_.append(chip);
    }
    filterRow_->addStretch(1);
}

// Counts only 4, 2 or 1, which gridMargin maps to margins of 24, 20 and 16.
int EProductPage::columnsForWidth(int width) const {
    if (width >= breakpoints::desktop) return 4;
    if (width >= breakpoints::tablet) return 2;
    return 1;
}

int EProductPage::gridMargin() const { return columns_ >= 4 ? 24 : columns_ == 2 ? 20 : 16; }

void EProductPage::render(const EProductState &previous, const EProductState &state, bool first) {
    if (first || !filterBuilt_ || previous.storeId != state.storeId || previous.storeName != state.storeName)
        rebuildFilterBar(state);
    // Shown only on the step from acting to done. The error stays in the state, so without this
    // test later emissions would announce it again.
    if (!first && previous.isActing && !state.isActing && state.actionError) AppMessage::error(this, *state.actionError);

    // The loading, error and empty views appear only when there are no rows. With rows present the
    // list stays up while another load runs.
    if (state.items.isEmpty()) {
        if (state.isLoading) {
            stack_->setCurrentWidget(loading_);
        } else if (state.error) {
            errorText_->setText(*state.error);
            stack_->setCurrentWidget(error_);
        } else {
            stack_->setCurrentWidget(empty_);
        }
        // Cleared together with the list, so that the same rows coming back later still differ
        // from shownItems_ and are built.
        shownItems_.clear();
        list_->setRows(0, {});
        return;
    }
    stack_->setCurrentWidget(refresher_);
    refresher_->setHasMore(true);
    // A state that changes only flags such as isActing skips the rebuild; the loop below then
    // updates the menu buttons of the cards already built.
    if (shownItems_ != state.items || shownColumns_ != columns_) rebuildGrid(state);
    for (EProductCard *card : cards())
        if (card->menuButton()) card->menuButton()->setEnabled(!state.isActing);
}

void EProductPage::rebuildGrid(const EProductState &state) {
    // The new rows are stored first because the card builder reads shownItems_, while the old ones
    // are kept for the comparison. With 20 rows shown and 40 arriving, rows 20 to 39 count as
    // changed, plus those of the first 20 that differ.
    const QList<EProductItem> before = std::exchange(shownItems_, state.items);
    const bool sameColumns = std::exchange(shownColumns_, columns_) == columns_;
    // A further page joins the cards shown and a changed listing is redrawn where it stands;
    // what is out of view is built when it comes into view.
    if (sameColumns &&
        list_->updateRows(int(state.items.size()),
                          [&](int row) { return row >= before.size() || !(before.at(row) == state.items.at(row)); }))
        return;
    // Reached when the column count changed or updateRows returned false: the whole list is laid
    // out anew.
    const int margin = gridMargin();
    list_->setRowMargins(QMargins(margin, margin, margin, margin));
    list_->setColumns(columns_, kCardSpacing, kCardSpacing);
    const bool spanning = columns_ > 1;
    QPointer<EProductPage> self(this);
    // Masonry: each card joins the shortest column so far, at the height it takes once shown.
    list_->setRows(int(state.items.size()), [self, spanning](int row, QWidget *parent) -> QWidget * {
        // The builder runs when a row comes into view, which can be long after this call, so both
        // the page and the row must be checked again.
        if (!self || row >= self->shownItems_.size()) return nullptr;
        // The card and its action handler keep their own copy, so an action applies to the listing
        // shown on the card even if the rows have moved since.
        const EProductItem item = self->shownItems_.at(row);
        return new EProductCard(item, spanning, self->cubit_->state().isActing,
                                [self, item](EProductAction action) {
                                    if (self) detached(self->runAction(item, action), kPageLog);
                                },
                                parent);
    });
}

QCoro::Task<> EProductPage::runAction(EProductItem item, EProductAction action) {
    // Each wait below can outlast the page. self is tested after a dialog closes, and the shared
    // cubit stays valid while its own call runs.
    QPointer<EProductPage> self(this);
    auto cubit = cubit_;
    switch (action) {
    case EProductAction::approve: {
        // Approving puts the listing on sale at the marketplace at once: it asks first.
        QPointer<ModalSheet> question = askBeforeAction(
            this, {.title = i18n(QStringLiteral("eproduct.dialog.approve_title")),
                   .message = i18n(QStringLiteral("eproduct.dialog.approve_body"),
                                   {{QStringLiteral("name"), item.name},
                                    {QStringLiteral("store"), item.storeName.value_or(item.storeCode.value_or(item.storeId))}}),
                   .confirmText = i18n(QStringLiteral("eproduct.card.approve"))});
        if (!question) co_return;
        auto answering = question->result();
        const bool confirmed = (co_await std::move(answering)).toBool();
        // If the page is gone, even a confirmed answer is dropped and nothing is sent.
        if (!self || !confirmed) co_return;
        auto call = cubit->approve(item.id);
        co_await std::move(call);
        co_return;
    }
    // Goes straight to the server, without a question.
    case EProductAction::reactivate: {
        auto call = cubit->reactivate(item.id);
        co_await std::move(call);
        co_return;
    }
    case EProductAction::reject:
    case EProductAction::suspend: {
        const bool reject = action == EProductAction::reject;
        auto asking = askEProductReason(this, reject ? EProductReasonKind::reject : EProductReasonKind::suspend, item.name);
        const std::optional<QString> reason = co_await std::move(asking);
        // No reason means the dialog was cancelled or closed, so the listing is left alone.
        if (!self || !reason) co_return;
        auto call = reject ? cubit->reject(item.id, *reason) : cubit->suspend(item.id, *reason);
        co_await std::move(call);
        co_return;
    }
    case EProductAction::inactivate: {
        auto asking = confirmEProductInactivation(this, item.name);
        const bool confirmed = co_await std::move(asking);
        // Inactivation needs a yes but no reason, so the answer is a plain bool.
        if (!self || !confirmed) co_return;
        auto call = cubit->inactivate(item.id);
        co_await std::move(call);
        co_return;
    }
    }
}

void EProductPage::applySearch(bool barcode, const QString &text) {
    // The cubit may already be closed when a search arrives, and then nothing is started.
    if (!cubit_ || cubit_->isClosed()) return;
    detached(barcode ? cubit_->setBarcode(text) : cubit_->setSearch(text), kPageLog);
    // A new search starts a new list, so a footer that had reached its end is opened again.
    controller_->loadComplete();
}

QCoro::Task<> EProductPage::openBarcodeScanner() {
    QPointer<EProductPage> self(this);
    auto scanning = BarcodeScannerPage::scan(this);
    const std::optional<QString> scanned = co_await std::move(scanning);
    // The page may have closed while the scanner was open, and leaving the scanner without a code
    // gives nothing.
    if (!self || !scanned) co_return;
    const QString code = scanned->trimmed();
    if (code.isEmpty()) co_return;
    // Not typing: the delayed text search does not start.
    if (searchTimer_) clock_->cancel(searchTimer_);
    searchTimer_ = 0;
    search_->setText(code);
    // A scanned code is always looked up as a barcode, even when it has letters or a length that
    // epLooksLikeBarcode would refuse in typed text.
    applySearch(true, code);
}

QCoro::Task<> EProductPage::openStorePicker() {
    QPointer<EProductPage> self(this);
    auto cubit = cubit_;
    auto picking = StorePickerDialog::pick(this, clock_);
    const std::optional<StoreSelection> selection = co_await std::move(picking);
    if (!self || !selection) co_return;
    // A selection without a store is treated like the choice of all stores, so the dereference
    // below is valid.
    if (selection->allStores || !selection->store) {
        detached(cubit->setStore(std::nullopt), kPageLog);
    } else {
        const auto &store = *selection->store;
        // An empty logo is passed as none, so the chip falls back to the storefront glyph.
        const std::optional<QString> logo = store.logo && !store.logo->isEmpty() ? store.logo : std::nullopt;
        detached(cubit->setStore(store.id, store.name, logo), kPageLog);
    }
    controller_->loadComplete();
}

QString EProductPage::storeChipText() const { return storeLabel_ ? storeLabel_->toolTip() : QString(); }

QList<EProductCard *> EProductPage::cards() const {
    QList<EProductCard *> out;
    if (!list_) return out;
    // Rows out of view may have no widget; the cast then gives null and the row is skipped. The
    // result holds the built cards in row order, not one for each listing.
    for (int row = 0; row < list_->rowCount(); ++row)
        if (auto *card = qobject_cast<EProductCard *>(list_->rowWidget(row))) out.append(card);
    return out;
}

QString EProductPage::mode() const {
    // Empty when the constructor stopped early for want of a repository; otherwise it names the
    // view now on top.
    if (!stack_) return {};
    if (stack_->currentWidget() == loading_) return QStringLiteral("loading");
    if (stack_->currentWidget() == error_) return QStringLiteral("error");
    if (stack_->currentWidget() == empty_) return QStringLiteral("empty");
    return QStringLiteral("grid");
}

// Only the error and empty views have a text of their own; the other modes give an empty string.
QString EProductPage::bodyText() const {
    if (mode() == QLatin1String("error")) return errorText_->text();
    if (mode() == QLatin1String("empty")) return empty_->text();
    return {};
}

void EProductPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (!cubit_) return;
    const int columns = columnsForWidth(window() ? window()->width() : width());
    // Most resizes stay within one width range and cost nothing more. When the count changes,
    // rebuildGrid sees that shownColumns_ differs and lays out every row again; with no rows, the
    // new count waits for the next render.
    if (columns == columns_) return;
    columns_ = columns;
    if (!cubit_->state().items.isEmpty()) rebuildGrid(cubit_->state());
}

} // namespace product

#include "moc_eproduct_page.cpp"
