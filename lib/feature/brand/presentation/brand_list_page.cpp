#include "feature/brand/presentation/brand_list_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/app_search_text_field.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/permission_checker.h"
#include "core/widgets/permission_guard.h"
#include "core/widgets/refresh_bloc.h"
#include "feature/brand/presentation/brand_bloc.h"
#include "feature/brand/presentation/brand_form_page.h"
#include "feature/brand/presentation/widgets/brand_card.h"
#include "feature/brand/presentation/widgets/brand_filter_sheet.h"
#include "feature/brand/presentation/widgets/brand_paging.h"

#include <QDebug>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brand {

namespace {

constexpr const char *kBrandListLog = "[BrandListPage]";
constexpr QChar kTuneGlyph{0xE429};
constexpr QChar kAddGlyph{0xE145};
constexpr int kCellGap = 14;
constexpr double kCellAspect = 1.05;  // width to height

struct BrandListLayout {
    int columns;
    int margin;
};

BrandListLayout layoutFor(WindowClass windowClass) {
    switch (windowClass) {
    case WindowClass::desktop: return {3, 32};
    case WindowClass::tablet: return {2, 24};
    case WindowClass::mobile: break;
    }
    return {1, 16};
}

QWidget *centredPanel(QWidget *panel, const char *name) {
    auto *box = new QWidget;
    box->setObjectName(QString::fromLatin1(name));
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(panel, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

QToolButton *glyphButton(QChar glyph, const QString &name, const QString &tip) {
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(40, 40);
    QFont font(materialIconFontFamily());
    font.setPixelSize(22);
    button->setFont(font);
    button->setText(QString(glyph));
    button->setToolTip(tip);
    button->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; }"));
    return button;
}

} // namespace

// --- BrandListView ---

BrandListView::BrandListView(std::shared_ptr<BrandBloc> bloc, std::shared_ptr<RefreshBloc> refresh, QWidget *parent,
                             std::shared_ptr<RefreshClock> clock)
    : QWidget(parent), bloc_(std::move(bloc)), refresh_(std::move(refresh)) {
    setObjectName(QStringLiteral("BrandListView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<BrandListView> self(this);

    filter_ = glyphButton(kTuneGlyph, QStringLiteral("brandFilterButton"), i18n(QStringLiteral("brand.filter.title")));
    connect(filter_, &QToolButton::clicked, this, [self] {
        if (self) detached(self->openFilterSheet(), kBrandListLog);
    });
    column->addWidget(new CustomAppBar(i18n(QStringLiteral("brand.title")), {filter_}, nullptr, this));

    AppSearchTextFieldOptions searchOptions;
    searchOptions.hint = i18n(QStringLiteral("brand.search.hint"));
    searchOptions.debounce = std::chrono::milliseconds(500);
    searchOptions.onChanged = [self](const QString &text) {
        if (self) self->search(text);
    };
    search_ = new AppSearchTextField(std::move(searchOptions), this);
    search_->setObjectName(QStringLiteral("brandSearch"));
    column->addWidget(search_);

    stage_ = new QWidget(this);
    auto *stageColumn = new QVBoxLayout(stage_);
    stageColumn->setContentsMargins(0, 0, 0, 0);
    body_ = new QStackedWidget(stage_);
    stageColumn->addWidget(body_);
    column->addWidget(stage_, 1);

    loading_ = centredPanel(new LoadingWidget(i18n(QStringLiteral("brand.list.loading")), 80), "brandLoading");
    body_->addWidget(loading_);
    empty_ = centredPanel(new EmptyView(i18n(QStringLiteral("brand.list.empty")), 120), "brandEmpty");
    body_->addWidget(empty_);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("brandScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_ = new QWidget;
    gridLayout_ = new QGridLayout(grid_);
    scroll_->setWidget(grid_);
    refresher_ = new EasyRefresher(refresh_->controller().get(), scroll_,
                                   {.enableRefresh = true, .hasMore = true, .headerExtent = 72, .triggerDistance = 68,
                                    .loadMoreOffset = 160},
                                   nullptr, std::move(clock));
    refresher_->setObjectName(QStringLiteral("brandRefresher"));
    refresher_->setOnRefresh([self] {
        if (self) self->onRefresh();
    });
    refresher_->setOnLoad([self] {
        if (self) self->onLoadMore();
    });
    body_->addWidget(refresher_);

    add_ = new QPushButton;
    add_->setObjectName(QStringLiteral("brandAddButton"));
    add_->setCursor(Qt::PointingHandCursor);
    add_->setFixedSize(56, 56);
    QFont addGlyph(materialIconFontFamily());
    addGlyph.setPixelSize(26);
    add_->setFont(addGlyph);
    add_->setText(QString(kAddGlyph));
    add_->setToolTip(i18n(QStringLiteral("brand.form.create_title")));
    add_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px; }")
                            .arg(AppColorScheme::light().primary.name()));
    connect(add_, &QPushButton::clicked, this, [self] {
        if (self) self->openForm(std::nullopt);
    });
    addGuard_ = new PermissionGuard(add_, QStringLiteral("brand"), QStringLiteral("manage"), PermissionGuardMode::hide, stage_);

    bloc_->listen(this, [this](const BrandState &previous, const BrandState &now) { onState(previous, now); });
    renderBody(bloc_->state(), true);
}

BrandListView::~BrandListView() = default;

QList<BrandCard *> BrandListView::cards() const {
    QList<BrandCard *> out;
    for (const auto &card : cards_)
        if (card) out << card.data();
    return out;
}

QPushButton *BrandListView::retryButton() const {
    if (!error_ || bodyMode_ != QLatin1String("error")) return nullptr;
    auto *view = error_->findChild<ErrorView *>();
    return view ? view->retryButton() : nullptr;
}

void BrandListView::fetch() { bloc_->add(FetchBrands{query_}); }

// Page 1 again with the name and status in force.
void BrandListView::restart() {
    query_.page = 1;
    fetch();
}

void BrandListView::search(const QString &text) {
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
    query_.page = state.currentPage + 1;
    fetch();
}

void BrandListView::onState(const BrandState &previous, const BrandState &state) {
    renderBody(state, false);
    const bool failed = reportBrandLoadEnd(*refresh_, brandLoadEnd(previous, state), state.hasReachedMax);
    if (failed)
        AppMessage::error(this, state.errorMessage && !state.errorMessage->isEmpty() ? *state.errorMessage
                                                                                     : i18n(QStringLiteral("common.error_occurred")));
}

void BrandListView::renderBody(const BrandState &state, bool force) {
    const bool none = state.brands.isEmpty();
    QString mode;
    if (state.status == BrandStatus::loading && none) mode = QStringLiteral("loading");
    else if (state.status == BrandStatus::failure && none) mode = QStringLiteral("error");
    else if (none) mode = QStringLiteral("empty");
    else mode = columns_ > 1 ? QStringLiteral("grid") : QStringLiteral("list");

    if (mode == QLatin1String("error") && (force || bodyMode_ != mode)) {
        if (error_) {
            body_->removeWidget(error_);
            error_->deleteLater();
        }
        const QString message = state.errorMessage && !state.errorMessage->isEmpty()
                                    ? *state.errorMessage
                                    : i18n(QStringLiteral("brand.list.load_failed"));
        QPointer<BrandListView> self(this);
        error_ = centredPanel(new ErrorView(message, [self] {
            if (self) self->fetch();
        }), "brandError");
        body_->addWidget(error_);
    }
    bodyMode_ = mode;
    if (mode == QLatin1String("loading")) body_->setCurrentWidget(loading_);
    else if (mode == QLatin1String("error")) body_->setCurrentWidget(error_);
    else if (mode == QLatin1String("empty")) body_->setCurrentWidget(empty_);
    else body_->setCurrentWidget(refresher_);

    if (!force && state.brands == shown_ && mayManage() == shownTappable_) return;
    buildCards(state.brands);
}

void BrandListView::buildCards(const QList<Brand> &brands) {
    const int scrolled = scroll_->verticalScrollBar()->value();
    shown_ = brands;
    shownTappable_ = mayManage();
    for (const auto &card : cards_) delete card.data();
    cards_.clear();
    while (QLayoutItem *item = gridLayout_->takeAt(0)) delete item;
    const int columns = std::max(1, columns_);
    for (int c = 0; c < 3; ++c) gridLayout_->setColumnStretch(c, c < columns ? 1 : 0);
    gridLayout_->setContentsMargins(padding_, padding_ / 2, padding_, padding_ + 72);
    gridLayout_->setHorizontalSpacing(kCellGap);
    gridLayout_->setVerticalSpacing(columns > 1 ? kCellGap : 10);
    const BrandCard::Shape shape = columns > 1 ? BrandCard::Shape::gridCell : BrandCard::Shape::listRow;
    QPointer<BrandListView> self(this);
    for (qsizetype i = 0; i < brands.size(); ++i) {
        const Brand brand = brands.at(i);
        // Only a user who may manage brands gets the form; for anyone else the card is inert.
        std::function<void()> onTap;
        if (shownTappable_)
            onTap = [self, brand] {
                if (self) self->openForm(brand);
            };
        auto *card = new BrandCard(brand, shape, std::move(onTap), grid_);
        gridLayout_->addWidget(card, int(i / columns), int(i % columns));
        cards_ << card;
    }
    gridLayout_->setRowStretch(int((brands.size() + columns - 1) / columns), 1);
    sizeCards();
    scroll_->verticalScrollBar()->setValue(scrolled);
}

void BrandListView::sizeCards() {
    const int columns = std::max(1, columns_);
    if (columns == 1) return;
    const int available = std::max(1, scroll_->viewport()->width() - 2 * padding_);
    const int cellWidth = std::max(1, (available - kCellGap * (columns - 1)) / columns);
    for (const auto &card : cards_)
        if (card) card->setFixedHeight(std::max(card->minimumSizeHint().height(), int(cellWidth / kCellAspect)));
    // New heights only reach the rows once the grid lays out again.
    gridLayout_->invalidate();
    grid_->updateGeometry();
}

bool BrandListView::mayManage() const {
    const auto checker = HolderScope::find<PermissionChecker>(this);
    return !checker || checker->hasPermission(QStringLiteral("manage"), QStringLiteral("brand"));
}

void BrandListView::applyWidth(bool force) {
    const BrandListLayout layout = layoutFor(windowClassFor(window() ? window()->width() : width()));
    const bool changed = layout.columns != columns_ || layout.margin != padding_;
    columns_ = layout.columns;
    padding_ = layout.margin;
    search_->layout()->setContentsMargins(padding_, 8, padding_, 14);
    if (changed || force) renderBody(bloc_->state(), true);
    else sizeCards();
}

void BrandListView::placeAddButton() {
    const QSize size = addGuard_->sizeHint();
    addGuard_->setGeometry(stage_->width() - size.width() - 24, stage_->height() - size.height() - 24, size.width(), size.height());
    addGuard_->raise();
}

void BrandListView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyWidth(false);
    placeAddButton();
}

void BrandListView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    applyWidth(false);
    placeAddButton();
}

QCoro::Task<> BrandListView::openFilterSheet() {
    QPointer<BrandListView> self(this);
    auto asking = BrandFilterSheet::open(this, query_);
    const std::optional<BrandListQuery> chosen = co_await std::move(asking);
    if (!self || !chosen) co_return;
    self->query_ = *chosen;
    self->restart();
}

void BrandListView::openForm(std::optional<Brand> brand) {
    Navigator *navigator = Navigator::of(this);
    if (!navigator) navigator = navigatorKey.currentState();
    if (!navigator) return;
    QPointer<BrandListView> self(this);
    navigator->push(PageRoute{{QStringLiteral("/brands/form"), {}}, [self, brand](QWidget *parent) -> QWidget * {
        auto *form = new BrandFormPage(brand, parent);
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
        return;
    }
    bloc_ = sl.get<BrandBloc>();
    refresh_ = sl.isRegistered<RefreshBloc>() ? sl.get<RefreshBloc>() : std::make_shared<RefreshBloc>();
    HolderScope::provide<BrandBloc>(this, bloc_);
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
