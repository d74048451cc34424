#include "feature/category/presentation/category_list_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_search_text_field.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/permission_checker.h"
#include "core/widgets/permission_guard.h"
#include "feature/category/data/category_repository_impl.h"
#include "feature/category/presentation/category_bloc.h"
#include "feature/category/presentation/category_form_page.h"
#include "feature/category/presentation/widgets/category_card.h"
#include "feature/category/presentation/widgets/category_filter_sheet.h"
#include "feature/category/presentation/widgets/category_picker_parts.h"

#include <QDebug>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace category {

namespace {

constexpr const char *kCategoryListLog = "[CategoryListPage]";
constexpr QChar kTuneGlyph{0xE429};
constexpr QChar kAddGlyph{0xE145};
constexpr int kGridGap = 14;
constexpr int kListGap = 12;

int columnsFor(WindowClass windowClass) {
    switch (windowClass) {
    case WindowClass::desktop: return 3;
    case WindowClass::tablet: return 2;
    case WindowClass::mobile: break;
    }
    return 1;
}

int paddingFor(WindowClass windowClass) {
    switch (windowClass) {
    case WindowClass::desktop: return 32;
    case WindowClass::tablet: return 24;
    case WindowClass::mobile: break;
    }
    return 16;
}

// Width to height of a grid cell.
double cellAspect(int columns) { return columns >= 3 ? 2.4 : 2.8; }

QWidget *centred(QWidget *panel) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(panel, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

} // namespace

// --- CategoryListView ---

CategoryListView::CategoryListView(std::shared_ptr<CategoryBloc> bloc, QWidget *parent, std::shared_ptr<RefreshClock> clock)
    : QWidget(parent), bloc_(std::move(bloc)) {
    setObjectName(QStringLiteral("CategoryListView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    filter_ = new QToolButton;
    filter_->setObjectName(QStringLiteral("categoryFilterButton"));
    filter_->setAutoRaise(true);
    filter_->setCursor(Qt::PointingHandCursor);
    filter_->setFixedSize(40, 40);
    QFont glyphs(materialIconFontFamily());
    glyphs.setPixelSize(22);
    filter_->setFont(glyphs);
    filter_->setText(QString(kTuneGlyph));
    filter_->setToolTip(i18n(QStringLiteral("category.filter.title")));
    filter_->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; }"));
    QPointer<CategoryListView> self(this);
    connect(filter_, &QToolButton::clicked, this, [self] {
        if (self) detached(self->openFilterSheet(), kCategoryListLog);
    });
    column->addWidget(new CustomAppBar(i18n(QStringLiteral("category.list.title")), {filter_}, nullptr, this));

    AppSearchTextFieldOptions searchOptions;
    searchOptions.hint = i18n(QStringLiteral("category.list.search_hint"));
    searchOptions.debounce = std::chrono::milliseconds(500);
    searchOptions.onChanged = [self](const QString &text) {
        if (self) self->search(text);
    };
    search_ = new AppSearchTextField(std::move(searchOptions), this);
    search_->setObjectName(QStringLiteral("categorySearch"));
    column->addWidget(search_);

    stage_ = new QWidget(this);
    stage_->setObjectName(QStringLiteral("categoryStage"));
    auto *stageColumn = new QVBoxLayout(stage_);
    stageColumn->setContentsMargins(0, 0, 0, 0);
    body_ = new QStackedWidget(stage_);
    stageColumn->addWidget(body_);
    column->addWidget(stage_, 1);

    loading_ = centred(new LoadingWidget(std::nullopt, 80));
    loading_->setObjectName(QStringLiteral("categoryLoading"));
    body_->addWidget(loading_);
    emptyView_ = new EmptyView(i18n(QStringLiteral("category.list.empty")), 120);
    empty_ = centred(emptyView_);
    empty_->setObjectName(QStringLiteral("categoryEmpty"));
    body_->addWidget(empty_);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("categoryScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_ = new QWidget;
    grid_->setObjectName(QStringLiteral("categoryGrid"));
    gridLayout_ = new QGridLayout(grid_);
    scroll_->setWidget(grid_);
    controller_ = new EasyRefreshController(this);
    EasyRefresher::Options frame;
    frame.enableRefresh = true;
    frame.hasMore = false;
    frame.headerExtent = 68;
    frame.triggerDistance = 64;
    frame.loadMoreOffset = 180;
    refresher_ = new EasyRefresher(controller_, scroll_, frame, nullptr, std::move(clock));
    refresher_->setObjectName(QStringLiteral("categoryRefresher"));
    refresher_->setOnRefresh([self] {
        if (self) self->onRefresh();
    });
    refresher_->setOnLoad([self] {
        if (self) self->onLoading();
    });
    refresher_->setOnLoadRetry([self] {
        if (self) self->onRetry();
    });
    body_->addWidget(refresher_);

    add_ = new QPushButton;
    add_->setObjectName(QStringLiteral("categoryAddButton"));
    add_->setProperty("variant", QStringLiteral("fab"));
    add_->setCursor(Qt::PointingHandCursor);
    add_->setFixedSize(56, 56);
    QFont addGlyph(materialIconFontFamily());
    addGlyph.setPixelSize(26);
    add_->setFont(addGlyph);
    add_->setText(QString(kAddGlyph));
    add_->setToolTip(i18n(QStringLiteral("category.form.new_title")));
    add_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px; }")
                            .arg(AppColorScheme::light().primary.name()));
    connect(add_, &QPushButton::clicked, this, [self] {
        if (self) self->openForm(std::nullopt);
    });
    addGuard_ = new PermissionGuard(add_, QStringLiteral("category"), QStringLiteral("manage"), PermissionGuardMode::hide, stage_);

    bloc_->listen(this, [this](const CategoryState &, const CategoryState &now) { onState(now); });
    renderBody(bloc_->state(), true);
}

CategoryListView::~CategoryListView() { controller_->dispose(); }

QList<CategoryCard *> CategoryListView::cards() const {
    QList<CategoryCard *> out;
    for (const auto &card : cards_)
        if (card) out << card.data();
    return out;
}

void CategoryListView::fetch() { bloc_->add(FetchCategories{query_, false}); }

void CategoryListView::search(const QString &text) {
    // As typed: spaces are part of the name searched for.
    if (text.isEmpty()) query_.name.reset();
    else query_.name = text;
    query_.page = 1;
    controller_->loadComplete();
    fetch();
}

void CategoryListView::reloadAfterSave() {
    // Back to the whole list, newest first, so the category just saved is on screen whatever
    // search or filter hid it; the search box and further pages follow the same query.
    showDefaultQuery();
}

void CategoryListView::showDefaultQuery() {
    query_ = CategoryListQuery{};
    search_->setText(QString());
    controller_->loadComplete();
    fetch();
}

bool CategoryListView::isNarrowed() const {
    return (query_.name && !query_.name->isEmpty()) || query_.status || query_.isLeaf;
}

void CategoryListView::onRefresh() {
    if (refreshing_) return;
    refreshing_ = true;
    query_.page = 1;
    controller_->loadComplete();
    fetch();
}

void CategoryListView::onLoading() {
    const CategoryState &state = bloc_->state();
    if (state.hasReachedMax) {
        controller_->loadNoData();
        return;
    }
    if (loadingMore_ || state.isFetchingMore) return;
    loadingMore_ = true;
    query_.page += 1;
    fetch();
}

void CategoryListView::onRetry() {
    // The page that failed, again.
    if (loadingMore_ || bloc_->state().isFetchingMore) return;
    loadingMore_ = true;
    fetch();
}

void CategoryListView::onState(const CategoryState &state) {
    renderBody(state, false);
    if (state.status == CategoryStatus::success) {
        if (refreshing_) {
            controller_->refreshCompleted(true);
            refreshing_ = false;
            if (state.hasReachedMax) controller_->loadNoData();
        }
        if (loadingMore_) {
            if (state.hasReachedMax) controller_->loadNoData();
            else controller_->loadComplete();
            loadingMore_ = false;
        }
    } else if (state.status == CategoryStatus::failure) {
        if (refreshing_) {
            controller_->refreshFailed();
            refreshing_ = false;
        }
        if (loadingMore_) {
            controller_->loadFailed();
            loadingMore_ = false;
        }
    }
}

void CategoryListView::renderBody(const CategoryState &state, bool force) {
    const bool none = state.categories.isEmpty();
    QString mode;
    if (state.status == CategoryStatus::loading && none) mode = QStringLiteral("loading");
    else if (state.status == CategoryStatus::failure && none) mode = QStringLiteral("error");
    else if (none) mode = QStringLiteral("empty");
    else mode = columns_ > 1 ? QStringLiteral("grid") : QStringLiteral("list");
    // No further page while nothing is shown or a first page is on its way: it would page a
    // query whose first page has not arrived.
    refresher_->setHasMore(!state.hasReachedMax && !none && state.status != CategoryStatus::loading);

    if (mode == QLatin1String("error") && (force || bodyMode_ != mode || !error_)) {
        if (error_) {
            body_->removeWidget(error_);
            error_->deleteLater();
        }
        auto *panel = new QWidget;
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        const QString message = state.errorMessage && !state.errorMessage->isEmpty()
                                    ? *state.errorMessage
                                    : i18n(QStringLiteral("category.list.load_failed"));
        column->addWidget(new ErrorView(message, {}, panel));
        QPointer<CategoryListView> self(this);
        retry_ = CustomButtons::primaryElevatedButton(i18n(QStringLiteral("common.retry")), [self] {
            if (self) self->fetch();
        });
        retry_->setObjectName(QStringLiteral("categoryRetry"));
        column->addWidget(retry_, 0, Qt::AlignHCenter);
        error_ = centred(panel);
        error_->setObjectName(QStringLiteral("categoryError"));
        body_->addWidget(error_);
    }
    bodyMode_ = mode;
    // With a search or filter in force, an empty answer says nothing about the store.
    emptyView_->messageLabel()->setText(
        i18n(isNarrowed() ? QStringLiteral("category.list.no_match") : QStringLiteral("category.list.empty")));
    if (mode == QLatin1String("loading")) body_->setCurrentWidget(loading_);
    else if (mode == QLatin1String("error")) body_->setCurrentWidget(error_);
    else if (mode == QLatin1String("empty")) body_->setCurrentWidget(empty_);
    else body_->setCurrentWidget(refresher_);

    const QList<CategoryModel> wanted = none ? QList<CategoryModel>{} : state.categories;
    if (!force && wanted == shown_) return;
    buildCards(wanted);
}

void CategoryListView::buildCards(const QList<CategoryModel> &categories) {
    const int scrolled = scroll_->verticalScrollBar()->value();
    shown_ = categories;
    for (const auto &card : cards_) delete card.data();
    cards_.clear();
    while (QLayoutItem *item = gridLayout_->takeAt(0)) delete item;
    const int columns = std::max(1, columns_);
    for (int c = 0; c < 3; ++c) gridLayout_->setColumnStretch(c, c < columns ? 1 : 0);
    // The first row starts below the frame's refresh chip, which floats at the top right.
    gridLayout_->setContentsMargins(padding_, std::max(padding_ / 2, picker_parts::belowRefreshChip(refresher_)), padding_, padding_ + 72);
    gridLayout_->setHorizontalSpacing(kGridGap);
    gridLayout_->setVerticalSpacing(columns > 1 ? kGridGap : kListGap);
    QPointer<CategoryListView> self(this);
    for (qsizetype i = 0; i < categories.size(); ++i) {
        const CategoryModel category = categories.at(i);
        // Only a user who may manage categories gets the form; for anyone else the card is inert.
        auto *card = new CategoryCard(category, [self, category] {
            if (self && self->mayManage()) self->openForm(category);
        }, grid_);
        gridLayout_->addWidget(card, int(i / columns), int(i % columns));
        cards_ << card;
    }
    gridLayout_->setRowStretch(int((categories.size() + columns - 1) / columns), 1);
    sizeCards();
    scroll_->verticalScrollBar()->setValue(scrolled);
}

void CategoryListView::sizeCards() {
    const int columns = std::max(1, columns_);
    const int available = std::max(1, scroll_->viewport()->width() - 2 * padding_);
    const int cellWidth = std::max(1, (available - kGridGap * (columns - 1)) / columns);
    for (const auto &card : cards_) {
        if (!card) continue;
        if (columns > 1) {
            card->setFixedHeight(std::max(card->minimumSizeHint().height(), int(cellWidth / cellAspect(columns))));
        } else {
            card->setMinimumHeight(0);
            card->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    }
}

bool CategoryListView::mayManage() const {
    const auto checker = HolderScope::find<PermissionChecker>(this);
    return !checker || checker->hasPermission(QStringLiteral("manage"), QStringLiteral("category"));
}

void CategoryListView::applyWidth(bool force) {
    const WindowClass windowClass = windowClassFor(window() ? window()->width() : width());
    const int columns = columnsFor(windowClass);
    const int padding = paddingFor(windowClass);
    const bool changed = columns != columns_ || padding != padding_;
    columns_ = columns;
    padding_ = padding;
    search_->layout()->setContentsMargins(padding, 8, padding, 14);
    if (changed || force) renderBody(bloc_->state(), true);
    else sizeCards();
}

void CategoryListView::placeAddButton() {
    const QSize size = addGuard_->sizeHint();
    addGuard_->setGeometry(stage_->width() - size.width() - 24, stage_->height() - size.height() - 24, size.width(), size.height());
    addGuard_->raise();
}

void CategoryListView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyWidth(false);
    placeAddButton();
}

void CategoryListView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    applyWidth(false);
    placeAddButton();
}

QCoro::Task<> CategoryListView::openFilterSheet() {
    QPointer<CategoryListView> self(this);
    auto asking = CategoryFilterSheet::open(this, query_);
    const std::optional<CategoryListQuery> chosen = co_await std::move(asking);
    if (!self || !chosen) co_return;
    if (*chosen == CategoryListQuery{}) {
        // "Reset": everything back to the start, the search box too.
        self->showDefaultQuery();
        co_return;
    }
    self->query_ = *chosen;
    self->query_.page = 1;
    self->controller_->loadComplete();
    self->fetch();
}

void CategoryListView::openForm(std::optional<CategoryModel> category) {
    Navigator *navigator = Navigator::of(this);
    if (!navigator) navigator = navigatorKey.currentState();
    if (!navigator) return;
    QPointer<CategoryListView> self(this);
    navigator->push(PageRoute{{QStringLiteral("/categories/form"), {}}, [self, category](QWidget *parent) -> QWidget * {
        auto *form = new CategoryFormPage(category, parent);
        if (self)
            QObject::connect(form, &CategoryFormPage::finished, self, [self](bool saved) {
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
    if (!sl.isRegistered<ApiClient>()) {
        qWarning().noquote() << kCategoryListLog << "no API client registered";
        layout->addWidget(new ErrorView(i18n(QStringLiteral("category.list.load_failed")), {}, this));
        return;
    }
    bloc_ = std::make_shared<CategoryBloc>(std::make_shared<CategoryRepositoryImpl>(sl.get<ApiClient>()));
    HolderScope::provide<CategoryBloc>(this, bloc_);
    view_ = new CategoryListView(bloc_, this, std::move(clock));
    layout->addWidget(view_);
    bloc_->add(FetchCategories{std::nullopt, false});
}

CategoryListPage::~CategoryListPage() {
    if (bloc_) bloc_->close();
}

} // namespace category

#include "moc_category_list_page.cpp"
