/*
 * Shows the paged brand list and keeps it in step with the bloc. Search, filter, refresh and
 * scrolling change query_ and add a FetchBrands; each new state comes back through onState, which
 * renders the body and reports the end of a load to the refresh bloc. Cards are rebuilt only when
 * the shown list cannot simply be extended. The page around the view obtains both blocs, starts
 * the first load and closes them, and a saved form makes the list load again from page 1.
 */
#include "feature/brand/presentation/brand_list_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/refresh_bloc.h"
#include "feature/brand/presentation/brand_bloc.h"
#include "feature/brand/presentation/brand_form_page.h"
#include "feature/brand/presentation/widgets/brand_card.h"
#include "feature/brand/presentation/widgets/brand_filter_sheet.h"
#include "feature/brand/presentation/widgets/brand_paging.h"

#include <QDebug>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace brand {

namespace {

constexpr const char *kBrandListLog = "[BrandListPage]";

CardListFrame::Options frameOptions(EasyRefreshController *controller, std::shared_ptr<RefreshClock> clock) {
    return {.name = QStringLiteral("brand"),
            .keys = {"brand.title", "brand.filter.title", "brand.search.hint", "brand.form.create_title", "brand.list.loading",
                     "brand.list.empty"},
            .controller = controller,
            .clock = std::move(clock)};
}

} // namespace

// --- BrandListView ---

BrandListView::BrandListView(std::shared_ptr<BrandBloc> bloc, std::shared_ptr<RefreshBloc> refresh, QWidget *parent,
                             std::shared_ptr<RefreshClock> clock)
    : CardListFrame(frameOptions(refresh->controller().get(), std::move(clock)), parent), bloc_(std::move(bloc)),
      refresh_(std::move(refresh)) {
    setObjectName(QStringLiteral("BrandListView"));
    QPointer<BrandListView> self(this);
    connect(filterButton(), &QToolButton::clicked, this, [self] {
        if (self) detached(self->openFilterSheet(), kBrandListLog);
    });
    bloc_->listen(this, [this](const BrandState &previous, const BrandState &now) { onState(previous, now); });
    // Forced, because there is no earlier body to compare with.
    renderBody(bloc_->state(), true);
}

BrandListView::~BrandListView() = default;

QList<BrandCard *> BrandListView::cards() const { return cardsAs<BrandCard>(); }

QPushButton *BrandListView::retryButton() const {
    // The panel of an earlier error may still exist while another body is shown, so the mode is
    // checked as well.
    if (!errorPanel() || bodyMode() != QLatin1String("error")) return nullptr;
    auto *view = errorPanel()->findChild<ErrorView *>();
    return view ? view->retryButton() : nullptr;
}

void BrandListView::fetch() { bloc_->add(FetchBrands{query_}); }

// Page 1 again with the name and status in force.
void BrandListView::restart() {
    query_.page = 1;
    fetch();
}

void BrandListView::searchChanged(const QString &text) {
    // An empty search box means no name filter, not a search for an empty name.
    query_.name = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    restart();
}

void BrandListView::onRefresh() {
    refresh_->add(RefreshStarted{});
    restart();
}

void BrandListView::onLoadMore() {
    const BrandState &state = bloc_->state();
    if (state.hasReachedMax) {
        refresh_->add(NoMoreData{});
        return;
    }
    // Counted from the last page that loaded, not from query_. If page 3 fails, currentPage is
    // still 2 and the next try asks for page 3, where raising query_.page would skip to 4.
    query_.page = state.currentPage + 1;
    fetch();
}

void BrandListView::onState(const BrandState &previous, const BrandState &state) {
    const BrandLoadEnd end = brandLoadEnd(previous, state);
    // A further page is added to the list as it stood: only its own brands are new.
    renderBody(state, false, end == BrandLoadEnd::furtherPageDone ? &previous.brands : nullptr);
    const bool failed = reportBrandLoadEnd(*refresh_, end, state.hasReachedMax);
    if (failed)
        AppMessage::error(this, state.errorMessage && !state.errorMessage->isEmpty() ? *state.errorMessage
                                                                                     : i18n(QStringLiteral("common.error_occurred")));
}

// Picks the body for the state, then does the least work on the cards. Equal lists change nothing,
// a list that only grew is extended through appendShown, and anything else is rebuilt. force skips
// these shortcuts, and so does a change in whether the user may manage brands, because the cards
// on show were built with the old answer.
void BrandListView::renderBody(const BrandState &state, bool force, const QList<Brand> *grownFrom) {
    const bool none = state.brands.isEmpty();
    const QString mode = modeFor(state.status == BrandStatus::loading, state.status == BrandStatus::failure, none);
    // No further page while nothing is shown or a first page is on its way: a failed first page
    // would otherwise be replaced by page 2 shown as the whole list.
    refresher()->setHasMore(!state.hasReachedMax && !none && state.status != BrandStatus::loading);
    // The panel is made on entering the error mode or when forced, so further states in that mode
    // do not replace it.
    if (mode == QLatin1String("error") && (force || bodyMode() != mode)) {
        const QString message = state.errorMessage && !state.errorMessage->isEmpty()
                                    ? *state.errorMessage
                                    : i18n(QStringLiteral("brand.list.load_failed"));
        QPointer<BrandListView> self(this);
        setErrorPanel(new ErrorView(message, [self] {
            if (self) self->fetch();
        }));
    }
    showBody(mode);
    if (!force && mayManage() == shownTappable_) {
        if (state.brands == shown_ ||
            (grownFrom ? appendShown(shown_, state.brands, *grownFrom) : appendShown(shown_, state.brands)))
            return;
    }
    buildCards(state.brands);
}

void BrandListView::buildCards(const QList<Brand> &brands) {
    // Set before setCards, since the card builder reads its brand from shown_ by index.
    shown_ = brands;
    shownTappable_ = mayManage();
    const BrandCard::Shape shape = gridColumns() > 1 ? BrandCard::Shape::gridCell : BrandCard::Shape::listRow;
    QPointer<BrandListView> self(this);
    setCards(int(brands.size()), [self, shape](int index, QWidget *parent) -> QWidget * {
        if (!self) return nullptr;
        // A copy, so the tap opens the brand this card shows even if shown_ has changed by then.
        const Brand brand = self->shown_.at(index);
        // Only a user who may manage brands gets the form; for anyone else the card is inert.
        std::function<void()> onTap;
        if (self->shownTappable_)
            onTap = [self, brand] {
                if (self) self->openForm(brand);
            };
        return new BrandCard(brand, shape, std::move(onTap), parent);
    });
}

// The card shape depends on the number of columns, so the cards are rebuilt although the brands
// are the same; without force the equal list would return early.
void BrandListView::relayout() { renderBody(bloc_->state(), true); }

double BrandListView::cellAspect(int) const { return 1.05; }

// Waits for the sheet and takes over the query it returns. If the sheet gives none, or the view is
// gone by then, nothing is loaded and query_ stays as it was.
QCoro::Task<> BrandListView::openFilterSheet() {
    QPointer<BrandListView> self(this);
    auto asking = BrandFilterSheet::open(this, query_);
    const std::optional<BrandListQuery> chosen = co_await std::move(asking);
    if (!self || !chosen) co_return;
    self->query_ = *chosen;
    self->restart();
}

// Opens the form for a brand, or for a new one when none is given. The form saves through a bloc
// of its own, so this list learns of the change only through finished and then loads page 1 with
// its own filters.
void BrandListView::openForm(std::optional<Brand> brand) {
    Navigator *navigator = Navigator::of(this);
    // Without a navigator above this widget the one behind the global key is used; with neither,
    // the tap does nothing.
    if (!navigator) navigator = navigatorKey.currentState();
    if (!navigator) return;
    QPointer<BrandListView> self(this);
    navigator->push(PageRoute{{QStringLiteral("/brands/form"), {}}, [self, brand](QWidget *parent) -> QWidget * {
        auto *form = new BrandFormPage(brand, parent);
        // The page may be built after the list view is gone, and then there is nobody to tell.
        if (self)
            QObject::connect(form, &BrandFormPage::finished, self, [self](bool saved) {
                if (saved && self) self->restart();
            });
        return form;
    }});
}

// --- BrandListPage ---

BrandListPage::BrandListPage(QWidget *parent, std::shared_ptr<RefreshClock> clock) : QWidget(parent) {
    setObjectName(QStringLiteral("BrandListPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!sl.isRegistered<BrandBloc>()) {
        qWarning().noquote() << kBrandListLog << "no brand holder registered";
        layout->addWidget(new ErrorView(i18n(QStringLiteral("brand.list.load_failed")), {}, this));
        // The members stay null here, and the destructor copes with that.
        return;
    }
    bloc_ = sl.get<BrandBloc>();
    refresh_ = sl.isRegistered<RefreshBloc>() ? sl.get<RefreshBloc>() : std::make_shared<RefreshBloc>();
    HolderScope::provide<BrandBloc>(this, bloc_);
    // The view listens from its constructor on, so it has to exist before the first fetch is
    // added, or it could miss the loading state.
    view_ = new BrandListView(bloc_, refresh_, this, std::move(clock));
    layout->addWidget(view_);
    bloc_->add(FetchBrands{});
}

BrandListPage::~BrandListPage() {
    // The view goes first: its frame lets go of the controller before the frame holder disposes it.
    delete view_;
    if (refresh_) refresh_->close();
    if (bloc_) bloc_->close();
}

} // namespace brand

#include "moc_brand_list_page.cpp"
