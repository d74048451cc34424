/*
 * Builds the store list screen and ties its controls to a StoreManagementCubit. Search, chips,
 * retry, pull to refresh and scrolling start cubit loads; each new state comes back through listen
 * to render, which picks one of four stacked views and rebuilds the cards. Card callbacks lead to
 * changeStatus or manage. Coroutines started here can outlive the page, so they hold the cubit by
 * shared pointer and the page by QPointer, which they test after waiting.
 */
#include "feature/store_management/presentation/store_management_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/retranslate.h"
#include "feature/store_management/domain/store_management_repository.h"
#include "feature/store_management/presentation/store_admin_hub_page.h"
#include "feature/store_management/presentation/store_card.h"
#include "feature/store_management/presentation/store_management_cubit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace store_management {

namespace store_management_page_detail {

constexpr const char *kLog = "[StoreManagementPage]";
// In milliseconds, counted from the last keystroke.
constexpr int kSearchDebounceMs = 350;
// Where the list frame puts its refresh chip from the top, and the gap left under it.
constexpr int kChipTop = 10, kChipGap = 8;
// In scroll bar units: with a maximum of 1000, the next page is asked for from 900 on.
constexpr int kLoadMoreDistance = 100;

// One filter chip; no status stands for the chip that filters nothing.
struct ChipLook {
    const char *labelKey;
    std::optional<QString> status;
    QColor colour;
};

QList<ChipLook> chipLooks(const QColor &primary) {
    return {{"store_management.chips.all", std::nullopt, primary},
            {"store_management.chips.active", QStringLiteral("active"), QColor(0x2e, 0x7d, 0x32)},
            {"store_management.chips.inactive", QStringLiteral("inactive"), QColor(0x75, 0x75, 0x75)},
            {"store_management.chips.suspended", QStringLiteral("suspended"), QColor(0xc6, 0x28, 0x28)}};
}

QString chipStyle(const QColor &colour, bool selected) {
    // The tint is the chip's own colour with alpha 36 when selected and 0 otherwise. HexArgb puts
    // alpha first, so the selected active chip gets #242e7d32 and the unselected one a fully
    // transparent #002e7d32.
    const QColor tint(colour.red(), colour.green(), colour.blue(), selected ? 36 : 0);
    return QStringLiteral("QPushButton { border: %1px solid %2; border-radius: 16px; padding: 5px 14px; background: %3;"
                          " color: %4; font-weight: %5; }")
        .arg(selected ? 2 : 1)
        .arg(selected ? colour.name() : QStringLiteral("#bdbdbd"), tint.name(QColor::HexArgb),
             selected ? colour.name() : QStringLiteral("#424242"), selected ? QStringLiteral("700") : QStringLiteral("400"));
}

// Adding the content to the holder's layout makes the holder its parent, so callers may pass a
// widget without one.
QWidget *centred(QWidget *content, QWidget *parent) {
    auto *holder = new QWidget(parent);
    auto *column = new QVBoxLayout(holder);
    column->addStretch();
    column->addWidget(content, 0, Qt::AlignHCenter);
    column->addStretch();
    return holder;
}

} // namespace store_management_page_detail

using namespace store_management_page_detail;

StoreManagementPage::StoreManagementPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StoreManagementPage"));
    // Without the locator's repository (the shell's route table builds pages bare) loads fail.
    cubit_ = std::make_shared<StoreManagementCubit>(sl.maybeGet<StoreManagementRepository>());
    // Guards the refresh callback, which is handed to another object and must not rely on a bare
    // this.
    QPointer<StoreManagementPage> self(this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *reload = new QToolButton;
    reload->setObjectName(QStringLiteral("refreshStores"));
    reload->setIcon(materialGlyphIcon(QChar(0xe5d5), QColor(0x42, 0x42, 0x42), 22));
    reload->setAutoRaise(true);
    reload->setToolTip(i18n(QStringLiteral("store_management.refresh")));
    connect(reload, &QToolButton::clicked, this, [this] { refresh(); });
    auto *bar = new CustomAppBar(i18n(QStringLiteral("seller.sections.store_management")), {reload}, nullptr, this);
    page->addWidget(bar);

    auto *top = new QVBoxLayout;
    top->setContentsMargins(16, 12, 16, 4);
    top->setSpacing(10);
    auto *searchRow = new QHBoxLayout;
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("storeSearch"));
    setTranslatedText(search_, QStringLiteral("store_management.search_hint"));
    search_->addAction(materialGlyphIcon(QChar(0xe8b6), QColor(0x75, 0x75, 0x75), 20), QLineEdit::LeadingPosition);
    search_->setMinimumHeight(40);
    // The theme's field padding would leave the text less than a line of this field's height; the
    // sides keep the theme's, a pixel less where the focused border is a pixel wider.
    search_->setStyleSheet(QStringLiteral("QLineEdit { padding: 0px 16px; } QLineEdit:focus { padding: 0px 15px; }"));
    searchRow->addWidget(search_, 1);
    clear_ = new QToolButton(this);
    clear_->setObjectName(QStringLiteral("clearStoreSearch"));
    clear_->setIcon(materialGlyphIcon(QChar(0xe14c), QColor(0x75, 0x75, 0x75), 20));
    clear_->setAutoRaise(true);
    clear_->setVisible(false);
    searchRow->addWidget(clear_);
    top->addLayout(searchRow);
    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    debounce_->setInterval(kSearchDebounceMs);
    // textEdited fires for typing only, so clearing the field from code starts no delayed search.
    // textChanged fires for both, which keeps the clear button in step with the text.
    connect(search_, &QLineEdit::textEdited, this, [this] { onSearchEdited(); });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) { clear_->setVisible(!text.isEmpty()); });
    // The text is read when the timer fires, so the search uses what the field holds then.
    connect(debounce_, &QTimer::timeout, this, [this] { detached(cubit_->search(search_->text()), kLog); });
    connect(clear_, &QToolButton::clicked, this, [this] {
        // A search still waiting in the timer would otherwise start a second load after this one.
        debounce_->stop();
        search_->clear();
        detached(cubit_->search(QString()), kLog);
    });

    auto *chipScroll = new QScrollArea(this);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFixedHeight(46);
    auto *chipRow = new QWidget;
    auto *chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 2, 0, 2);
    chips->setSpacing(8);
    for (const ChipLook &look : chipLooks(palette().color(QPalette::Highlight))) {
        auto *chip = new QPushButton(chipRow);
        setTranslatedText(chip, QString::fromLatin1(look.labelKey));
        chip->setObjectName(QStringLiteral("storeChip"));
        // The chip for all stores carries an empty string here; chip() and selectChip() map a
        // missing status to the same empty string when they compare.
        chip->setProperty("chipStatus", look.status ? *look.status : QString());
        chip->setProperty("chipColour", look.colour);
        chip->setCursor(Qt::PointingHandCursor);
        // Copied for the click handler, since look refers into a temporary list that ends with the
        // loop.
        const auto status = look.status;
        connect(chip, &QPushButton::clicked, this, [this, status] {
            selectChip(status);
            detached(cubit_->filterByStatus(status), kLog);
        });
        chips->addWidget(chip);
        chips_ << chip;
    }
    chips->addStretch();
    chipScroll->setWidget(chipRow);
    top->addWidget(chipScroll);
    page->addLayout(top);
    selectChip(std::nullopt);

    auto *areaHolder = new QWidget(this);
    // The order of the addWidget calls is fixed: render selects by index, 0 spinner, 1 error, 2
    // empty note, 3 list.
    area_ = new QStackedLayout(areaHolder);
    auto *spinner = new BusySpinner(32, palette().color(QPalette::Highlight));
    area_->addWidget(centred(spinner, areaHolder));

    auto *errorPanel = new QWidget;
    auto *errorColumn = new QVBoxLayout(errorPanel);
    auto *errorIcon = new QLabel(errorPanel);
    errorIcon->setPixmap(materialGlyphIcon(QChar(0xe000), QColor(0xc6, 0x28, 0x28), 48).pixmap(48, 48));
    errorColumn->addWidget(errorIcon, 0, Qt::AlignHCenter);
    errorText_ = new QLabel(errorPanel);
    errorText_->setObjectName(QStringLiteral("storeListError"));
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setMaximumWidth(420);
    errorColumn->addWidget(errorText_, 0, Qt::AlignHCenter);
    auto *retry = new QPushButton(errorPanel);
    setTranslatedText(retry, QStringLiteral("store_management.retry"));
    retry->setObjectName(QStringLiteral("retryStores"));
    connect(retry, &QPushButton::clicked, this, [this] { detached(cubit_->load(true), kLog); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    area_->addWidget(centred(errorPanel, areaHolder));

    auto *empty = new QLabel;
    setTranslatedText(empty, QStringLiteral("store_management.empty"));
    empty->setObjectName(QStringLiteral("noStores"));
    empty->setStyleSheet(QStringLiteral("color: #757575;"));
    area_->addWidget(centred(empty, areaHolder));

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("storeList"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(16, 8, 16, 16);
    listLayout_->setSpacing(10);
    // This stretch stays the last item for good. It pushes a few cards to the top, and render
    // inserts before it.
    listLayout_->addStretch();
    scroll_->setWidget(list_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
    // The end can come near without the value moving, for example when a taller window lowers the
    // maximum, so range changes are checked as well.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { onScroll(); });
    auto *controller = new EasyRefreshController(this);
    EasyRefresher::Options frame;
    frame.enableRefresh = true;
    // Further pages are requested by onScroll, not by this frame.
    frame.hasMore = false;
    auto *refresher = new EasyRefresher(controller, scroll_, frame, areaHolder);
    // The first card starts below the refresh chip over the list's top right corner, so the chip
    // never covers a card's status badge.
    listLayout_->setContentsMargins(16, kChipTop + refresher->refreshChip()->sizeHint().height() + kChipGap, 16, 16);
    // The inner lambda captures nothing and takes its data as parameters. Parameters live in the
    // coroutine frame, while captures would die with the lambda object, which is gone before the
    // load finishes.
    refresher->setOnRefresh([self, controller = QPointer<EasyRefreshController>(controller)] {
        if (!self) return;
        auto run = [](QPointer<StoreManagementPage> page, QPointer<EasyRefreshController> refresh) -> QCoro::Task<> {
            // A local owner keeps the cubit alive through the load even if the page is deleted
            // meanwhile.
            auto cubit = page->cubit_;
            co_await cubit->load(true);
            if (refresh) refresh->refreshCompleted(true);
        };
        detached(run(self, controller), kLog);
    });
    area_->addWidget(refresher);
    page->addWidget(areaHolder, 1);

    cubit_->listen(this, [this](const StoreManagementState &, const StoreManagementState &now) { render(now); });
    // The cards are drawn again in the new language; no card's own signal is running then.
    onLanguageChange(this, [this, bar, reload] {
        // These two texts were resolved once at construction, so they have to be set again by
        // hand.
        bar->setTitle(i18n(QStringLiteral("seller.sections.store_management")));
        reload->setToolTip(i18n(QStringLiteral("store_management.refresh")));
        render(cubit_->state());
    });
    // Before any load the state has no stores and gives the empty note; the loading state from the
    // load below then switches to the spinner.
    render(cubit_->state());
    detached(cubit_->load(true), kLog);
}

StoreManagementPage::~StoreManagementPage() {
    debounce_->stop();
    // A load or status change still in flight sees the closed cubit when it resumes and returns
    // without emitting another state.
    cubit_->close();
}

// Returns null for a status that has no chip.
QPushButton *StoreManagementPage::chip(const std::optional<QString> &status) const {
    const QString wanted = status.value_or(QString());
    for (auto *chip : chips_)
        if (chip->property("chipStatus").toString() == wanted) return chip;
    return nullptr;
}

QList<QWidget *> StoreManagementPage::cards() const { return cards_; }

// Changes the look and the remembered choice only; callers start the load themselves.
void StoreManagementPage::selectChip(std::optional<QString> status) {
    selectedChip_ = std::move(status);
    for (auto *chip : chips_) {
        const bool selected = chip->property("chipStatus").toString() == selectedChip_.value_or(QString());
        chip->setStyleSheet(chipStyle(chip->property("chipColour").value<QColor>(), selected));
    }
}

// Starting a running timer restarts it: keys at 0, 200 and 400 ms give one search at 750 ms.
void StoreManagementPage::onSearchEdited() { debounce_->start(); }

void StoreManagementPage::onScroll() {
    const auto *bar = scroll_->verticalScrollBar();
    const auto &s = cubit_->state();
    // The loading test keeps the scroll signals from requesting the same page twice. An error
    // state passes, so scrolling after a failed further page tries it again.
    if (s.stores.isEmpty() || !s.hasMore || s.status == StoreManagementStatus::loading) return;
    if (bar->value() >= bar->maximum() - kLoadMoreDistance) detached(cubit_->load(false), kLog);
}

void StoreManagementPage::refresh() {
    // Stops a pending search first, as it would load once more after the reset.
    debounce_->stop();
    search_->clear();
    selectChip(std::nullopt);
    auto cubit = cubit_;
    // The holder parameter owns the cubit for the whole run, so this coroutine never needs the
    // page.
    auto run = [](std::shared_ptr<StoreManagementCubit> holder) -> QCoro::Task<> {
        // Both cleared before the one reload.
        holder->clearFilters();
        co_await holder->load(true);
    };
    detached(run(cubit), kLog);
}

// Runs for every state, also when only actionLoading changes, and rebuilds all cards each time;
// pointers from cards() are therefore valid only until the next render.
void StoreManagementPage::render(const StoreManagementState &state) {
    const bool none = state.stores.isEmpty();
    if (state.status == StoreManagementStatus::loading && none) {
        area_->setCurrentIndex(0);
    } else if (state.status == StoreManagementStatus::error && none) {
        errorText_->setText(state.error.value_or(i18n(QStringLiteral("store_management.load_failed"))));
        area_->setCurrentIndex(1);
    } else if (none) {
        area_->setCurrentIndex(2);
    } else {
        area_->setCurrentIndex(3);
    }
    // Deletion is deferred because a card's own callback can lead here: a status change emits
    // actionLoading, which renders while that card may still be handling its click.
    for (auto *card : cards_) card->deleteLater();
    cards_.clear();
    // Takes everything before the trailing stretch, including the loading spinner, which cards_
    // does not hold. A card gets deleteLater a second time here, which Qt allows. takeAt hands
    // over the layout item, so it is deleted by hand.
    while (listLayout_->count() > 1) {
        auto *item = listLayout_->takeAt(0);
        if (auto *w = item->widget()) w->deleteLater();
        delete item;
    }
    QPointer<StoreManagementPage> self(this);
    int index = 0;
    for (const AdminStore &store : state.stores) {
        const QString id = store.id;
        auto *card = new StoreCard(
            store, state.actionLoading,
            [self, id, name = store.name](StoreStatus status) {
                // The status travels as an int, and changeStatus casts it back to StoreStatus.
                if (self) self->changeStatus(id, name, int(status));
            },
            [self, store] {
                // Passes the card's own copy of the store, since the list in the state may have
                // been replaced by the time of the click.
                if (self) self->manage(store);
            },
            list_);
        listLayout_->insertWidget(index++, card);
        cards_ << card;
    }
    if (state.hasMore && state.status == StoreManagementStatus::loading && !none) {
        auto *more = new BusySpinner(24, palette().color(QPalette::Highlight), list_);
        more->setObjectName(QStringLiteral("storesLoadingMore"));
        // After the loop index equals the number of cards, so with 20 cards the spinner goes in at
        // 20, between the last card and the stretch.
        listLayout_->insertWidget(index, more, 0, Qt::AlignHCenter);
    }
}

void StoreManagementPage::changeStatus(QString storeId, QString storeName, int status) {
    QPointer<StoreManagementPage> self(this);
    auto run = [](QPointer<StoreManagementPage> page, std::shared_ptr<StoreManagementCubit> cubit, QString id, QString name,
                  StoreStatus next) -> QCoro::Task<> {
        // Activating a store skips the question and goes straight to the update.
        if (next == StoreStatus::suspended || next == StoreStatus::inactive) {
            // Either status stops the shop's sales: one mis-click must not do it.
            const QString key = next == StoreStatus::suspended ? QStringLiteral("store_management.suspend")
                                                                : QStringLiteral("store_management.deactivate");
            // The key is a stem for three texts; suspending uses store_management.suspend_title,
            // suspend_body and suspend_confirm.
            QPointer<ModalSheet> question = askBeforeAction(
                page, {.title = i18n(key + QStringLiteral("_title")),
                       .message = i18n(key + QStringLiteral("_body"), {{QStringLiteral("store"), name}}),
                       .confirmText = i18n(key + QStringLiteral("_confirm")),
                       .destructive = true});
            // Without a sheet nobody can answer, so the status stays unchanged.
            if (!question) co_return;
            auto answering = question->result();
            const bool confirmed = (co_await std::move(answering)).toBool();
            // A page that vanished during the question cancels the change, even if the answer was
            // yes.
            if (!confirmed || !page) co_return;
        }
        // From here the update runs to its end without the page; only the error message below
        // needs it.
        const bool ok = co_await cubit->updateStatus(id, next);
        if (ok || !page) co_return;
        AppMessage::error(page, cubit->state().error.value_or(i18n(QStringLiteral("store_management.status_failed"))));
    };
    // Everything the coroutine uses is passed in as values, so nothing refers back to this call
    // once it returns.
    detached(run(self, cubit_, std::move(storeId), std::move(storeName), StoreStatus(status)), kLog);
}

void StoreManagementPage::manage(const AdminStore &store) {
    auto *navigator = Navigator::of(this);
    // Outside a navigator the request is dropped silently.
    if (!navigator) return;
    // The store's id is part of the route beside the page name. The builder holds its own copy of
    // the store, as the card that supplied it can be deleted by the next render.
    navigator->push(PageRoute{{QStringLiteral("StoreAdminHubPage"), store.id},
                              [store](QWidget *parent) { return new StoreAdminHubPage(store, parent); }});
}

} // namespace store_management

#include "moc_store_management_page.cpp"
