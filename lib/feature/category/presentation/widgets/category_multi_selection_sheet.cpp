/*
 * Lists categories page by page with check boxes, narrows them by a search text, and gathers up to
 * maxSelection of them in selected_. Fetches leave as FetchCategories events built from query_;
 * the states that come back pass through onState(), which redraws the body and then tells the
 * paging frame how the fetch ended. Taps on a row, its box or a chip's remove button all meet in
 * toggle(), and renderSelection() redraws what depends on the choice. confirm() puts the list into
 * answer_, which the show() coroutine shares and reads after the sheet has closed.
 */
#include "feature/category/presentation/widgets/category_multi_selection_sheet.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/refresh_bloc.h"
#include "core/widgets/refresh_clock.h"
#include "core/widgets/retranslate.h"
#include "feature/category/presentation/category_bloc.h"
#include "feature/category/presentation/widgets/category_picker_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace category {

namespace {

using namespace picker_parts;

QString maxText() { return QString::number(CategoryMultiSelectionSheet::maxSelection); }

// QColor::name() leaves the alpha out by default, so the parts are written one by one: red 10,
// green 20, blue 30 at 0.3 gives "rgba(10,20,30,0.3)".
QString rgba(const QColor &color, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

} // namespace

// Members are initialised in the order the header declares them, so clock_ already holds the given
// or the system clock when searchPause_ is built from it. The body builds the widgets first, then
// listens to the bloc, and fetches last.
CategoryMultiSelectionSheet::CategoryMultiSelectionSheet(std::shared_ptr<CategoryBloc> bloc, QList<CategoryModel> selection,
                                                         std::shared_ptr<RefreshClock> clock, QWidget *parent)
    : QWidget(parent), bloc_(std::move(bloc)), refresh_(std::make_shared<RefreshBloc>()),
      clock_(clock ? std::move(clock) : RefreshClock::system()), searchPause_(std::make_unique<SearchPause>(clock_)),
      selected_(std::move(selection)) {
    setObjectName(QStringLiteral("CategoryMultiSelectionSheet"));
    const AppColorScheme c = AppColorScheme::light();
    // Besides asking for the first page, this number is what onState() later reads to tell a new
    // list from a further page.
    query_.page = 1;
    query_.limit = kPageSize;
    // The callbacks below may be held by objects that outlive the sheet; the QPointer turns null
    // once the sheet is destroyed, and each callback checks it first.
    QPointer<CategoryMultiSelectionSheet> self(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("sheet_header"));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(20, 0, 12, 8);
    auto *titleRow = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(header);
    setTranslatedText(title, QStringLiteral("category.multi_selection.title"));
    title->setObjectName(QStringLiteral("sheet_title"));
    title->setStyleSheet(QStringLiteral("QLabel { font-size: 22px; font-weight: 700; }"));
    auto *subtitle = new QLabel(header);
    const auto subtitleText = [subtitle] {
        subtitle->setText(i18n(QStringLiteral("category.multi_selection.subtitle"), {{QStringLiteral("max"), maxText()}}));
    };
    subtitleText();
    onLanguageChange(subtitle, subtitleText);
    subtitle->setObjectName(QStringLiteral("sheet_subtitle"));
    subtitle->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(c.onSurfaceVariant.name()));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    titleRow->addLayout(titles, 1);
    close_ = picker_parts::closeButton(this);
    titleRow->addWidget(close_, 0, Qt::AlignTop);
    headerColumn->addLayout(titleRow);
    search_ = picker_parts::searchField(false, [self](const QString &text) {
        if (self) self->onSearchChanged(text);
    }, header);
    headerColumn->addWidget(search_);
    column->addWidget(header);
    column->addWidget(rowDivider(this));

    strip_ = new QFrame(this);
    strip_->setObjectName(QStringLiteral("selection_strip"));
    // The id selector keeps the background on the strip itself. A bare QFrame rule would also
    // colour the labels and chips inside, as QLabel is a QFrame too.
    strip_->setStyleSheet(QStringLiteral("QFrame#selection_strip { background: %1; }").arg(rgba(c.primaryContainer, 0.3)));
    auto *stripRow = new QHBoxLayout(strip_);
    stripRow->setContentsMargins(16, 8, 16, 8);
    stripRow->setSpacing(10);
    count_ = new QLabel(strip_);
    count_->setObjectName(QStringLiteral("selection_count"));
    count_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 2px 8px; "
                                         "font-size: 12px; font-weight: 700; }")
                              .arg(c.primary.name(), c.onPrimary.name()));
    stripRow->addWidget(count_);
    auto *chipsScroll = new QScrollArea(strip_);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With a fixed height and sideways scrolling, the strip keeps its height however many chips
    // are added.
    chipsScroll->setFixedHeight(40);
    chipsScroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *chipsHolder = new QWidget(chipsScroll);
    chipsRow_ = new QHBoxLayout(chipsHolder);
    chipsRow_->setContentsMargins(0, 0, 0, 0);
    chipsRow_->setSpacing(8);
    chipsScroll->setWidget(chipsHolder);
    stripRow->addWidget(chipsScroll, 1);
    column->addWidget(strip_);

    auto *body = new QWidget(this);
    stack_ = new QStackedLayout(body);
    auto *loading = new LoadingWidget(i18n(QStringLiteral("category.selection.loading")), 80, body);
    setTranslatedText(loading->messageLabel(), QStringLiteral("category.selection.loading"));
    loading_ = loading;
    errorSlot_ = new QWidget(body);
    // The layout installs itself on the slot. showErrorPanel() clears and fills slot->layout(), so
    // the slot needs one before the first failure.
    new QVBoxLayout(errorSlot_);
    auto *empty = new EmptyView(i18n(QStringLiteral("category.list.empty")), 120, body);
    setTranslatedText(empty->messageLabel(), QStringLiteral("category.list.empty"));
    empty_ = empty;
    empty_->setObjectName(QStringLiteral("category_empty"));
    // rowList() also sets rowsColumn_, through its reference parameter; rebuildRows() later fills
    // that column.
    scroll_ = rowList(rowsColumn_);
    // Pull-down refresh is off, so the frame serves to fetch further pages. Its controller comes
    // from refresh_, the same object onState() reports each outcome to.
    refresher_ = new EasyRefresher(refresh_->controller().get(), scroll_,
                                   {.enableRefresh = false, .hasMore = true, .headerExtent = 72, .triggerDistance = 68,
                                    .loadMoreOffset = 160},
                                   body, clock_);
    followPaging(refresher_, this);
    stack_->addWidget(loading_);
    stack_->addWidget(errorSlot_);
    stack_->addWidget(empty_);
    stack_->addWidget(refresher_);
    column->addWidget(body, 1);

    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(16, 8, 16, 16);
    confirm_ = new QPushButton(this);
    confirm_->setObjectName(QStringLiteral("confirm_button"));
    confirm_->setProperty("variant", "filled");
    confirm_->setMinimumHeight(48);
    confirm_->setCursor(Qt::PointingHandCursor);
    connect(confirm_, &QPushButton::clicked, this, [self] {
        if (self) self->confirm();
    });
    footer->addWidget(confirm_);
    column->addLayout(footer);

    // Listening starts before the fetch at the end of the constructor, so the states that fetch
    // leads to are seen here.
    bloc_->listen(this, [self](const CategoryState &, const CategoryState &state) {
        if (self) self->onState(state);
    });
    // The confirm label is worded by the selection's size.
    onLanguageChange(this, [self] {
        if (self) self->renderSelection();
    });
    // No rows exist yet, so this sets up the strip, the chips and the confirm button for the
    // selection passed in, before any category has been loaded.
    renderSelection();
    render(bloc_->state());
    bloc_->add(FetchCategories{query_, false});
}

// The search pause goes first, so that a waiting search cannot add an event to a bloc that is
// already closed. The sheet closes the bloc it was given, although the pointer is shared, so a
// caller should not go on using that bloc elsewhere.
CategoryMultiSelectionSheet::~CategoryMultiSelectionSheet() {
    searchPause_.reset();
    refresh_->close();
    bloc_->close();
}

QCoro::Task<std::optional<QList<CategoryModel>>> CategoryMultiSelectionSheet::show(QWidget *context,
                                                                                   QList<CategoryModel> selection) {
    // A null clock makes the constructor fall back to the system clock.
    return show(context, std::move(selection), nullptr);
}

QCoro::Task<std::optional<QList<CategoryModel>>> CategoryMultiSelectionSheet::show(QWidget *context,
                                                                                   QList<CategoryModel> selection,
                                                                                   std::shared_ptr<RefreshClock> clock) {
    auto *content = new CategoryMultiSelectionSheet(picker_parts::ownCategoryBloc(), std::move(selection), std::move(clock));
    // Taken before the wait, because the sheet and its content may be gone when the coroutine
    // resumes. The shared optional stays empty unless confirm() has filled it.
    auto answer = content->answer_;
    co_await presentPicker(context, content);
    co_return *answer;
}

QList<QWidget *> CategoryMultiSelectionSheet::chips() const {
    QList<QWidget *> out;
    for (const auto &chip : chips_)
        if (chip) out.append(chip);
    return out;
}

QList<QWidget *> CategoryMultiSelectionSheet::rows() const {
    QList<QWidget *> out;
    for (const Row &row : rows_)
        if (row.frame) out.append(row.frame);
    return out;
}

// Only listed rows are searched, so a category that is chosen but hidden by the current search
// gives null.
QCheckBox *CategoryMultiSelectionSheet::checkBoxOf(const QString &categoryId) const {
    for (const Row &row : rows_)
        if (row.category.id == categoryId) return row.box;
    return nullptr;
}

// Compares ids alone, so a chosen category is still recognised when a later fetch brings it with
// another name or description.
bool CategoryMultiSelectionSheet::isSelected(const QString &id) const {
    return std::any_of(selected_.begin(), selected_.end(), [&id](const CategoryModel &c) { return c.id == id; });
}

// Unchoosing is tried first and therefore works at the limit too. A new category goes to the end,
// which keeps selected_ in the order of choosing.
void CategoryMultiSelectionSheet::toggle(const CategoryModel &category) {
    if (isSelected(category.id)) {
        selected_.removeIf([&category](const CategoryModel &c) { return c.id == category.id; });
    } else if (selected_.size() < maxSelection) {
        selected_.append(category);
    } else {
        // With ten chosen, renderSelection() has disabled the unchosen boxes, so this is reached
        // by a tap on the row or a direct call. No box has flipped, and nothing needs redrawing
        // before the return.
        AppMessage::warning(this, i18n(QStringLiteral("category.multi_selection.max_allowed"), {{QStringLiteral("max"), maxText()}}));
        return;
    }
    renderSelection();
}

void CategoryMultiSelectionSheet::loadMore() {
    // A first page on its way (a search) resets the frame when it lands; the page stays its own.
    if (bloc_->state().status == CategoryStatus::loading) return;
    // Raised before the fetch, so query_ names the page on its way: from 1 to 2. onState() then
    // reports a further page rather than a refresh, and retryLoadMore() can repeat the query
    // unchanged.
    query_.page += 1;
    bloc_->add(FetchCategories{query_, false});
}

void CategoryMultiSelectionSheet::retryLoadMore() {
    if (bloc_->state().status == CategoryStatus::loading) return;
    // The page that failed is asked for again; the query already names it.
    bloc_->add(FetchCategories{query_, false});
}

void CategoryMultiSelectionSheet::onSearchChanged(const QString &text) {
    QPointer<CategoryMultiSelectionSheet> self(this);
    // Each change of the text replaces the waiting search, so quick typing leads to one fetch,
    // with the last text.
    searchPause_->restart([self, text] {
        if (!self) return;
        // An emptied field removes the name filter instead of searching for an empty name.
        self->query_.name = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        // A new text starts a new list; without this, a search made on page 3 would ask for page 3
        // of the new matches.
        self->query_.page = 1;
        self->bloc_->add(FetchCategories{self->query_, false});
    });
}

void CategoryMultiSelectionSheet::onState(const CategoryState &state) {
    render(state);
    // The state does not say which page it belongs to, so query_ supplies that. A success on page
    // 2 with hasReachedMax becomes NoMoreData, while a failure on page 1 becomes RefreshFailed.
    switch (frameReport(state, query_.page == 1)) {
    case FrameReport::none: break;
    case FrameReport::refreshCompleted: refresh_->add(RefreshCompleted{}); break;
    case FrameReport::refreshFailed: refresh_->add(RefreshFailed{}); break;
    case FrameReport::loadCompleted: refresh_->add(LoadMoreCompleted{}); break;
    case FrameReport::noMoreData: refresh_->add(NoMoreData{}); break;
    case FrameReport::loadFailed: refresh_->add(LoadFailed{}); break;
    }
}

// Rows take precedence over the status: once categories are present, a loading or failed state
// keeps the list on screen, and the frame alone reports the failed page. The loading and error
// views appear only when there is nothing to list.
void CategoryMultiSelectionSheet::render(const CategoryState &state) {
    const bool nothing = state.categories.isEmpty();
    const bool waiting = state.status == CategoryStatus::loading || state.status == CategoryStatus::initial;
    QString mode;
    if (waiting && nothing) {
        mode = QStringLiteral("loading");
        stack_->setCurrentWidget(loading_);
    } else if (state.status == CategoryStatus::failure && nothing) {
        // A repeated failure state keeps the panel already on show. A loading state in between
        // changes bodyMode_, so the next failure builds a fresh panel with its own message.
        if (bodyMode_ != QLatin1String("error")) {
            QPointer<CategoryMultiSelectionSheet> self(this);
            showErrorPanel(errorSlot_, state.errorMessage, QStringLiteral("category.list.load_failed"), [self] {
                if (self) self->bloc_->add(FetchCategories{self->query_, false});
            });
        }
        mode = QStringLiteral("error");
        stack_->setCurrentWidget(errorSlot_);
    } else if (nothing) {
        mode = QStringLiteral("empty");
        stack_->setCurrentWidget(empty_);
    } else {
        mode = QStringLiteral("list");
        // A state that carries the same categories, such as one that only changes the status,
        // leaves the row widgets in place. Coming from another mode rebuilds them in any case.
        if (state.categories != listed_ || bodyMode_ != mode) rebuildRows(state.categories);
        stack_->setCurrentWidget(refresher_);
    }
    // Stored last, since the checks above compare with the mode of the previous state.
    bodyMode_ = mode;
}

void CategoryMultiSelectionSheet::rebuildRows(const QList<CategoryModel> &categories) {
    listed_ = categories;
    clearLayout(rowsColumn_);
    rows_.clear();
    QWidget *content = scroll_->widget();
    const AppColorScheme c = AppColorScheme::light();
    QPointer<CategoryMultiSelectionSheet> self(this);
    for (qsizetype i = 0; i < categories.size(); ++i) {
        // A copy, because the handlers below capture it and may run after the caller's list has
        // changed.
        const CategoryModel category = categories.at(i);
        // The divider starts under the texts: 16 left margin, 40 icon and 16 spacing make 72. It
        // stands between rows only, so three rows get two dividers.
        if (i > 0) rowsColumn_->addWidget(rowDivider(content, 72, 16));
        auto *frame = new TapRow(content);
        frame->setObjectName(QStringLiteral("category_row"));
        auto *line = new QHBoxLayout(frame);
        line->setContentsMargins(16, 8, 12, 8);
        line->setSpacing(16);
        line->addWidget(categoryIcon(category, 40, true, 6, frame));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // A category without ancestors gives null here, and the row then begins with its name.
        if (QLabel *path = categoryPath(category, 11, frame)) texts->addWidget(path);
        auto *name = new QLabel(category.name, frame);
        name->setObjectName(QStringLiteral("category_name"));
        // Lets the press through to the TapRow behind, so that a tap on the text counts as a tap
        // on the row.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        if (category.description && !category.description->isEmpty()) {
            auto *description = new OneLineLabel(*category.description, frame);
            description->setObjectName(QStringLiteral("category_description"));
            description->setAttribute(Qt::WA_TransparentForMouseEvents);
            description->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; color: %1; }").arg(c.onSurfaceVariant.name()));
            texts->addWidget(description);
        }
        line->addLayout(texts, 1);
        auto *box = new QCheckBox(frame);
        box->setObjectName(QStringLiteral("category_check"));
        line->addWidget(box);
        // The box reports a click of its own; the sheet decides what it shows.
        connect(box, &QCheckBox::clicked, this, [self, category] {
            if (self) self->toggle(category);
        });
        frame->onTap = [self, category] {
            if (self) self->toggle(category);
        };
        rowsColumn_->addWidget(frame);
        rows_.append(Row{category, frame, name, box});
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading its rows.
    rowsColumn_->addStretch(1);
    // New boxes start unchecked; this marks the rows already in selected_, which is how a choice
    // survives a search or a further page.
    renderSelection();
}

// Redraws rows, strip, chips and confirm button from selected_, and changes no selection itself.
// It runs after each accepted toggle, after the rows are rebuilt and on a language change.
void CategoryMultiSelectionSheet::renderSelection() {
    const AppColorScheme c = AppColorScheme::light();
    const bool full = selected_.size() >= maxSelection;
    for (const Row &row : rows_) {
        if (!row.frame) continue;
        const bool chosen = isSelected(row.category.id);
        row.box->setChecked(chosen);
        // At 10 of 10 the chosen boxes stay enabled, so that one can be unchecked to make room;
        // the others are disabled until then.
        row.box->setEnabled(chosen || !full);
        QFont font = row.name->font();
        font.setWeight(chosen ? QFont::DemiBold : QFont::Normal);
        row.name->setFont(font);
        row.frame->setStyleSheet(chosen ? QStringLiteral("QFrame#category_row { background: %1; }").arg(rgba(c.primaryContainer, 0.15))
                                        : QString());
    }

    strip_->setVisible(!selected_.isEmpty());
    count_->setText(QStringLiteral("%1/%2").arg(selected_.size()).arg(maxSelection));
    // The click that led here may come from a remove button inside one of these chips.
    // clearLayout() defers the deletion, so that button outlives its own handler.
    clearLayout(chipsRow_);
    chips_.clear();
    QWidget *holder = chipsRow_->parentWidget();
    QPointer<CategoryMultiSelectionSheet> self(this);
    for (const CategoryModel &category : selected_) {
        auto *chip = new QFrame(holder);
        chip->setObjectName(QStringLiteral("selection_chip"));
        chip->setStyleSheet(QStringLiteral("QFrame#selection_chip { background: %1; border: 1px solid %2; border-radius: 14px; }")
                                .arg(c.surface.name(), c.outlineVariant.name()));
        auto *line = new QHBoxLayout(chip);
        line->setContentsMargins(10, 2, 4, 2);
        line->setSpacing(4);
        auto *name = new QLabel(category.name, chip);
        name->setObjectName(QStringLiteral("chip_name"));
        name->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; background: transparent; border: none; }"));
        line->addWidget(name);
        auto *remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("chip_remove"));
        remove->setAutoRaise(true);
        remove->setFixedSize(20, 20);
        remove->setIcon(materialGlyphIcon(glyph::close, c.onSurfaceVariant, 14));
        // Captured by value, since toggle() takes this category out of selected_ while still
        // comparing with its id; a reference into that list would not hold.
        connect(remove, &QToolButton::clicked, this, [self, category] {
            if (self) self->toggle(category);
        });
        line->addWidget(remove);
        chipsRow_->addWidget(chip);
        chips_.append(chip);
    }
    chipsRow_->addStretch(1);

    const int count = int(selected_.size());
    confirm_->setEnabled(count > 0);
    if (count == 0) {
        confirm_->setIcon(materialGlyphIcon(glyph::category, c.onSurfaceVariant, 20));
        confirm_->setText(i18n(QStringLiteral("category.multi_selection.confirm_select_min")));
    } else {
        confirm_->setIcon(materialGlyphIcon(glyph::checkCircle, c.primary, 20));
        // The wording has separate keys for one and for several: a count of 1 takes
        // confirm_single, 2 and more take confirm_multi.
        const QString key = count == 1 ? QStringLiteral("category.multi_selection.confirm_single")
                                       : QStringLiteral("category.multi_selection.confirm_multi");
        confirm_->setText(i18n(key, {{QStringLiteral("count"), QString::number(count)}}));
    }
}

// Stores the answer before closing, because closing lets show() resume and read it. The value
// given to closeWith() is not what the caller receives; presentPicker() drops it. An empty choice
// does nothing, in step with the disabled button.
void CategoryMultiSelectionSheet::confirm() {
    if (selected_.isEmpty()) return;
    *answer_ = QList<CategoryModel>(selected_);
    if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(true);
}

} // namespace category

#include "moc_category_multi_selection_sheet.cpp"
