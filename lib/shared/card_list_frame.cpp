/*
 * Builds the frame of a paged card list and maps card indexes onto lazily built rows of equal
 * cells. Width drives the layout: a resize or show picks columns and padding for the window's
 * class, and when either differs the derived view is asked to lay out again, which it answers
 * through setCards. That call fixes the column count for its rows, so later index arithmetic,
 * appends and sizing use the count the rows were built with, not the current one. The list then
 * asks for rows one at a time, and the derived view's builder makes their cards. Search, refresh,
 * load-more and add events reach the view through callbacks that fall silent once destruction
 * starts.
 */
#include "shared/card_list_frame.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_search_text_field.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/permission_checker.h"
#include "core/widgets/permission_guard.h"
#include "shared/centred_panel.h"
#include "shared/lazy_card_list.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr QChar kTuneGlyph{0xE429};
constexpr QChar kAddGlyph{0xE145};
constexpr int kCellGap = 14;
constexpr int kFooterRoom = 72;  // under the last row, clear of the add button
// Stands in for a one-column row's height until the row is built and measured.
constexpr int kListRowEstimate = 88;

// One row of the grid: its cards side by side in equal cells, as high as the cell's shape or the
// tallest card's least; in one column the card alone, as high as it asks.
class CardRow final : public QWidget {
public:
    // At least one column is kept because the cell arithmetic divides by it.
    CardRow(int columns, double aspect, QWidget *parent) : QWidget(parent), columns_(std::max(1, columns)), aspect_(aspect) {}

    // Cards fill the cells in the order they are added. No layout manages them, so each one is
    // placed here by hand.
    void add(QWidget *card) {
        if (!card) return;
        card->setParent(this);
        cards_ << card;
        // Measured before the row is first shown: with its style, as it will be drawn.
        card->ensurePolished();
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        card->show();
        place();
    }
    int count() const { return int(cards_.size()); }
    // Null for a column this row has no card in, as in a short last row, and for a card that has
    // since been destroyed.
    QWidget *card(int column) const { return column >= 0 && column < cards_.size() ? cards_.at(column).data() : nullptr; }

    bool hasHeightForWidth() const override { return true; }
    // The tallest need among the cards wins. With three columns, a width of 628 and an aspect of
    // 2.0, a cell is (628 - 28) / 3 = 200 wide, so the row is at least 100 high, and more if a
    // card's minimum size hint exceeds that.
    int heightForWidth(int width) const override {
        int height = 0;
        for (const auto &card : cards_) {
            if (!card) continue;
            if (columns_ > 1) {
                height = std::max({height, card->minimumSizeHint().height(), int(cellWidth(width) / aspect_)});
            } else {
                // A card without height-for-width, or one answering a negative height, falls back
                // to its size hint. The clamp then respects limits set on the card: one asking for
                // 70 with a minimum height of 88 gets 88.
                int asked = card->hasHeightForWidth() ? card->heightForWidth(width) : -1;
                if (asked < 0) asked = card->sizeHint().height();
                height = std::max(height, std::clamp(asked, card->minimumHeight(), card->maximumHeight()));
            }
        }
        return height;
    }
    QSize sizeHint() const override { return {width(), heightForWidth(width())}; }

protected:
    bool event(QEvent *event) override {
        // A card's size hint changed: the row's follows, which the list hears from its content.
        if (event->type() == QEvent::LayoutRequest) {
            place();
            updateGeometry();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        place();
    }

private:
    int cellWidth(int width) const { return std::max(1, (width - kCellGap * (columns_ - 1)) / columns_); }
    // Both edges are computed from the whole room instead of adding up a rounded cell width, so no
    // pixels are lost at the right. A width of 129 in three columns leaves a room of 101: the
    // cells span 0-33, 47-81 and 95-129, the last ending exactly at the row's edge.
    void place() {
        const int room = std::max(0, width() - kCellGap * (columns_ - 1));
        for (int i = 0; i < cards_.size(); ++i) {
            if (!cards_.at(i)) continue;
            // The cells share the room to the pixel, left to right.
            const int left = room * i / columns_ + kCellGap * i;
            const int right = room * (i + 1) / columns_ + kCellGap * i;
            cards_.at(i)->setGeometry(left, 0, right - left, height());
        }
    }

    int columns_;
    double aspect_;
    // Guarded pointers: a card destroyed on its own becomes null, the loops skip it, and the other
    // cards keep their cells.
    QList<QPointer<QWidget>> cards_;
};

// Holds the notice in the middle of what the view leaves under the margins.
class NoticeHolder final : public QWidget {
public:
    NoticeHolder(QWidget *notice, QWidget *parent) : QWidget(parent) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // Centre alignment keeps the notice at its own size; without it the layout would stretch
        // it over the holder.
        column->addWidget(notice, 0, Qt::AlignCenter);
    }
};

// Sized in pixels, so the glyph keeps its proportion to the fixed-size buttons whatever the font
// DPI.
QFont glyphFont(int pixels) {
    QFont font(materialIconFontFamily());
    font.setPixelSize(pixels);
    return font;
}

QString key(const char *name) { return QString::fromLatin1(name); }

} // namespace

// Only builds the widgets. The hooks are pure virtual and the derived view does not exist yet, so
// no layout is chosen here: columns_ and padding_ stay 0 until the first resize or show event.
CardListFrame::CardListFrame(Options options, QWidget *parent) : QWidget(parent), options_(std::move(options)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<CardListFrame> self(this);
    // The hooks are the view's: none runs once the view has begun to go.
    const auto live = [self] { return self && !self->closing_; };

    filter_ = new QToolButton;
    filter_->setObjectName(objectNamed("FilterButton"));
    filter_->setAutoRaise(true);
    filter_->setCursor(Qt::PointingHandCursor);
    filter_->setFixedSize(40, 40);
    filter_->setFont(glyphFont(22));
    filter_->setText(QString(kTuneGlyph));
    filter_->setToolTip(i18n(key(options_.keys.filterTip)));
    filter_->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; } QToolButton::menu-indicator { image: none; }"));
    column->addWidget(new CustomAppBar(i18n(key(options_.keys.title)), {filter_}, nullptr, this));

    AppSearchTextFieldOptions searchOptions;
    searchOptions.hint = i18n(key(options_.keys.searchHint));
    searchOptions.debounce = std::chrono::milliseconds(500);
    searchOptions.onChanged = [self, live](const QString &text) {
        if (live()) self->searchChanged(text);
    };
    search_ = new AppSearchTextField(std::move(searchOptions), this);
    search_->setObjectName(objectNamed("Search"));
    column->addWidget(search_);

    stage_ = new QWidget(this);
    stage_->setObjectName(objectNamed("Stage"));
    auto *stageColumn = new QVBoxLayout(stage_);
    stageColumn->setContentsMargins(0, 0, 0, 0);
    body_ = new QStackedWidget(stage_);
    stageColumn->addWidget(body_);
    column->addWidget(stage_, 1);

    loading_ = centredPanel(new LoadingWidget(options_.keys.loading ? std::optional<QString>(i18n(key(options_.keys.loading))) : std::nullopt, 80),
                       objectNamed("Loading"));
    body_->addWidget(loading_);
    // Without this panel the "empty" mode falls through to the refresher in showBody, where a
    // notice given to setCards can be seen.
    if (options_.keys.empty) {
        empty_ = centredPanel(new EmptyView(i18n(key(options_.keys.empty)), 120), objectNamed("Empty"));
        body_->addWidget(empty_);
    }

    list_ = new LazyCardList(kListRowEstimate, options_.listGap, nullptr, LazyCardList::RowHeights::measured);
    list_->setObjectName(objectNamed("Scroll"));
    list_->widget()->setObjectName(objectNamed("Grid"));
    // The viewport narrows when the scroll bar comes: the rows' estimate follows its width.
    list_->viewport()->installEventFilter(this);
    controller_ = options_.controller;
    if (!controller_) {
        controller_ = new EasyRefreshController(this);
        ownController_ = true;
    }
    // The clock is moved out of the options here, so options_.clock must not be read afterwards.
    refresher_ = new EasyRefresher(controller_, list_, options_.paging, nullptr, std::move(options_.clock));
    refresher_->setObjectName(objectNamed("Refresher"));
    refresher_->setOnRefresh([self, live] {
        if (live()) self->refreshPulled();
    });
    refresher_->setOnLoad([self, live] {
        if (live()) self->loadMoreAsked();
    });
    body_->addWidget(refresher_);

    add_ = new QPushButton;
    add_->setObjectName(objectNamed("AddButton"));
    add_->setProperty("variant", QStringLiteral("fab"));
    add_->setCursor(Qt::PointingHandCursor);
    add_->setFixedSize(56, 56);
    add_->setFont(glyphFont(26));
    add_->setText(QString(kAddGlyph));
    add_->setToolTip(i18n(key(options_.keys.addTip)));
    add_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px; }")
                            .arg(AppColorScheme::light().primary.name()));
    connect(add_, &QPushButton::clicked, this, [self, live] {
        if (live()) self->addClicked();
    });
    // The guard is a child of the stage but in no layout, which lets it float over the body;
    // placeAddButton sets its geometry.
    addGuard_ = new PermissionGuard(add_, options_.name, QStringLiteral("manage"), PermissionGuardMode::hide, stage_);
}

CardListFrame::~CardListFrame() {
    // Set before anything else: the derived part is already destroyed here, so a callback arriving
    // during dispose() would end in a pure virtual call. A controller supplied from outside is
    // left to its owner.
    closing_ = true;
    if (ownController_) controller_->dispose();
}

QString CardListFrame::objectNamed(const char *suffix) const { return options_.name + QLatin1String(suffix); }

CardListFrame::Layout CardListFrame::layoutFor(WindowClass windowClass) const {
    switch (windowClass) {
    case WindowClass::desktop: return options_.layouts.desktop;
    case WindowClass::tablet: return options_.layouts.tablet;
    case WindowClass::mobile: break;
    }
    return options_.layouts.mobile;
}

// Panels appear only when there is nothing to show: a reload or failure with cards present keeps
// the cards. Loading is tested first, so a retry after a failure shows the loading panel instead
// of the error.
QString CardListFrame::modeFor(bool loading, bool failed, bool none) const {
    if (loading && none) return QStringLiteral("loading");
    if (failed && none) return QStringLiteral("error");
    if (none) return QStringLiteral("empty");
    return columns_ > 1 ? QStringLiteral("grid") : QStringLiteral("list");
}

// The requested mode is recorded even if its panel does not exist. "error" before any
// setErrorPanel, or "empty" without an empty key, shows the refresher while bodyMode() still
// answers the requested name.
void CardListFrame::showBody(const QString &mode) {
    bodyMode_ = mode;
    if (mode == QLatin1String("loading")) body_->setCurrentWidget(loading_);
    else if (mode == QLatin1String("error") && error_) body_->setCurrentWidget(error_);
    else if (mode == QLatin1String("empty") && empty_) body_->setCurrentWidget(empty_);
    else body_->setCurrentWidget(refresher_);
}

// Does not switch the body. If the old panel was on display, removing it makes the stack show
// another page, so showBody has to follow for the new panel to be seen.
void CardListFrame::setErrorPanel(QWidget *panel) {
    if (error_) {
        body_->removeWidget(error_);
        // Deferred, because the call may come from a handler of a control inside the old panel.
        error_->deleteLater();
    }
    error_ = centredPanel(panel, objectNamed("Error"));
    body_->addWidget(error_);
}

QWidget *CardListFrame::gridWidget() const { return list_->widget(); }

QWidget *CardListFrame::cardWidget(int index) const {
    if (index < 0 || index >= cardCount_) return nullptr;
    // The cast holds because buildRow makes every row of this list as a CardRow. With three
    // columns, index 7 is row 2, column 1.
    const auto *row = static_cast<CardRow *>(list_->rowWidget(index / rowColumns_));
    return row ? row->card(index % rowColumns_) : nullptr;
}

void CardListFrame::showCard(int index) {
    if (index >= 0 && index < cardCount_) list_->showRow(index / rowColumns_);
}

// The last row may be short: with 7 cards in three columns, row 2 covers only index 6. cardCount_
// is read at build time, so a row first built after an append includes the added cards.
QWidget *CardListFrame::buildRow(int row, QWidget *parent) {
    auto *cards = new CardRow(rowColumns_, cellAspect(rowColumns_), parent);
    const int end = std::min(cardCount_, (row + 1) * rowColumns_);
    for (int i = row * rowColumns_; i < end; ++i) cards->add(build_(i, cards));
    return cards;
}

void CardListFrame::setCards(int count, CardBuilder build, QWidget *notice) {
    // Read before the rows are emptied, as the shorter content would pull the scroll position
    // back. It is restored at the end, once the new rows give the bar its range again.
    const int scrolled = list_->verticalScrollBar()->value();
    cardCount_ = std::max(0, count);
    // Fixed for all rows of this set. columns_ may change before the view sets its cards again,
    // and is still 0 before the first layout.
    rowColumns_ = std::max(1, columns_);
    build_ = std::move(build);
    const bool grid = rowColumns_ > 1;
    // The old rows go first, so the new margins measure none of them.
    list_->setRows(0, {});
    list_->setRowMargins(QMargins(padding_, cardsTop(), padding_, padding_ + kFooterRoom));
    list_->setSpacing(grid ? kCellGap : options_.listGap);
    notice_ = cardCount_ == 0 && notice ? new NoticeHolder(notice, list_->widget()) : nullptr;
    // The notice belongs to this call even when cards make it unnecessary, so it is disposed of
    // here.
    if (!notice_ && notice) notice->deleteLater();
    list_->setHeader(notice_);
    // Comes before the rows are set, so they start from the right height estimate.
    sizeCards();
    QPointer<CardListFrame> self(this);
    // Rounds up: 7 cards in three columns make 3 rows. The guarded pointer makes the builder
    // answer null once the frame is gone.
    list_->setRows((cardCount_ + rowColumns_ - 1) / rowColumns_, [self](int row, QWidget *parent) -> QWidget * {
        return self ? self->buildRow(row, parent) : nullptr;
    });
    list_->verticalScrollBar()->setValue(scrolled);
}

// Needs an earlier setCards, whose builder and column count it reuses. Going from 7 to 11 cards in
// three columns, cards 7 and 8 fill old row 2 and one new row takes 9 and 10. If the old last row
// is not built yet, buildRow adds its share later from the raised cardCount_.
void CardListFrame::appendCards(int count) {
    if (count <= 0 || !build_) return;
    const int from = cardCount_;
    const int oldRows = (from + rowColumns_ - 1) / rowColumns_;
    cardCount_ += count;
    // A built last row with room takes its share of the new cards at once.
    if (auto *last = static_cast<CardRow *>(list_->rowWidget(oldRows - 1)); last && from % rowColumns_ != 0) {
        const int end = std::min(cardCount_, oldRows * rowColumns_);
        for (int i = from; i < end; ++i) last->add(build_(i, last));
        // A card more may raise the row: the list measures it again.
        QCoreApplication::postEvent(last, new QEvent(QEvent::LayoutRequest));
    }
    list_->appendRows((cardCount_ + rowColumns_ - 1) / rowColumns_ - oldRows);
}

void CardListFrame::sizeCards() {
    // Viewport resizes can still arrive during teardown, when cellAspect and cardsTop can no
    // longer reach the derived view.
    if (closing_) return;
    const int columns = std::max(1, rowColumns_);
    const int available = std::max(1, list_->viewport()->width() - 2 * padding_);
    // A viewport 1000 wide with padding 32 and three columns leaves 936, so a cell is (936 - 28) /
    // 3 = 302 wide; an aspect of 1.5 gives an estimate of 201.
    const int cellWidth = std::max(1, (available - kCellGap * (columns - 1)) / columns);
    // Rows not built yet count as a cell's height, so the scroll range is near the true one.
    list_->setRowHeight(columns > 1 ? int(cellWidth / cellAspect(columns)) : kListRowEstimate);
    // Subtracts the same top and bottom margins setCards gives the rows, so the notice fills the
    // view without needing to scroll.
    if (notice_) notice_->setMinimumHeight(std::max(0, list_->viewport()->height() - cardsTop() - padding_ - kFooterRoom));
}

// Answers yes when no checker is found around this widget; otherwise the checker decides on
// "manage" for the resource named in the options.
bool CardListFrame::mayManage() const {
    const auto checker = HolderScope::find<PermissionChecker>(this);
    return !checker || checker->hasPermission(QStringLiteral("manage"), options_.name);
}

// The class comes from the whole window's width, not the frame's own. The new values are stored
// before relayout(), because setCards reads them. With both unchanged, only the estimates and the
// notice are resized and the built cards stay.
void CardListFrame::applyWidth() {
    if (closing_) return;
    const Layout layout = layoutFor(windowClassFor(window() ? window()->width() : width()));
    const bool changed = layout.columns != columns_ || layout.margin != padding_;
    columns_ = layout.columns;
    padding_ = layout.margin;
    search_->layout()->setContentsMargins(padding_, 8, padding_, 14);
    if (changed) relayout();
    else sizeCards();
}

// Runs after applyWidth, since without an explicit inset the side padding is used. On an 800 by
// 600 stage with inset 24, a guard hinting 56 by 56 lands at 720, 520. Raising it keeps it above
// the body, its sibling.
void CardListFrame::placeAddButton() {
    const int inset = options_.addInset.value_or(padding_);
    const QSize size = addGuard_->sizeHint();
    addGuard_->setGeometry(stage_->width() - size.width() - inset, stage_->height() - size.height() - inset, size.width(),
                           size.height());
    addGuard_->raise();
}

void CardListFrame::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyWidth();
    placeAddButton();
}

void CardListFrame::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    applyWidth();
    placeAddButton();
}

// Only observes the resize; the event still goes on to the viewport.
bool CardListFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched == list_->viewport() && event->type() == QEvent::Resize) sizeCards();
    return QWidget::eventFilter(watched, event);
}

#include "moc_card_list_frame.cpp"
