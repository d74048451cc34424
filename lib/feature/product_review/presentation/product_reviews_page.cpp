/*
 * Shows the review inbox as one of three stacked bodies: loading skeletons, an error with a retry
 * button, or a refreshable list of cards under a summary and filter controls. The page looks up
 * the repository, creates the cubit, builds the view and then starts the first load. From there
 * user actions go to the cubit, and its states come back through one listener, which runs render
 * and then afterLoad. The view keeps a copy of the summary and reviews it last drew and compares
 * new states with them, so unchanged parts stay as they are. Coroutines hold the view by QPointer
 * and the cubit by shared_ptr, because the screen can close while they wait.
 */
#include "feature/product_review/presentation/product_reviews_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/paged_list_steps.h"
#include "core/widgets/refresh_clock.h"
#include "feature/product_review/presentation/widgets/reply_dialog.h"
#include "feature/product_review/presentation/widgets/review_card.h"
#include "feature/product_review/presentation/widgets/review_filter_sheet.h"
#include "feature/product_review/presentation/widgets/review_style.h"
#include "feature/product_review/presentation/widgets/review_summary_card.h"
#include "shared/lazy_card_list.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace product_review {

namespace {

constexpr const char *kReviewsLog = "[ProductReviewsPage]";

// Side margin of the card rows in pixels; rebuildResults adds it to the style's own layout margin.
int sideMarginOf(ReviewsLayout layout) {
    switch (layout) {
    case ReviewsLayout::mobile: return 12;
    case ReviewsLayout::tabletPortrait: return 20;
    case ReviewsLayout::tabletLandscape: return 28;
    case ReviewsLayout::desktop: return 32;
    }
    // Reached by a value outside the cases above, which then gets the mobile margin.
    return 12;
}

// Whether the summary and the controls share a row. These are the same two layouts that get more
// than one card column in reviewColumnsOf.
bool sideBySide(ReviewsLayout layout) {
    return layout == ReviewsLayout::tabletLandscape || layout == ReviewsLayout::desktop;
}

// A placeholder card of the loading view whose blocks pulse while it is shown.
class SkeletonCard final : public QFrame {
public:
    explicit SkeletonCard(QWidget *parent) : QFrame(parent) {
        setObjectName(QStringLiteral("review_skeleton"));
        setProperty("card", true);
        // Has to hold the shapes drawn in paintEvent, the lowest of which ends at 126 + 28 = 154.
        setFixedHeight(168);
        pulse_ = new QVariantAnimation(this);
        pulse_->setDuration(2200);
        // The first and last key values are equal, so the endless loop (count -1) restarts without
        // a visible jump.
        pulse_->setKeyValueAt(0.0, 0.05);
        pulse_->setKeyValueAt(0.5, 0.12);
        pulse_->setKeyValueAt(1.0, 0.05);
        pulse_->setLoopCount(-1);
        connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            opacity_ = value.toDouble();
            update();
        });
        pulse_->start();
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        QFrame::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The opacity becomes an alpha out of 255: 0.05 gives 12 and the peak of 0.12 gives 30.
        p.setBrush(QColor(0, 0, 0, int(opacity_ * 255)));
        const int w = width();
        p.drawEllipse(QRectF(16, 16, 36, 36));
        p.drawRoundedRect(QRectF(62, 18, w * 0.35, 12), 6, 6);
        p.drawRoundedRect(QRectF(62, 38, w * 0.2, 10), 5, 5);
        // Three text lines at y 66, 84 and 102, the last one shorter. On a card 332 px wide they
        // are 300, 300 and 180 px long.
        for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(16, 66 + i * 18, (w - 32) * (i == 2 ? 0.6 : 1.0), 10), 5, 5);
        p.drawRoundedRect(QRectF(16, 126, 150, 28), 14, 14);
    }

private:
    QVariantAnimation *pulse_ = nullptr;
    double opacity_ = 0.05;
};

// A picture on black that the wheel zooms between 1 and 4 times.
class ZoomableImage final : public QWidget {
public:
    ZoomableImage(const QString &url, QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("review_image_viewer"));
        // Makes Qt fill the widget with the palette's Window colour, which is set to black just
        // below.
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Qt::black);
        setPalette(palette);
        image_ = new AppNetworkImage(url, {.width = std::nullopt, .height = std::nullopt, .fit = ImageFit::contain}, this);
        setMinimumSize(240, 240);
    }
    double zoom() const { return zoom_; }

protected:
    QSize sizeHint() const override { return {900, 700}; }
    void resizeEvent(QResizeEvent *) override { place(); }
    // The two steps are reciprocals, so one notch in and one out cancel: 1.0 to 1.25 and back to
    // 1.0. At the limits the clamp cuts the step short: six notches up reach about 3.81 and the
    // seventh stops at 4.0.
    void wheelEvent(QWheelEvent *event) override {
        const double step = event->angleDelta().y() > 0 ? 1.25 : 0.8;
        zoom_ = std::clamp(zoom_ * step, 1.0, 4.0);
        place();
        // Keeps the wheel from travelling on to a parent widget, which could scroll on it.
        event->accept();
    }

private:
    // Zooms by making the image widget larger than this one and centring it; what sticks out is
    // clipped. At 900 x 700 and zoom 2 the image is 1800 x 1400, placed at (-450, -350). Must run
    // after a change of size or zoom.
    void place() {
        const QSize scaled = size() * zoom_;
        image_->setGeometry((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                            scaled.height());
    }
    AppNetworkImage *image_ = nullptr;
    double zoom_ = 1.0;
};

// Centred icon, title and text for the error and empty views. The text label starts empty and is
// handed back through `text`, which must not be null; the caller fills it. Callers cast the box's
// layout to QVBoxLayout to add a button below, so it has to stay of that type.
QWidget *stateMessage(QChar icon, const QString &title, QLabel **text, QWidget *parent) {
    const AppColorScheme c = AppColorScheme::light();
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(10);
    column->addWidget(reviewGlyphLabel(icon, c.onSurfaceVariant, 56, box), 0, Qt::AlignHCenter);
    auto *heading = reviewText(title, 18, 700, c.onSurface, box);
    heading->setObjectName(QStringLiteral("state_title"));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    *text = reviewText(QString(), 14, 400, c.onSurfaceVariant, box);
    (*text)->setObjectName(QStringLiteral("state_text"));
    (*text)->setAlignment(Qt::AlignCenter);
    (*text)->setWordWrap(true);
    column->addWidget(*text);
    return box;
}

// Sends a new reply or changes the existing one, as `hadReply` says. The parameters are taken by
// value so that they live in the coroutine across the wait. An exception from the cubit skips the
// success message and reaches whoever awaits the returned task.
QCoro::Task<> submitReply(QPointer<ProductReviewsView> view, std::shared_ptr<ProductReviewCubit> cubit, bool hadReply,
                          QString reviewId, QString text) {
    if (hadReply) {
        auto call = cubit->updateReply(reviewId, text);
        co_await std::move(call);
    } else {
        auto call = cubit->replyToReview(reviewId, text);
        co_await std::move(call);
    }
    // The screen may have closed during the request. The shared cubit lets the call finish all the
    // same, and just the message is dropped.
    if (view) AppMessage::success(view, hadReply ? QStringLiteral("Reply updated") : QStringLiteral("Reply sent"));
}

} // namespace

// Judged by the size of the whole window, not by that of the view inside it.
ReviewsLayout reviewsLayoutFor(QSize windowSize) { return windowLayoutFor(windowSize.width(), windowSize.height()); }

// Number of card columns; the layouts not named here, mobile and portrait tablet, get one.
int reviewColumnsOf(ReviewsLayout layout) {
    switch (layout) {
    case ReviewsLayout::tabletLandscape: return 2;
    case ReviewsLayout::desktop: return 3;
    default: return 1;
    }
}

// --- ProductReviewsView ---

ProductReviewsView::ProductReviewsView(std::shared_ptr<ProductReviewCubit> cubit, std::shared_ptr<RefreshClock> clock,
                                       QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), clock_(clock ? std::move(clock) : RefreshClock::system()) {
    setObjectName(QStringLiteral("ProductReviewsView"));
    controller_ = new EasyRefreshController(this);
    // A first estimate, as the window may not have its final size yet; resizeEvent and showEvent
    // work it out again through applyLayout.
    layout_ = reviewsLayoutFor(window() ? window()->size() : size());
    columns_ = reviewColumnsOf(layout_);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CustomAppBar(QStringLiteral("Product Reviews"), {}, nullptr, this));

    auto *body = new QWidget(this);
    stack_ = new QStackedLayout(body);
    loading_ = buildLoadingView();
    error_ = buildErrorView();
    // Only the cards in view are built: an inbox of thousands costs what the window shows.
    list_ = new LazyCardList(kCardEstimate, kCardSpacing, nullptr, LazyCardList::RowHeights::measured);
    list_->setObjectName(QStringLiteral("reviews_list"));
    // Above the cards: the summary with the controls, and the empty view when there are none.
    auto *content = new QWidget;
    listColumn_ = new QVBoxLayout(content);
    // What follows stands a block's spacing below, as between the blocks.
    listColumn_->setContentsMargins(0, 0, 0, kBlockSpacing - kCardSpacing);
    listColumn_->setSpacing(kBlockSpacing);
    refresher_ = new EasyRefresher(controller_, list_, EasyRefresher::Options{}, body);
    refresher_->setObjectName(QStringLiteral("reviews_refresher"));
    // Both list steps may still be running when the view goes, so they get the controller as a
    // QPointer and share ownership of the cubit.
    refresher_->setOnRefresh([this] { detached(refreshPagedList(QPointer(controller_), cubit_), kReviewsLog); });
    refresher_->setOnLoad([this] { detached(loadNextPage(QPointer(controller_), cubit_), kReviewsLog); });
    stack_->addWidget(loading_);
    stack_->addWidget(error_);
    stack_->addWidget(refresher_);
    column->addWidget(body, 1);

    // Built once and moved into each new header by rebuildHeader, so the typed search text
    // outlasts a header rebuild.
    controls_ = buildControls();
    header_ = new QWidget(content);
    header_->setObjectName(QStringLiteral("reviews_header"));
    results_ = new QWidget(content);
    results_->setObjectName(QStringLiteral("reviews_results"));
    bottomSpace_ = new QWidget(content);
    listColumn_->addWidget(header_);
    listColumn_->addWidget(results_);
    list_->setHeader(content);
    list_->setFooter(bottomSpace_);

    // render comes first because it sets whether the refresher can load more; afterLoad may then
    // mark the end of the data.
    cubit_->listen(this, [this](const ProductReviewState &previous, const ProductReviewState &state) {
        render(previous, state, false);
        afterLoad(previous, state);
    });
    // Draws the state the cubit already holds, which for a fresh cubit is the loading view. There
    // is no earlier state, so the same one is passed twice.
    render(cubit_->state(), cubit_->state(), true);
}

ProductReviewsView::~ProductReviewsView() {
    // A pending search is dropped with the screen.
    if (searchTimer_) clock_->cancel(searchTimer_);
    // Runs before Qt deletes the controller, which is a child of this widget.
    controller_->dispose();
}

QWidget *ProductReviewsView::buildLoadingView() {
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("reviews_loading"));
    auto *column = new QVBoxLayout(view);
    column->setSpacing(12);
    for (int i = 0; i < kSkeletonCards; ++i) column->addWidget(new SkeletonCard(view));
    column->addStretch(1);
    return view;
}

// The error body. stateMessage sets errorText_, and render fills it in when a load fails with
// nothing to show.
QWidget *ProductReviewsView::buildErrorView() {
    const AppColorScheme c = AppColorScheme::light();
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("reviews_error"));
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    QWidget *message = stateMessage(glyph::errorOutline, QStringLiteral("Couldn't load reviews"), &errorText_, view);
    // Room for three lines and 4 px to spare: a line spacing of 17 px gives 55 px. render shortens
    // the message to about three line widths to match.
    errorText_->setMaximumHeight(errorText_->fontMetrics().lineSpacing() * 3 + 4);
    auto *retry = new QPushButton(QStringLiteral("Try again"), message);
    retry->setObjectName(QStringLiteral("reviews_retry"));
    retry->setProperty("variant", "filled");
    retry->setIcon(materialGlyphIcon(glyph::refresh, c.onPrimary, 18));
    connect(retry, &QPushButton::clicked, this, [this] { detached(cubit_->load(), kReviewsLog); });
    static_cast<QVBoxLayout *>(message->layout())->addWidget(retry, 0, Qt::AlignHCenter);
    column->addWidget(message);
    column->addStretch(1);
    return view;
}

// Search field, filter button with its count badge, and status chips. The panel is returned
// without a parent; rebuildHeader puts it in place.
QWidget *ProductReviewsView::buildControls() {
    const AppColorScheme c = AppColorScheme::light();
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("reviews_controls"));
    panel->setStyleSheet(QStringLiteral("QFrame#reviews_controls { background: %1; border-radius: 16px; }")
                             .arg(c.surfaceContainerLow.name()));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    search_ = new QLineEdit(panel);
    search_->setObjectName(QStringLiteral("reviews_search"));
    search_->setPlaceholderText(QStringLiteral("Search reviews or products"));
    search_->addAction(materialGlyphIcon(glyph::search, c.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
    // The field keeps the height its text needs: a 40 px floor let a short layout squeeze the text.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) { onSearchChanged(text); });
    row->addWidget(search_, 1);
    filterButton_ = new QToolButton(panel);
    filterButton_->setObjectName(QStringLiteral("reviews_filter"));
    filterButton_->setToolTip(QStringLiteral("Filter"));
    filterButton_->setIcon(materialGlyphIcon(glyph::tune, c.onSurface, 22));
    filterButton_->setIconSize(QSize(22, 22));
    filterButton_->setFixedSize(40, 40);
    connect(filterButton_, &QToolButton::clicked, this, [this] { detached(openFilterSheet(), kReviewsLog); });
    badge_ = new QLabel(filterButton_);
    badge_->setObjectName(QStringLiteral("reviews_filter_badge"));
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFixedSize(16, 16);
    badge_->setFont(reviewFont(10, 700));
    badge_->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 8px;").arg(c.onError.name(), c.error.name()));
    // The badge is in no layout, so it is placed by hand: 40 - 16 = 24 puts its right edge flush
    // with the button's.
    badge_->move(40 - 16, 0);
    badge_->hide();
    row->addWidget(filterButton_);
    column->addLayout(row);
    auto *chipsRow = new QHBoxLayout;
    chipsRow->setSpacing(8);
    for (const auto &[choice, text] : {std::pair{ReviewFilterStatus::all, QStringLiteral("All reviews")},
                                       std::pair{ReviewFilterStatus::replied, QStringLiteral("Replied")},
                                       std::pair{ReviewFilterStatus::unreplied, QStringLiteral("Needs reply")}}) {
        const ReviewFilterStatus status = choice;  // a lambda cannot capture a structured binding in clang 14
        auto *chip = new QPushButton(text, panel);
        chip->setObjectName(QStringLiteral("reviews_status_chip"));
        chip->setProperty("variant", "chip");
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        // A checkable button flips its own mark when clicked. That mark is provisional:
        // syncControls sets it again from the filter in force with the next state.
        connect(chip, &QPushButton::clicked, this, [this, status] {
            cubit_->updateFilter(cubit_->state().filter->copyWith(std::nullopt, status));
        });
        chipsRow->addWidget(chip);
        chips_.append({status, chip});
    }
    chipsRow->addStretch(1);
    column->addLayout(chipsRow);
    column->addStretch(1);
    return panel;
}

bool ProductReviewsView::isHeaderSideBySide() const { return sideBySide(layout_); }

// isHidden reads the badge's own hide flag, so the answer is right even while the window itself is
// not on screen.
QString ProductReviewsView::filterBadgeText() const { return badge_->isHidden() ? QString() : badge_->text(); }

QPushButton *ProductReviewsView::statusChip(ReviewFilterStatus status) const {
    for (const auto &[value, chip] : chips_)
        if (value == status) return chip;
    return nullptr;
}

// Collects the cards that exist right now. Rows whose card is not built are left out, so the
// result can be shorter than the list of reviews.
QList<ReviewCard *> ProductReviewsView::cards() const {
    QList<ReviewCard *> out;
    for (int row = 0; row < list_->rowCount(); ++row)
        if (auto *card = qobject_cast<ReviewCard *>(list_->rowWidget(row))) out.append(card);
    return out;
}

ReviewSummaryCard *ProductReviewsView::summaryCard() const { return summaryCard_; }

// Names the body on show. The empty view is part of the list body, so it is told apart by empty_,
// which rebuildResults resets before each full rebuild.
QString ProductReviewsView::mode() const {
    if (stack_->currentWidget() == loading_) return QStringLiteral("loading");
    if (stack_->currentWidget() == error_) return QStringLiteral("error");
    return empty_ ? QStringLiteral("empty") : QStringLiteral("list");
}

QWidget *ProductReviewsView::errorView() const { return stack_->currentWidget() == error_ ? error_ : nullptr; }

// Finds the placeholders by the object name SkeletonCard gives itself; that name and this one must
// stay the same.
int ProductReviewsView::skeletonCount() const {
    return stack_->currentWidget() == loading_ ? int(loading_->findChildren<QFrame *>(QStringLiteral("review_skeleton")).size())
                                               : 0;
}

// Picks the body for a state: loading first, then an error with no reviews, otherwise the list. A
// failed refresh or further page therefore leaves the loaded cards on screen. The two early
// returns leave the shown copies untouched, so the next list state is compared with what was last
// really drawn.
void ProductReviewsView::render(const ProductReviewState &, const ProductReviewState &state, bool first) {
    syncControls(state);
    if (state.initialLoading) {
        // The loading view stands in for the whole body, the header with it.
        stack_->setCurrentWidget(loading_);
        return;
    }
    if (state.error && state.items.isEmpty()) {
        // The 48 is twice the 24 px side margin of stateMessage. A view 400 px wide allows (400 -
        // 48) * 3 = 1056 px of text; narrow views count as at least 200 px per line.
        errorText_->setText(errorText_->fontMetrics().elidedText(*state.error, Qt::ElideRight,
                                                                  std::max(200, width() - 48) * 3));
        stack_->setCurrentWidget(error_);
        return;
    }
    stack_->setCurrentWidget(refresher_);
    if (first || !headerBuilt_ || shownSummary_ != state.summary) rebuildHeader(state);
    // With no reviews, a filter being set or cleared also forces a rebuild, since the empty view's
    // wording and its clear button depend on it.
    if (!resultsBuilt_ || shownItems_ != state.items ||
        (state.items.isEmpty() && shownActiveFilters_ != state.filter->hasActiveFilters()))
        rebuildResults(state);
    // True as soon as there are cards, even on the last page; the end of the list is reported
    // separately, by loadNoData in afterLoad.
    const bool hasMore = !state.items.isEmpty();
    // Passing nullptr delivers the queued layout requests of all widgets, so pending size changes
    // are applied before loading more is switched on.
    if (hasMore && !refresher_->hasMore()) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    refresher_->setHasMore(hasMore);
}

// Acts on the state in which a load ends, seen as one of the three flags going from true to false.
// If loadingMore drops with page 3 of 3, the controller is told there is no more data. An error
// does not count as the end, and neither does an empty list, where page 1 of 0 would otherwise
// pass the test.
void ProductReviewsView::afterLoad(const ProductReviewState &previous, const ProductReviewState &state) {
    const bool finished = (previous.initialLoading && !state.initialLoading) ||
                          (previous.refreshing && !state.refreshing) || (previous.loadingMore && !state.loadingMore);
    if (!finished) return;
    if (!state.error && state.page >= state.totalPages && !state.items.isEmpty()) controller_->loadNoData();
}

// Sets the badge and chips from the filter in force. setChecked does not emit clicked, so this
// cannot set off the chips' handler and change the filter again.
void ProductReviewsView::syncControls(const ProductReviewState &state) {
    const int active = state.filter->activeCount();
    badge_->setText(QString::number(active));
    badge_->setVisible(active > 0);
    badge_->raise();
    for (const auto &[status, chip] : chips_) chip->setChecked(status == state.filter->status);
}

// Lays the summary and controls out anew, in a row or a column as layout_ says. The controls panel
// is reused while the summary card is created afresh from the state.
void ProductReviewsView::rebuildHeader(const ProductReviewState &state) {
    headerBuilt_ = true;
    shownSummary_ = state.summary;
    // Taken out of the old header first, so that the panel is kept while the rest is replaced.
    controls_->setParent(nullptr);
    if (summaryCard_) {
        // deleteLater takes effect when control is back in the event loop; hiding the card keeps
        // it from showing until then.
        summaryCard_->hide();
        summaryCard_->deleteLater();
    }
    // A widget accepts a new layout only when it has none. Deleting the layout does not delete the
    // widgets it arranged, and on the first run there is nothing to delete.
    delete header_->layout();
    QBoxLayout *arrangement = sideBySide(layout_) ? static_cast<QBoxLayout *>(new QHBoxLayout(header_))
                                                  : static_cast<QBoxLayout *>(new QVBoxLayout(header_));
    // The sides come from the list's margins.
    arrangement->setContentsMargins(0, 12, 0, 0);
    arrangement->setSpacing(sideBySide(layout_) ? 16 : 12);
    if (state.summary) {
        summaryCard_ = new ReviewSummaryCard(*state.summary, layout_ == ReviewsLayout::mobile, header_);
        // The stretch factors 3 and 2 share the free space. Side by side in 1000 px with a 16 px
        // gap, that is about 590 px for the summary and 394 px for the controls, as far as their
        // size limits allow.
        arrangement->addWidget(summaryCard_, 3);
    }
    controls_->setParent(header_);
    arrangement->addWidget(controls_, 2);
    // Changing a widget's parent hides it, so it has to be shown again.
    controls_->show();
    if (summaryCard_) summaryCard_->show();
}

// Tries to update the existing rows and otherwise builds the results from scratch. The update is
// tried when there are reviews and the column count is unchanged, and its callback names the rows
// to redraw. Going from 10 to 20 reviews marks rows 10 to 19 and any earlier row whose review
// differs.
void ProductReviewsView::rebuildResults(const ProductReviewState &state) {
    // Swapped before the list is touched, because the card builder given to setRows reads
    // shownItems_ and must find the new reviews there.
    const QList<ProductReview> before = std::exchange(shownItems_, state.items);
    // Has to be read before resultsBuilt_ is set below; otherwise the first build would be taken
    // for an update.
    const bool sameArrangement = resultsBuilt_ && list_->columnCount() == columns_;
    resultsBuilt_ = true;
    shownActiveFilters_ = state.filter->hasActiveFilters();
    // A further page joins the cards shown and a changed review is redrawn where it stands;
    // what is out of view is built when it comes into view.
    if (sameArrangement && !state.items.isEmpty() &&
        list_->updateRows(int(state.items.size()),
                          [&](int row) { return row >= before.size() || !(before.at(row) == state.items.at(row)); }))
        return;
    empty_ = nullptr;
    delete results_->layout();
    // Everything of the old results goes: cards, empty view, their columns.
    for (QObject *child : results_->children()) {
        if (!child->isWidgetType()) continue;
        static_cast<QWidget *>(child)->hide();
        child->deleteLater();
    }
    const int margin = sideMarginOf(layout_);
    const int outer = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    // The style's left margin serves for all four sides, and the layout's margin is added left and
    // right. With a style margin of 9 on mobile, that is 21 at the sides and 9 above and below.
    list_->setRowMargins(QMargins(outer + margin, outer, outer + margin, outer));
    // Free space after the last card. The spacing difference is added for the same reason as in
    // listColumn_'s bottom margin.
    bottomSpace_->setFixedHeight((layout_ == ReviewsLayout::desktop ? 64 : 56) + kBlockSpacing - kCardSpacing);
    list_->setColumns(columns_, kCardSpacing, kColumnGap);

    if (state.items.isEmpty()) {
        // Removes the cards along with their builder, leaving the list with its header and footer.
        list_->setRows(0, {});
        results_->show();
        const AppColorScheme c = AppColorScheme::light();
        auto *column = new QVBoxLayout(results_);
        column->setContentsMargins(0, 12, 0, 0);
        const bool filtered = state.filter->hasActiveFilters();
        QLabel *text = nullptr;
        empty_ = stateMessage(filtered ? glyph::filterOff : glyph::reviews,
                              filtered ? QStringLiteral("No reviews match these filters") : QStringLiteral("No reviews yet"),
                              &text, results_);
        empty_->setObjectName(QStringLiteral("reviews_empty"));
        text->setText(filtered ? QStringLiteral("Try clearing or adjusting your filters.")
                               : QStringLiteral("Once customers leave reviews, you can respond to them here."));
        // Offered when a filter is active; without one there is nothing to clear and the text
        // speaks of reviews still to come.
        if (filtered) {
            auto *clear = new QPushButton(QStringLiteral("Clear filters"), empty_);
            clear->setObjectName(QStringLiteral("reviews_clear_filters"));
            clear->setProperty("variant", "outlined");
            clear->setIcon(materialGlyphIcon(glyph::refresh, c.primary, 18));
            connect(clear, &QPushButton::clicked, this, [this] { cubit_->clearFilters(); });
            static_cast<QVBoxLayout *>(empty_->layout())->addWidget(clear, 0, Qt::AlignHCenter);
        }
        column->addWidget(empty_);
        // The empty view fills what is left of the height.
        results_->setMinimumHeight(std::max(0, list_->viewport()->height() - header_->sizeHint().height() - 80));
        // A child added to a parent that is already visible stays hidden until it is shown.
        empty_->show();
        return;
    }
    // Undoes the height the empty view asked for. With results_ hidden, the cards follow straight
    // after the header.
    results_->setMinimumHeight(0);
    results_->hide();
    // Masonry: each card goes into the column that is shortest so far.
    QPointer<ProductReviewsView> self(this);
    // The list calls this builder when a row comes into view, possibly long after this method has
    // returned. It therefore reads shownItems_ at that moment and must not capture `state`, a
    // reference that may be gone. A row beyond the current reviews gets no card.
    list_->setRows(int(state.items.size()), [self](int row, QWidget *parent) -> QWidget * {
        if (!self || row >= self->shownItems_.size()) return nullptr;
        // Copied into the actions, so a button acts on the review its card shows. When a review
        // changes, updateRows has its row redrawn with the new one.
        const ProductReview review = self->shownItems_.at(row);
        ReviewCard::Actions actions;
        actions.onReply = [self, review] {
            if (self) self->openReply(review);
        };
        // One dialog serves both cases; openReply tells them apart by whether the review already
        // has a reply.
        actions.onEditReply = actions.onReply;
        actions.onDeleteReply = [self, review] {
            if (self) detached(self->confirmDeleteReply(review), kReviewsLog);
        };
        actions.onOpenImage = [self](const QString &url) {
            if (self) self->openImage(url);
        };
        return new ReviewCard(review, std::move(actions), parent);
    });
}

// Called on each resize and show, but rebuilds just when the window moves to another layout, or
// when `force` is set.
void ProductReviewsView::applyLayout(bool force) {
    const ReviewsLayout layout = reviewsLayoutFor(window() ? window()->size() : size());
    if (layout == layout_ && !force) return;
    layout_ = layout;
    columns_ = reviewColumnsOf(layout);
    const ProductReviewState &state = cubit_->state();
    // Nothing is drawn yet, as during the first load. The new layout and column count are already
    // stored, and render uses them when it first builds the list.
    if (!headerBuilt_ && !resultsBuilt_) return;
    rebuildHeader(state);
    rebuildResults(state);
}

// Waits for a pause in typing: each change cancels the pending timer and starts another. Typing
// "r", "re", "red" quickly leads to a single filter update, with "red".
void ProductReviewsView::onSearchChanged(const QString &text) {
    if (searchTimer_) clock_->cancel(searchTimer_);
    QPointer<ProductReviewsView> self(this);
    searchTimer_ = clock_->schedule(kSearchPauseMs, [self, text] {
        if (!self) return;
        // Zero means no search is pending, so neither the next key nor the destructor cancels a
        // timer that has already fired.
        self->searchTimer_ = 0;
        // The filter is read when the timer fires, not when the key was pressed, so a status
        // chosen during the pause is the one built on.
        self->cubit_->updateFilter(self->cubit_->state().filter->copyWith(std::nullopt, std::nullopt, std::nullopt, text));
    });
}

// Waits for the filter sheet and passes the choice to the cubit. A null result means nothing was
// chosen and leaves the filter alone.
QCoro::Task<> ProductReviewsView::openFilterSheet() {
    QPointer<ProductReviewsView> self(this);
    auto cubit = cubit_;
    auto picking = ReviewFilterSheet::show(this, cubit->state().filter);
    FilterPtr chosen = co_await std::move(picking);
    if (!self || !chosen) co_return;
    cubit->updateFilter(chosen);
}

// Takes what it needs from the review before the dialog opens, as the reference may not last that
// long. Whether a reply existed at that point decides between sending a new one and updating it.
void ProductReviewsView::openReply(const ProductReview &review) {
    QPointer<ProductReviewsView> self(this);
    auto cubit = cubit_;
    const bool hadReply = review.hasReply();
    const QString id = review.id;
    ReplyDialog::show(
        this, [self, cubit, hadReply, id](QString text) { return submitReply(self, cubit, hadReply, id, std::move(text)); },
        review);
}

// Asks first, then deletes the reply. The review is taken by value because the coroutine outlives
// the card action that started it.
QCoro::Task<> ProductReviewsView::confirmDeleteReply(ProductReview review) {
    QPointer<ProductReviewsView> self(this);
    auto cubit = cubit_;
    const AppColorScheme c = AppColorScheme::light();
    ModalSheet *dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("DeleteReplyDialog"),
               .title = [](QWidget *parent) { return new QLabel(QStringLiteral("Delete reply?"), parent); },
               .message =
                   [](QWidget *parent) {
                       return new QLabel(QStringLiteral("Customers will no longer see your response to this review."),
                                         parent);
                   },
               .cancelText = QStringLiteral("Cancel"),
               .confirmText = QStringLiteral("Delete"),
               .cancelName = QStringLiteral("delete_reply_cancel"),
               .confirmName = QStringLiteral("delete_reply_confirm"),
               .confirmColor = c.error,
               .onConfirmColor = c.onError});
    auto asking = dialog->result();
    const QVariant answer = co_await std::move(asking);
    // An invalid answer converts to false as well, so anything but a clear yes leaves the reply in
    // place.
    if (!self || !answer.toBool()) co_return;
    // Holds the error text until after the try block, so that one check for a closed screen covers
    // both the success and the failure message.
    std::optional<QString> failure;
    try {
        auto call = cubit->deleteReply(review.id);
        co_await std::move(call);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    if (!self) co_return;
    if (failure)
        AppMessage::error(this, QStringLiteral("Failed to delete reply: ") + *failure);
    else
        AppMessage::success(this, QStringLiteral("Reply deleted"));
}

// Leaves 20 px free on each side of the window: a 360 px window allows 320 px. The floor of 240
// matches the viewer's minimum size.
void ProductReviewsView::openImage(const QString &url) {
    const int windowWidth = window() ? window()->width() : width();
    ModalSheet::show(this, new ZoomableImage(url, nullptr),
                     {.kind = ModalSheet::Kind::dialog, .maxWidth = std::max(240, windowWidth - 40), .cornerRadius = 0});
}

void ProductReviewsView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyLayout(false);
}

// The view may have been built before its window got its size, so the layout is checked once more
// on show.
void ProductReviewsView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    applyLayout(false);
}

// --- ProductReviewsPage ---

ProductReviewsPage::ProductReviewsPage(QWidget *parent, std::shared_ptr<RefreshClock> clock) : QWidget(parent) {
    setObjectName(QStringLiteral("ProductReviewsPage"));
    auto repository = sl.maybeGet<ProductReviewRepository>();
    // Without a repository the page just shows a notice; cubit_ and view_ stay unset, which the
    // destructor has to allow for.
    if (!repository) {
        showMissingService(this, QStringLiteral("Reviews"), kReviewsLog);
        return;
    }
    cubit_ = std::make_shared<ProductReviewCubit>(std::move(repository));
    HolderScope::provide<ProductReviewCubit>(this, cubit_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new ProductReviewsView(cubit_, std::move(clock), this);
    layout->addWidget(view_);
    // Started last, when the view is already listening, so the states of this load reach the
    // screen.
    detached(cubit_->load(), kReviewsLog);
}

ProductReviewsPage::~ProductReviewsPage() {
    // Closed explicitly because coroutines still running may hold the cubit beyond the page. This
    // happens before Qt deletes the view, a child of the page. cubit_ is null when the repository
    // was missing.
    if (cubit_) cubit_->close();
}

} // namespace product_review

#include "moc_product_reviews_page.cpp"
