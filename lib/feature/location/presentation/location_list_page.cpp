/*
 * Shows locations as a searchable list of cards, hands the clicked one to the caller's callback
 * and offers adding, editing and deleting. What the user does becomes an event on the page's own
 * bloc, and render turns the states that come back into one of three views, list rows and results
 * for the refresh controller. shown_ holds the rows from which cards are built, and moreWanted_
 * remembers an ask for more that came before the first page. The forms and dialogs it opens can
 * outlive the page, so their callbacks hold it through a QPointer and check that first.
 */
#include "feature/location/presentation/location_list_page.h"

#include "core/widgets/menu_placement.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_guard.h"
#include "shared/lazy_card_list.h"
#include "feature/location/presentation/location_list_bloc.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace location {

namespace location_list_detail {

// These are private use code points: they give a picture only when drawn through
// materialGlyphIcon, not as text in an ordinary font.
constexpr QChar kSearchGlyph{0xE8B6};
constexpr QChar kCloseGlyph{0xE5CD};
constexpr QChar kAddLocationGlyph{0xE567};
constexpr QChar kAddGlyph{0xE145};
constexpr QChar kMoreGlyph{0xE5D4};
constexpr QChar kPinGlyph{0xE55F};
// A card of three lines, before it is measured.
constexpr int kCardEstimate = 84;

// A card that picks its location when clicked anywhere but its menu.
class LocationCard final : public QFrame {
public:
    std::function<void()> onClick;

protected:
    // The release has to fall inside the card, so a press dragged off it picks nothing. Labels
    // pass their mouse events up to the card, while the menu button keeps its own, which is why
    // opening the menu does not pick the location.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
    }
};

// Returns the guard around the control, and it is the guard that callers must lay out or position.
// Placing the control itself would take it out of the permission check.
QWidget *guardedByManage(QWidget *control) {
    return new PermissionGuard(control, QStringLiteral("warehouse"), QStringLiteral("manage"), PermissionGuardMode::hide);
}

} // namespace location_list_detail

LocationListPage::LocationListPage(OnSelected onLocationSelected, QWidget *parent, Options options)
    : QWidget(parent), onLocationSelected_(std::move(onLocationSelected)), options_(std::move(options)) {
    using namespace location_list_detail;
    setObjectName(QStringLiteral("locationListPage"));
    // The fallback is written back into options_, so the form opened later by openForm works on
    // the same repository as this list.
    if (!options_.repository) options_.repository = sl.get<LocationRepository>();
    bloc_ = std::make_shared<LocationListBloc>(options_.repository);
    controller_ = new EasyRefreshController(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new CustomAppBar(i18n(QStringLiteral("location.list.title"))));

    auto *searchBox = new QFrame(this);
    searchBox->setObjectName(QStringLiteral("locationListSearchBox"));
    searchBox->setStyleSheet(QStringLiteral("#locationListSearchBox { background: white; border: 1px solid #DDE1E6; border-radius: 10px; }"));
    searchBox->setFixedHeight(44);
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(12, 0, 6, 0);
    auto *icon = new QLabel(searchBox);
    icon->setPixmap(materialGlyphIcon(kSearchGlyph, QColor(0x6B, 0x72, 0x80), 20).pixmap(20, 20));
    search_ = new QLineEdit(searchBox);
    search_->setObjectName(QStringLiteral("locationListSearch"));
    search_->setPlaceholderText(i18n(QStringLiteral("location.list.search_hint")));
    search_->setFrame(false);
    clear_ = new QToolButton(searchBox);
    clear_->setObjectName(QStringLiteral("locationListSearchClear"));
    clear_->setIcon(materialGlyphIcon(kCloseGlyph, QColor(0x6B, 0x72, 0x80), 18));
    clear_->setAutoRaise(true);
    // The field starts empty and textChanged has not fired yet, so the first hiding is done by
    // hand.
    clear_->hide();
    searchRow->addWidget(icon);
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(clear_);
    auto *searchHolder = new QWidget(this);
    auto *searchMargins = new QHBoxLayout(searchHolder);
    searchMargins->setContentsMargins(16, 12, 16, 8);
    searchMargins->addWidget(searchBox);
    outer->addWidget(searchHolder);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) { clear_->setVisible(!text.isEmpty()); });
    // Typing alone sends nothing; a search starts on Return or on the clear button.
    connect(search_, &QLineEdit::returnPressed, this, [this] { refresh(); });
    connect(clear_, &QToolButton::clicked, this, [this] {
        // Clearing the field fires textChanged, which hides the button but does not search, hence
        // the refresh that follows.
        search_->clear();
        refresh();
    });

    auto *bodyHost = new QWidget(this);
    body_ = new QStackedLayout(bodyHost);
    loading_ = new LoadingWidget(i18n(QStringLiteral("location.list.loading")));
    empty_ = new QWidget;
    empty_->setObjectName(QStringLiteral("locationListEmpty"));
    auto *emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->addStretch(1);
    auto *emptyIcon = new QLabel(empty_);
    emptyIcon->setPixmap(materialGlyphIcon(kAddLocationGlyph, QColor(0xA0, 0xA7, 0xB1), 72).pixmap(72, 72));
    emptyIcon->setAlignment(Qt::AlignCenter);
    auto *emptyTitle = new QLabel(i18n(QStringLiteral("location.list.empty_title")), empty_);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyTitle->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    auto *emptyAdd = new QPushButton(i18n(QStringLiteral("location.list.add_button")), empty_);
    emptyAdd->setObjectName(QStringLiteral("locationListEmptyAdd"));
    connect(emptyAdd, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    emptyLayout->addWidget(emptyIcon);
    emptyLayout->addWidget(emptyTitle);
    emptyLayout->addWidget(guardedByManage(emptyAdd), 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);

    // Cards are built as they come into view, so a long list costs what the window shows.
    scroll_ = new LazyCardList(kCardEstimate, 8, nullptr, LazyCardList::RowHeights::measured);
    scroll_->setObjectName(QStringLiteral("locationListScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The add button covers the lowest 72 pixels, 56 of its own and 16 of margin, so 88 leaves the
    // last card 16 clear of it.
    scroll_->setRowMargins(QMargins(16, 4, 16, 88));  // room at the bottom for the add button
    refresher_ = new EasyRefresher(controller_, scroll_, EasyRefresher::Options{});
    refresher_->setObjectName(QStringLiteral("locationListRefresher"));
    // The refresher takes plain callbacks that are not tied to the page as a connection would be,
    // so they check for themselves that it still exists.
    QPointer<LocationListPage> self(this);
    refresher_->setOnRefresh([self] {
        if (self) self->refresh();
    });
    refresher_->setOnLoad([self] {
        if (self) self->loadMore();
    });
    body_->addWidget(loading_);
    body_->addWidget(empty_);
    body_->addWidget(refresher_);
    outer->addWidget(bodyHost, 1);

    auto *add = new QToolButton(this);
    add->setObjectName(QStringLiteral("locationListAdd"));
    add->setIcon(materialGlyphIcon(kAddGlyph, Qt::white, 26));
    add->setIconSize(QSize(26, 26));
    add->setFixedSize(56, 56);
    // A radius of 28 is half of the fixed 56, which makes the button a circle.
    add->setStyleSheet(QStringLiteral("QToolButton { background: #1E6FD9; border-radius: 28px; }"));
    connect(add, &QToolButton::clicked, this, [this] { openForm(std::nullopt); });
    auto *addGuard = guardedByManage(add);
    // The guard floats over the page outside any layout, so its size is set here and its position
    // comes from resizeEvent.
    addGuard->setParent(this);
    // resizeEvent finds the guard by this name; change both together, or the button stays in the
    // top left corner.
    addGuard->setObjectName(QStringLiteral("locationListAddGuard"));
    addGuard->resize(56, 56);
    addGuard->raise();

    bloc_->listen(this, [this](const auto &, const auto &now) { render(now); });
    // The initial status counts as neither loading nor empty, so the refresher is in front until
    // the fetch below reports loading.
    render(bloc_->state());
    bloc_->add(FetchLocations{});
}

// A fetch or delete still waiting for its answer then stops at its isClosed check instead of
// emitting for a page that is gone.
LocationListPage::~LocationListPage() { bloc_->close(); }

// Starts a new list at page 1 with the text now in the field. Blanks around it are dropped: " shop
// " searches for "shop", and blanks alone count as no search.
void LocationListPage::refresh() {
    const QString text = search_->text().trimmed();
    bloc_->add(FetchLocations{.page = 1, .limit = 20, .search = text.isEmpty() ? std::nullopt : std::optional<QString>(text)});
}

void LocationListPage::loadMore() {
    const auto &state = bloc_->state();
    // Until the first page lands, its page number is not known yet: the ask waits for it.
    if (state.status == LocationListStatus::initial || state.status == LocationListStatus::loading) {
        // render takes this up once a load succeeds.
        moreWanted_ = true;
        return;
    }
    moreWanted_ = false;
    // The search comes from the state, not from the field, so text typed but not yet sent cannot
    // mix two searches in one list. The page number moves on only with success: if page 3 fails
    // after page 2, the next ask is for page 3 again.
    bloc_->add(FetchLocations{.page = state.currentPage + 1, .limit = 20, .search = state.activeSearch});
}

// Builds the card for one row, without a parent; the row builder in render supplies that. Handlers
// capture the location by value, because the reference points into shown_, which render replaces
// while cards may still exist.
QWidget *LocationListPage::card(const LocationModel &location) {
    using namespace location_list_detail;
    auto *card = new LocationCard;
    card->setObjectName(QStringLiteral("locationCard"));
    card->setCursor(Qt::PointingHandCursor);
    card->setStyleSheet(QStringLiteral("#locationCard { background: white; border: 1px solid #E6E8EC; border-radius: 12px; }"));
    QPointer<LocationListPage> self(this);
    card->onClick = [self, location] {
        if (self && self->onLocationSelected_) self->onLocationSelected_(location);
    };
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 6, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *top = new QHBoxLayout;
    auto *name = new QLabel(card);
    name->setObjectName(QStringLiteral("locationCardName"));
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    // The width is a fixed 520 pixels and does not follow the window; a longer name ends in an
    // ellipsis.
    name->setText(name->fontMetrics().elidedText(location.name, Qt::ElideRight, 520));
    top->addWidget(name, 1);
    if (location.status == Status::active) {
        auto *chip = new QLabel(i18n(QStringLiteral("common.status.active")), card);
        chip->setObjectName(QStringLiteral("locationCardActive"));
        chip->setStyleSheet(QStringLiteral("background: #E5F6EA; color: #1E8E3E; border-radius: 8px; padding: 1px 8px; font-size: 11px;"));
        top->addWidget(chip);
    }
    texts->addLayout(top);
    auto *address = new QLabel(card);
    address->setObjectName(QStringLiteral("locationCardAddress"));
    address->setStyleSheet(QStringLiteral("color: #5B6270;"));
    address->setText(address->fontMetrics().elidedText(location.addressLine1 + QStringLiteral(", ") + location.city,
                                                       Qt::ElideRight, 560));
    texts->addWidget(address);
    // Half a position is not shown: both values must be set, otherwise the card has one line less,
    // which the measured row heights allow for.
    if (location.latitude && location.longitude) {
        auto *coordinates = new QLabel(card);
        coordinates->setObjectName(QStringLiteral("locationCardCoordinates"));
        coordinates->setStyleSheet(QStringLiteral("color: #8A8F98; font-size: 12px;"));
        // Four decimals are padded as well as rounded: 52.52 reads 52.5200.
        coordinates->setText(QString::number(*location.latitude, 'f', 4) + QStringLiteral(", ") +
                             QString::number(*location.longitude, 'f', 4));
        texts->addWidget(coordinates);
    }
    row->addLayout(texts, 1);
    auto *more = new QToolButton(card);
    more->setObjectName(QStringLiteral("locationCardMenu"));
    more->setIcon(materialGlyphIcon(kMoreGlyph, QColor(0x5B, 0x62, 0x70), 20));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    // The menu belongs to the button and goes with the card, which also ends the connections of
    // its two actions.
    auto *menu = new QMenu(more);
    QAction *edit = menu->addAction(i18n(QStringLiteral("common.edit")));
    edit->setData(QStringLiteral("edit"));
    QAction *remove = menu->addAction(i18n(QStringLiteral("common.delete")));
    remove->setData(QStringLiteral("delete"));
    more->setMenu(menu);
    keepMenuInWindow(menu, more);
    connect(edit, &QAction::triggered, this, [this, location] { openForm(location); });
    connect(remove, &QAction::triggered, this, [this, location] { confirmDelete(location); });
    row->addWidget(guardedByManage(more), 0, Qt::AlignTop);
    return card;
}

// Brings the page in line with a state: first the view, then the rows, then the refresh
// controller, and last the error message or a remembered ask for more. It also runs for states
// that change only a flag.
void LocationListPage::render(const LocationListState &state) {
    const bool loadingEmpty = state.status == LocationListStatus::loading && state.locations.isEmpty();
    const bool emptySuccess = state.status == LocationListStatus::success && state.locations.isEmpty();
    // A fetch of page 1 empties the list, so a refresh passes through the loading view too. A
    // failure without rows keeps the refresher in front, not the empty view, which would claim
    // that there are no locations.
    body_->setCurrentWidget(loadingEmpty ? loading_ : emptySuccess ? empty_ : static_cast<QWidget *>(refresher_));
    refresher_->setHasMore(!state.hasReachedMax);
    // With 20 rows shown and 35 in the state, the first 20 being equal, 15 are appended. A delete
    // or a new search fails that test and sets all rows again.
    if (shown_ != state.locations) {
        // A further page only adds its cards; anything else shows the list anew.
        const bool appended = !shown_.isEmpty() && state.locations.size() > shown_.size() &&
                              std::equal(shown_.cbegin(), shown_.cend(), state.locations.cbegin());
        const int before = int(shown_.size());
        // The old count is taken before this line, and the list is told after it, because the
        // builder reads its rows from shown_.
        shown_ = state.locations;
        if (appended) {
            scroll_->appendRows(int(shown_.size()) - before);
        } else {
            QPointer<LocationListPage> self(this);
            // The builder runs later, as rows come into view, and serves appended rows as well,
            // since appendRows passes just a number. It therefore looks into shown_ at that moment
            // and returns null for a row beyond its end.
            scroll_->setRows(int(shown_.size()), [self](int row, QWidget *parent) -> QWidget * {
                if (!self || row >= self->shown_.size()) return nullptr;
                QWidget *built = self->card(self->shown_.at(row));
                built->setParent(parent);
                return built;
            });
        }
    }
    if (state.status != LocationListStatus::loading && state.status != LocationListStatus::initial) {
        // A failure completes the refresh too, so the indicator does not go on waiting.
        controller_->refreshCompleted();
        if (state.hasReachedMax) controller_->loadNoData();
        else controller_->loadComplete();
    }
    if (state.status == LocationListStatus::failure)
        AppMessage::error(this, state.errorMessage.value_or(i18n(QStringLiteral("location.list.load_failed"))));
    if (state.status == LocationListStatus::success && moreWanted_) {
        // Reset before the queued call, so one remembered ask leads to one check.
        moreWanted_ = false;
        if (!state.hasReachedMax) {
            QPointer<LocationListPage> self(this);
            // After this state has reached every listener and its rows are laid out. The ask was
            // made for an empty list: it stands only if the first page leaves the list short.
            QMetaObject::invokeMethod(this, [self] {
                if (!self) return;
                // Pending layout requests are delivered now, or the scroll bar would still have
                // its old range. A maximum of 0 means that all rows fit and scrolling could not
                // ask for the next page. Delivering events runs other code, so self is checked
                // again afterwards.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                if (self && self->scroll_->verticalScrollBar()->maximum() == 0) self->loadMore();
            }, Qt::QueuedConnection);
        }
    }
}

void LocationListPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (auto *guard = findChild<QWidget *>(QStringLiteral("locationListAddGuard"))) {
        // On a page 400 wide and 800 high the button lands at 328, 728, which leaves 16 pixels to
        // the right and below.
        guard->move(width() - 16 - 56, height() - 16 - 56);
        guard->raise();
    }
}

// Opens the form to edit the given location, or to add one when there is none. Without a navigator
// around the page nothing happens.
void LocationListPage::openForm(std::optional<LocationModel> location) {
    auto *navigator = Navigator::of(this);
    if (!navigator) return;
    QPointer<LocationListPage> self(this);
    const bool adding = !location.has_value();
    const Options options = options_;
    // The route's builder gets copies of the location and options, so it can make the form without
    // reading anything from this page.
    navigator->push(PageRoute{{QStringLiteral("/location-form"), {}}, [self, location, options, adding](QWidget *parent) -> QWidget * {
        auto *form = new LocationFormPage(location, parent, options);
        // With the form as context the connection ends with the form; the page is covered by the
        // check of self.
        QObject::connect(form, &LocationFormPage::saved, form, [self, adding](const LocationModel &stored) {
            if (!self) return;
            // A new location is picked at once; an edited one is shown again in the list.
            if (adding) {
                if (self->onLocationSelected_) self->onLocationSelected_(stored);
            } else {
                // This loads page 1 again with the text in the field, so an edited location may
                // move or no longer match the search.
                self->refresh();
            }
        });
        return form;
    }});
}

// Asks first and sends DeleteLocation only after a yes; the card goes when the bloc's next state
// lacks the location.
void LocationListPage::confirmDelete(const LocationModel &location) {
    ConfirmDialogOptions parts;
    parts.objectName = QStringLiteral("locationDeleteDialog");
    parts.title = [](QWidget *parent) { return new QLabel(i18n(QStringLiteral("location.list.delete_title")), parent); };
    // The text is made up front and captured by value, so the message builder does not depend on
    // the location reference.
    const QString message = i18n(QStringLiteral("location.list.delete_message"), {{QStringLiteral("name"), location.name}});
    parts.message = [message](QWidget *parent) {
        auto *label = new QLabel(message, parent);
        label->setWordWrap(true);
        return label;
    };
    parts.cancelText = i18n(QStringLiteral("common.cancel"));
    parts.confirmText = i18n(QStringLiteral("common.delete"));
    parts.cancelName = QStringLiteral("locationDeleteNo");
    parts.confirmName = QStringLiteral("locationDeleteYes");
    parts.confirmColor = QColor(0xD9, 0x30, 0x25);
    parts.onConfirmColor = Qt::white;
    ModalSheet *dialog = showConfirmDialog(this, parts);
    if (!dialog) return;
    QPointer<LocationListPage> self(this);
    QPointer<ModalSheet> sheet(dialog);
    // The coroutine gets its values as parameters because these are copied into its frame.
    // Captures would live in the lambda object, a temporary that is gone while the coroutine still
    // waits for the answer.
    detached([](QPointer<LocationListPage> self, QPointer<ModalSheet> sheet, QString id) -> QCoro::Task<> {
        if (!sheet) co_return;
        const QVariant answer = co_await sheet->result();
        // The page may have closed while the dialog was open, hence the check after the wait. An
        // answer without a value converts to false and deletes nothing.
        if (self && answer.toBool()) self->bloc_->add(DeleteLocation{id});
    }(self, sheet, location.id), "[LocationListPage]");
}

} // namespace location

#include "moc_location_list_page.cpp"
