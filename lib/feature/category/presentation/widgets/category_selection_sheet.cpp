/*
 * Lists categories page by page from a bloc and lets the user pick one by tapping its row. The
 * first fetch, refreshes, searches and further pages all send the one query_ to the bloc. Each
 * state that comes back goes through onState, which renders it first and then reports the outcome
 * to the refresh frame's controller. render puts one of three stacked pages in front (loading,
 * error, list) and rebuilds the rows only when the offered categories or the mode changed. A tap
 * stores the category in chosen_, which show shares with the sheet and reads once the picker has
 * closed.
 */
#include "feature/category/presentation/widgets/category_selection_sheet.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/refresh_clock.h"
#include "core/widgets/retranslate.h"
#include "feature/category/presentation/category_bloc.h"
#include "feature/category/presentation/widgets/category_picker_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace category {

namespace {

using namespace picker_parts;

QLabel *platformBadge(QWidget *parent) {
    const QColor primary = AppColorScheme::light().primary;
    auto *badge = new QLabel(parent);
    setTranslatedText(badge, QStringLiteral("category.selection.platform_badge"));
    badge->setObjectName(QStringLiteral("platform_badge"));
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The markers %2 to %4 each occur twice and one arg() call fills both places, so background
    // and border take the same primary colour at different opacity.
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,0.1); border: 1px solid "
                                        "rgba(%2,%3,%4,0.3); border-radius: 4px; padding: 1px 6px; font-size: 10px; "
                                        "font-weight: 700; }")
                             .arg(primary.name())
                             .arg(primary.red())
                             .arg(primary.green())
                             .arg(primary.blue()));
    return badge;
}

// Lays out icon, texts and, for the current category, a check mark. A missing path or description
// adds no widget, so the remaining lines close up. onTap stays unset here; rebuildRows fills it
// in.
TapRow *selectionRow(const CategoryModel &category, bool current, QWidget *parent) {
    const AppColorScheme c = AppColorScheme::light();
    auto *row = new TapRow(parent);
    row->setObjectName(QStringLiteral("category_row"));
    row->setProperty("current", current);
    if (current) {
        QColor tint = c.primaryContainer;
        tint.setAlphaF(0.35);
        // HexArgb keeps the alpha in the colour text: 0.35 becomes 59 in hex, giving #59rrggbb.
        // The plain name() would drop it and paint the row opaque. The id selector keeps the tint
        // off the row's child widgets.
        row->setStyleSheet(QStringLiteral("QFrame#category_row { background: %1; }").arg(tint.name(QColor::HexArgb)));
    }
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(16);
    line->addWidget(categoryIcon(category, 40, false, 0, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Where the category sits: a search finds it by these names too.
    if (QLabel *path = categoryPath(category, 12, row)) texts->addWidget(path);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    auto *name = new QLabel(category.name, row);
    name->setObjectName(QStringLiteral("category_name"));
    name->setStyleSheet(QStringLiteral("QLabel { font-size: 15px; color: %1; }").arg(c.onSurface.name()));
    title->addWidget(name);
    if (category.categoryType == CategoryType::platform) title->addWidget(platformBadge(row));
    title->addStretch(1);
    texts->addLayout(title);
    if (category.description && !category.description->isEmpty()) {
        auto *description = new OneLineLabel(*category.description, row);
        description->setObjectName(QStringLiteral("category_description"));
        description->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(c.onSurfaceVariant.name()));
        texts->addWidget(description);
    }
    line->addLayout(texts, 1);
    if (current) {
        // The category the field holds now.
        QLabel *mark = categoryGlyph(glyph::checkCircle, 22, c.primary, row);
        mark->setObjectName(QStringLiteral("category_current_mark"));
        line->addWidget(mark);
    }
    // Clicks on a label must reach the row for onTap to run. This comes last because it finds only
    // the labels that already exist.
    for (auto *label : row->findChildren<QLabel *>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

} // namespace

// The initialisers build on each other: clock_ reads options_ and searchPause_ takes clock_.
// Members are initialised in declaration order, so these must keep their order in the class.
CategorySelectionSheet::CategorySelectionSheet(std::shared_ptr<CategoryBloc> bloc, Options options, QWidget *parent)
    : QWidget(parent), bloc_(std::move(bloc)), options_(std::move(options)),
      clock_(options_.clock ? options_.clock : RefreshClock::system()),
      searchPause_(std::make_unique<SearchPause>(clock_)) {
    setObjectName(QStringLiteral("CategorySelectionSheet"));
    query_.page = 1;
    query_.limit = kPageSize;
    query_.isLeaf = options_.isLeaf;
    query_.status = options_.status;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 12, 8);
    auto *title = new QLabel(this);
    setTranslatedText(title, QStringLiteral("category.selection.select_parent_title"));
    title->setObjectName(QStringLiteral("sheet_title"));
    QFont titleFont = title->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    close_ = picker_parts::closeButton(this);
    header->addWidget(close_);
    column->addLayout(header);

    // The callbacks below are held by other objects, so they go through this guarded pointer,
    // which turns null when the sheet is destroyed.
    QPointer<CategorySelectionSheet> self(this);
    search_ = picker_parts::searchField(true, [self](const QString &text) {
        if (self) self->onSearchChanged(text);
    }, this);
    auto *searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 8);
    searchRow->addWidget(search_);
    column->addLayout(searchRow);

    auto *body = new QWidget(this);
    stack_ = new QStackedLayout(body);
    auto *loading = new LoadingWidget(i18n(QStringLiteral("category.selection.loading")), 80, body);
    setTranslatedText(loading->messageLabel(), QStringLiteral("category.selection.loading"));
    loading_ = loading;
    errorSlot_ = new QWidget(body);
    new QVBoxLayout(errorSlot_);
    controller_ = new EasyRefreshController(this);
    // rowList also sets rowsColumn_ through its reference parameter, so it has to run before the
    // margin below and before the first render.
    scroll_ = rowList(rowsColumn_);
    // Moving the list puts the keyboard away.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [self] {
        if (self && self->search_->lineEdit()) self->search_->lineEdit()->clearFocus();
    });
    refresher_ = new EasyRefresher(controller_, scroll_,
                                   {.enableRefresh = true, .hasMore = true, .headerExtent = 68, .triggerDistance = 64,
                                    .loadMoreOffset = 180},
                                   body, clock_);
    refresher_->setOnRefresh([self] {
        if (self) self->triggerRefresh();
    });
    followPaging(refresher_, this);
    rowsColumn_->setContentsMargins(0, belowRefreshChip(refresher_), 0, 0);
    stack_->addWidget(loading_);
    stack_->addWidget(errorSlot_);
    stack_->addWidget(refresher_);
    column->addWidget(body, 1);

    // Listening starts before the first fetch is sent, so the states it causes reach onState. The
    // state the bloc already holds is only rendered, not reported, as the frame has asked for
    // nothing yet.
    bloc_->listen(this, [self](const CategoryState &, const CategoryState &state) {
        if (self) self->onState(state);
    });
    render(bloc_->state());
    bloc_->add(FetchCategories{query_, true});
}

// The controller is a child object, which Qt deletes only after this body, so it can still be used
// here. A bloc given to the constructor is closed along with the sheet, even when its caller still
// holds a pointer to it.
CategorySelectionSheet::~CategorySelectionSheet() {
    searchPause_.reset();
    controller_->dispose();
    bloc_->close();
}

// Short form for callers without a current category: no row gets marked, and the null clock makes
// the constructor take the system one.
QCoro::Task<std::optional<CategoryModel>> CategorySelectionSheet::show(QWidget *context, std::optional<QString> excludeId,
                                                                       std::optional<bool> isLeaf,
                                                                       std::optional<Status> status) {
    return show(context, Options{std::move(excludeId), isLeaf, status, std::nullopt, nullptr});
}

// The shared chosen_ is copied before the wait because the sheet may be gone once the picker has
// closed. It holds nothing unless choose ran, so closing by the cross or otherwise gives an empty
// answer.
QCoro::Task<std::optional<CategoryModel>> CategorySelectionSheet::show(QWidget *context, Options options) {
    auto *content = new CategorySelectionSheet(picker_parts::ownCategoryBloc(), std::move(options));
    auto chosen = content->chosen_;
    co_await presentPicker(context, content);
    co_return *chosen;
}

QList<QWidget *> CategorySelectionSheet::rows() const {
    QList<QWidget *> out;
    for (const auto &row : rows_)
        if (row) out.append(row);
    return out;
}

// With "a" excluded, "a" itself is left out, and so is a category at any depth whose ancestors
// contain "a"; its siblings stay. Without an excluded id everything is offered.
bool CategorySelectionSheet::isOffered(const CategoryModel &category) const {
    if (!options_.excludeId) return true;
    return category.id != *options_.excludeId && !category.ancestors.contains(*options_.excludeId);
}

// Each keystroke replaces the waiting action, so only the last text is searched. An emptied box
// clears the name filter instead of searching for an empty name. The name stays in query_, so
// later pages and refreshes keep the filter.
void CategorySelectionSheet::onSearchChanged(const QString &text) {
    QPointer<CategorySelectionSheet> self(this);
    searchPause_->restart([self, text] {
        if (!self) return;
        self->query_.name = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        self->query_.page = 1;
        self->triggerRefresh();
    });
}

// Requests closer together than triggerGapMs count as one: after a refresh at 1000 ms, one at 1300
// is dropped and one at 1450 passes. The constructor's own fetch does not start this gap.
void CategorySelectionSheet::triggerRefresh() {
    const qint64 now = clock_->nowMs();
    if (lastRefresh_ && now - *lastRefresh_ < triggerGapMs) return;
    lastRefresh_ = now;
    query_.page = 1;
    bloc_->add(FetchCategories{query_, true});
}

// At the end of the list nothing is fetched, but the controller is still told, so that the frame's
// request gets an answer.
void CategorySelectionSheet::loadMore() {
    const CategoryState &state = bloc_->state();
    if (state.hasReachedMax) {
        controller_->loadNoData();
        return;
    }
    // A first page on its way (a search, a refresh) resets the frame when it lands.
    if (!state.isFetchingMore && state.status != CategoryStatus::loading) triggerLoadMore(true);
}

// Asks for the same page again. If page 2 failed, query_.page is already 2; advancing once more
// would ask for page 3 and leave out the 20 categories between.
void CategorySelectionSheet::retryLoadMore() {
    const CategoryState &state = bloc_->state();
    if (!state.isFetchingMore && state.status != CategoryStatus::loading) triggerLoadMore(false);
}

// The page number moves only after the time check, so a dropped request cannot skip a page. This
// gap is counted apart from that of refreshes.
void CategorySelectionSheet::triggerLoadMore(bool advance) {
    const qint64 now = clock_->nowMs();
    if (lastLoadMore_ && now - *lastLoadMore_ < triggerGapMs) return;
    lastLoadMore_ = now;
    if (advance) query_.page += 1;
    bloc_->add(FetchCategories{query_, true});
}

// Rendering comes first, so the rows and the has-more flag are up to date when the controller
// hears the outcome. Page 1 in query_ marks the state as the result of a refresh, a later page as
// that of a load.
void CategorySelectionSheet::onState(const CategoryState &state) {
    render(state);
    switch (frameReport(state, query_.page == 1)) {
    case FrameReport::none: break;
    case FrameReport::refreshCompleted: controller_->refreshCompleted(true); break;
    case FrameReport::refreshFailed: controller_->refreshFailed(); break;
    case FrameReport::loadCompleted: controller_->loadComplete(); break;
    case FrameReport::noMoreData: controller_->loadNoData(); break;
    case FrameReport::loadFailed: controller_->loadFailed(); break;
    }
}

// The full-page loading and error views appear only while there are no categories. With some in
// hand, a reload or a failure falls through and leaves the list visible; onState then passes the
// failure to the frame.
void CategorySelectionSheet::render(const CategoryState &state) {
    const bool nothing = state.categories.isEmpty();
    const bool waiting = state.status == CategoryStatus::loading || state.status == CategoryStatus::initial;
    if (waiting && nothing) {
        bodyMode_ = QStringLiteral("loading");
        stack_->setCurrentWidget(loading_);
        return;
    }
    if (state.status == CategoryStatus::failure && nothing) {
        // Repeated failures keep the panel that is already up. Once another mode has been shown,
        // the next failure builds a new panel with its own message.
        if (bodyMode_ != QLatin1String("error")) {
            QPointer<CategorySelectionSheet> self(this);
            showErrorPanel(errorSlot_, state.errorMessage, QStringLiteral("category.selection.load_failed"), [self] {
                if (self) self->triggerRefresh();
            });
        }
        bodyMode_ = QStringLiteral("error");
        stack_->setCurrentWidget(errorSlot_);
        return;
    }
    QList<CategoryModel> offered;
    for (const CategoryModel &category : state.categories)
        if (isOffered(category)) offered.append(category);
    const QString mode = offered.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
    refresher_->setHasMore(!state.hasReachedMax);
    // Comparing first spares the rows when a state changes only its status, such as a reload
    // starting. Coming from the loading or error view the mode differs, so the rows are built even
    // for an equal list.
    if (offered != offered_ || mode != bodyMode_) {
        offered_ = std::move(offered);
        bodyMode_ = mode;
        rebuildRows();
    }
    stack_->setCurrentWidget(refresher_);
}

// Replaces the whole column from offered_. The old widgets are deleted later, so rows_ is emptied
// at once and afterwards holds only the new rows.
void CategorySelectionSheet::rebuildRows() {
    QWidget *content = scroll_->widget();
    clearLayout(rowsColumn_);
    rows_.clear();
    if (offered_.isEmpty()) {
        // A box of its own inside the list keeps pulling to refresh possible.
        auto *box = new QWidget(content);
        box->setObjectName(QStringLiteral("category_empty"));
        box->setFixedHeight(320);
        auto *inner = new QVBoxLayout(box);
        // A search that finds nothing says so; only an unsearched list is really empty.
        const bool searched = query_.name && !query_.name->isEmpty();
        const QString key = searched ? QStringLiteral("category.list.no_match") : QStringLiteral("category.list.empty");
        auto *empty = new EmptyView(i18n(key), 120, box);
        setTranslatedText(empty->messageLabel(), key);
        inner->addWidget(empty);
        rowsColumn_->addWidget(box);
        rowsColumn_->addStretch(1);
        return;
    }
    QPointer<CategorySelectionSheet> self(this);
    for (qsizetype i = 0; i < offered_.size(); ++i) {
        // A copy, because the tap handler keeps it beyond this loop and offered_ may be replaced
        // meanwhile.
        const CategoryModel category = offered_.at(i);
        if (i > 0) rowsColumn_->addWidget(rowDivider(content));
        TapRow *row = selectionRow(category, options_.currentId && category.id == *options_.currentId, content);
        row->onTap = [self, category] {
            if (self) self->choose(category);
        };
        rowsColumn_->addWidget(row);
        rows_.append(row);
    }
    // Takes up the spare height, so that a few rows stay at the top instead of spreading out.
    rowsColumn_->addStretch(1);
}

// The answer is stored before closing, since show reads it as soon as the picker has closed.
// Outside a ModalSheet the choice is stored and nothing closes.
void CategorySelectionSheet::choose(const CategoryModel &category) {
    *chosen_ = category;
    if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(true);
}

} // namespace category

#include "moc_category_selection_sheet.cpp"
