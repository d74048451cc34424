/*
 * Shows the store's categories as a paged list of cards and keeps it in step with the bloc. User
 * actions change query_ and call fetch(); the bloc's states come back through onState(), which
 * redraws with renderBody() and then tells the paged frame how a pull or a further page ended.
 * refreshing_ and loadingMore_ mark which of the two awaits an answer, so they are set before the
 * request and cleared on success or failure. The page around the view owns the set-up: it makes
 * the bloc, builds the view on it and only then asks for the first page.
 */
#include "feature/category/presentation/category_list_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_search_text_field.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/list_state_views.h"
#include "feature/category/data/category_repository_impl.h"
#include "feature/category/presentation/category_bloc.h"
#include "feature/category/presentation/category_form_page.h"
#include "feature/category/presentation/widgets/category_card.h"
#include "feature/category/presentation/widgets/category_filter_sheet.h"
#include "feature/category/presentation/widgets/category_picker_parts.h"

#include <QDebug>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace category {

namespace {

constexpr const char *kCategoryListLog = "[CategoryListPage]";

// hasMore starts false so that no further page is offered before the first state; renderBody()
// sets it from then on.
CardListFrame::Options frameOptions(std::shared_ptr<RefreshClock> clock) {
    return {.name = QStringLiteral("category"),
            .keys = {.title = "category.list.title", .filterTip = "category.filter.title", .searchHint = "category.list.search_hint",
                     .addTip = "category.form.new_title", .empty = "category.list.empty"},
            .paging = {.enableRefresh = true, .hasMore = false, .headerExtent = 68, .triggerDistance = 64, .loadMoreOffset = 180},
            .clock = std::move(clock),
            .listGap = 12};
}

} // namespace

// --- CategoryListView ---

CategoryListView::CategoryListView(std::shared_ptr<CategoryBloc> bloc, QWidget *parent, std::shared_ptr<RefreshClock> clock)
    : CardListFrame(frameOptions(std::move(clock)), parent), bloc_(std::move(bloc)) {
    setObjectName(QStringLiteral("CategoryListView"));
    QPointer<CategoryListView> self(this);
    connect(filterButton(), &QToolButton::clicked, this, [self] {
        if (self) detached(self->openFilterSheet(), kCategoryListLog);
    });
    // A failed further page has its own retry, which repeats that page instead of moving on to the
    // next.
    refresher()->setOnLoadRetry([self] {
        if (self) self->onRetry();
    });
    // Looked up before the first renderBody(), which writes to its label without a check.
    emptyView_ = emptyPanel()->findChild<EmptyView *>();
    bloc_->listen(this, [this](const CategoryState &, const CategoryState &now) { onState(now); });
    renderBody(bloc_->state(), true);
}

CategoryListView::~CategoryListView() = default;

QList<CategoryCard *> CategoryListView::cards() const { return cardsAs<CategoryCard>(); }

// Sends query_ as it stands, page included, so a caller sets the page first.
void CategoryListView::fetch() { bloc_->add(FetchCategories{query_, false}); }

void CategoryListView::searchChanged(const QString &text) {
    // As typed: spaces are part of the name searched for.
    if (text.isEmpty()) query_.name.reset();
    else query_.name = text;
    // The old page number counted through another result; a new search starts at the first page.
    query_.page = 1;
    controller()->loadComplete();
    fetch();
}

void CategoryListView::reloadAfterSave() {
    // Back to the whole list, newest first, so the category just saved is on screen whatever
    // search or filter hid it; the search box and further pages follow the same query.
    showDefaultQuery();
}

void CategoryListView::showDefaultQuery() {
    // Reset before the box is cleared: should clearing it call searchChanged(), that works on the
    // fresh query and not on the old filter.
    query_ = CategoryListQuery{};
    searchField()->setText(QString());
    controller()->loadComplete();
    fetch();
}

// The page is left out, since paging moves through the list without hiding anything from it.
bool CategoryListView::isNarrowed() const {
    return (query_.name && !query_.name->isEmpty()) || query_.status || query_.isLeaf;
}

// A pull during an unanswered one is dropped. Search and filter stay in force; only the page goes
// back to 1.
void CategoryListView::onRefresh() {
    if (refreshing_) return;
    refreshing_ = true;
    query_.page = 1;
    controller()->loadComplete();
    fetch();
}

void CategoryListView::onLoading() {
    const CategoryState &state = bloc_->state();
    // At the end of the list the frame is told so without a request, and query_.page stays where
    // it is.
    if (state.hasReachedMax) {
        controller()->loadNoData();
        return;
    }
    // Without this the page could step twice for one answer: from page 1 the first call asks for
    // page 2, and a second call before the answer would go on to page 3.
    if (loadingMore_ || state.isFetchingMore) return;
    loadingMore_ = true;
    query_.page += 1;
    fetch();
}

void CategoryListView::onRetry() {
    // The page that failed, again.
    if (loadingMore_ || bloc_->state().isFetchingMore) return;
    // query_.page was raised by onLoading() and a failure does not lower it, so a failed page 3 is
    // asked for again as page 3.
    loadingMore_ = true;
    fetch();
}

// Only success and failure settle the frame; on other states both flags stay set and the wait goes
// on.
void CategoryListView::onState(const CategoryState &state) {
    renderBody(state, false);
    EasyRefreshController *frame = controller();
    if (state.status == CategoryStatus::success) {
        if (refreshing_) {
            frame->refreshCompleted(true);
            refreshing_ = false;
            // onRefresh() cleared the end mark with loadComplete(), so a list that fits in its
            // first page has to be marked as ended again.
            if (state.hasReachedMax) frame->loadNoData();
        }
        if (loadingMore_) {
            if (state.hasReachedMax) frame->loadNoData();
            else frame->loadComplete();
            loadingMore_ = false;
        }
    } else if (state.status == CategoryStatus::failure) {
        if (refreshing_) {
            frame->refreshFailed();
            refreshing_ = false;
        }
        if (loadingMore_) {
            frame->loadFailed();
            loadingMore_ = false;
        }
    }
}

// `force` rebuilds the error panel and the cards even when nothing differs; the constructor and
// relayout() need that. Otherwise what is on screen is kept where possible.
void CategoryListView::renderBody(const CategoryState &state, bool force) {
    const bool none = state.categories.isEmpty();
    const QString mode = modeFor(state.status == CategoryStatus::loading, state.status == CategoryStatus::failure, none);
    // No further page while nothing is shown or a first page is on its way: it would page a
    // query whose first page has not arrived.
    refresher()->setHasMore(!state.hasReachedMax && !none && state.status != CategoryStatus::loading);

    // Repeated error states keep the panel and its retry button; a new one is made on entering the
    // mode, when forced, or when there is none yet.
    if (mode == QLatin1String("error") && (force || bodyMode() != mode || !errorPanel())) {
        auto *panel = new QWidget;
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        const QString message = state.errorMessage && !state.errorMessage->isEmpty()
                                    ? *state.errorMessage
                                    : i18n(QStringLiteral("category.list.load_failed"));
        column->addWidget(new ErrorView(message, {}, panel));
        QPointer<CategoryListView> self(this);
        // Repeats the current query without raising loadingMore_, unlike onRetry(), which serves a
        // further page.
        retry_ = CustomButtons::primaryElevatedButton(i18n(QStringLiteral("common.retry")), [self] {
            if (self) self->fetch();
        });
        retry_->setObjectName(QStringLiteral("categoryRetry"));
        column->addWidget(retry_, 0, Qt::AlignHCenter);
        setErrorPanel(panel);
    }
    // With a search or filter in force, an empty answer says nothing about the store.
    emptyView_->messageLabel()->setText(
        i18n(isNarrowed() ? QStringLiteral("category.list.no_match") : QStringLiteral("category.list.empty")));
    showBody(mode);

    const QList<CategoryModel> wanted = none ? QList<CategoryModel>{} : state.categories;
    // An unchanged list keeps its cards, and so does one that appendShown() takes; any other list
    // has its cards built anew.
    if (!force && (wanted == shown_ || appendShown(shown_, wanted))) return;
    buildCards(wanted);
}

void CategoryListView::buildCards(const QList<CategoryModel> &categories) {
    // Replaced before setCards(), because the builder below reads its category from shown_ by
    // index.
    shown_ = categories;
    QPointer<CategoryListView> self(this);
    setCards(int(categories.size()), [self](int index, QWidget *parent) -> QWidget * {
        if (!self) return nullptr;
        const CategoryModel category = self->shown_.at(index);
        // Only a user who may manage categories gets the form; for anyone else the card is inert.
        return new CategoryCard(category, [self, category] {
            if (self && self->mayManage()) self->openForm(category);
        }, parent);
    });
}

// The state is the same here, so without force the cards would be left as they were.
void CategoryListView::relayout() { renderBody(bloc_->state(), true); }

double CategoryListView::cellAspect(int columns) const { return columns >= 3 ? 2.4 : 2.8; }

// The first row starts below the frame's refresh chip, which floats at the top right.
int CategoryListView::cardsTop() const { return std::max(sidePadding() / 2, picker_parts::belowRefreshChip(refresher())); }

QCoro::Task<> CategoryListView::openFilterSheet() {
    QPointer<CategoryListView> self(this);
    auto asking = CategoryFilterSheet::open(this, query_);
    const std::optional<CategoryListQuery> chosen = co_await std::move(asking);
    // The view may have gone while the sheet was open, and a sheet left without a choice changes
    // nothing.
    if (!self || !chosen) co_return;
    if (*chosen == CategoryListQuery{}) {
        // "Reset": everything back to the start, the search box too.
        self->showDefaultQuery();
        co_return;
    }
    self->query_ = *chosen;
    // The sheet was opened with query_ and its current page, so the page is put back to the start
    // for the new choice.
    self->query_.page = 1;
    self->controller()->loadComplete();
    self->fetch();
}

// Uses the navigator around this widget, else the application's; with neither, nothing opens.
void CategoryListView::openForm(std::optional<CategoryModel> category) {
    Navigator *navigator = Navigator::of(this);
    if (!navigator) navigator = navigatorKey.currentState();
    if (!navigator) return;
    QPointer<CategoryListView> self(this);
    navigator->push(PageRoute{{QStringLiteral("/categories/form"), {}}, [self, category](QWidget *parent) -> QWidget * {
        auto *form = new CategoryFormPage(category, parent);
        // The view is the connection's context, so the connection ends with it. If the view has
        // gone by the time the route is built, the form still opens, only without a listener.
        if (self)
            QObject::connect(form, &CategoryFormPage::finished, self, [self](bool saved) {
                // Leaving without a save keeps the list, its search and its page.
                if (saved && self) self->reloadAfterSave();
            });
        return form;
    }});
}

// --- CategoryListPage ---

CategoryListPage::CategoryListPage(QWidget *parent, std::shared_ptr<RefreshClock> clock) : QWidget(parent) {
    setObjectName(QStringLiteral("CategoryListPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // On this path bloc_ and view_ stay null, so users of bloc() and view() must check them, as
    // the destructor does.
    if (!sl.isRegistered<ApiClient>()) {
        qWarning().noquote() << kCategoryListLog << "no API client registered";
        layout->addWidget(new ErrorView(i18n(QStringLiteral("category.list.load_failed")), {}, this));
        return;
    }
    bloc_ = std::make_shared<CategoryBloc>(std::make_shared<CategoryRepositoryImpl>(sl.get<ApiClient>()));
    HolderScope::provide<CategoryBloc>(this, bloc_);
    view_ = new CategoryListView(bloc_, this, std::move(clock));
    layout->addWidget(view_);
    // Sent after the view has begun to listen, so that onState() gets the answer.
    bloc_->add(FetchCategories{std::nullopt, false});
}

// The view is a child and outlives this body, still holding its share of the bloc, so the bloc is
// closed here and not left to the last owner.
CategoryListPage::~CategoryListPage() {
    if (bloc_) bloc_->close();
}

} // namespace category

#include "moc_category_list_page.cpp"
