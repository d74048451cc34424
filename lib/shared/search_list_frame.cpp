/*
 * Frames a searchable, filterable list: a collapsing header with title and search field, a row of
 * filter chips, and a scrolling area with pull to refresh and load on demand. The frame holds no
 * list data. It reports typing, submitting, clearing and filter choices through optional
 * callbacks, and the owner answers by putting a body in the scroll area. One body shows at a time,
 * and the busy, skeleton, error and empty views all go through setBody(). Paging runs through
 * functions given to setPaging(), whose outcome is passed on to the refresh controller.
 */
#include "shared/search_list_frame.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const AppColorScheme &frameColors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

QString hex(const QColor &color) { return color.name(QColor::HexArgb); }

// A radius of half the side turns a square block into a circle, as the skeleton does with 48 and
// 24.
QWidget *block(int width, int height, int radius, QWidget *parent) {
    auto *shape = new QWidget(parent);
    shape->setObjectName(QStringLiteral("shimmer"));
    shape->setAttribute(Qt::WA_StyledBackground);
    shape->setFixedSize(width, height);
    shape->setStyleSheet(QStringLiteral("QWidget#shimmer { background: %1; border-radius: %2px; }")
                             .arg(hex(frameColors().surfaceContainerHighest))
                             .arg(radius));
    return shape;
}

} // namespace

// Needs at least one filter option, since the first is selected at once. The owner's callbacks are
// still unset here, so building the frame reports nothing.
SearchListFrame::SearchListFrame(Texts texts, QList<FilterOption> options, CollapsingHeader::Heights heights,
                                 QWidget *parent)
    : QWidget(parent), options_(std::move(options)) {
    const auto &c = frameColors();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The title block and the search field scroll away with the list; the chips stay pinned.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("listHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("QWidget#listHeader { background: %1; } QWidget#listHeader QLabel { color: %2; }")
                              .arg(hex(c.primary), hex(c.onPrimary)));
    auto *flexible = new QWidget(header);
    flexible->setObjectName(QStringLiteral("listHeaderContent"));
    auto *headerColumn = new QVBoxLayout(flexible);
    headerColumn->setContentsMargins(16, 16, 16, 8);
    // The stretch on top pushes the title and the search field to the lower edge when the header
    // has height to spare.
    headerColumn->addStretch();
    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel(texts.icon, header);
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; font-size: 22px; }")
                            .arg(hex(QColor(255, 255, 255, 46))));
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(i18n(texts.titleKey), header);
    title->setObjectName(QStringLiteral("listTitle"));
    title->setStyleSheet(QStringLiteral("QLabel { font-size: 22px; font-weight: 700; }"));
    auto *subtitle = new QLabel(i18n(texts.subtitleKey), header);
    subtitle->setStyleSheet(QStringLiteral("QLabel { font-size: 13px; }"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    titleRow->addWidget(icon);
    titleRow->addLayout(titles, 1);
    headerColumn->addLayout(titleRow);

    auto *field = new QWidget(header);
    field->setObjectName(QStringLiteral("searchBox"));
    field->setAttribute(Qt::WA_StyledBackground);
    // The radius of 22 in the sheet below is half this height, which gives the box round ends;
    // change them together.
    field->setFixedHeight(44);
    field->setStyleSheet(QStringLiteral("QWidget#searchBox { background: %1; border-radius: 22px; }"
                                        // The box is the field's frame; the theme's field padding would leave
                                        // the text less than a line of height.
                                        " QLineEdit { border: none; background: transparent; color: %2; padding: 0px 2px; }")
                             .arg(hex(c.surface), hex(c.onSurface)));
    auto *fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(14, 0, 8, 0);
    auto *glass = new QLabel(QStringLiteral("🔍"), field);
    search_ = new QLineEdit(field);
    search_->setObjectName(QStringLiteral("searchField"));
    search_->setPlaceholderText(i18n(texts.searchHintKey));
    clear_ = new QToolButton(field);
    clear_->setObjectName(QStringLiteral("clearSearch"));
    clear_->setText(QStringLiteral("✕"));
    clear_->hide();
    fieldRow->addWidget(glass);
    fieldRow->addWidget(search_, 1);
    fieldRow->addWidget(clear_);
    headerColumn->addWidget(field);
    // Runs on each change of the text, including one made by code, and without any delay. The
    // callback comes after the clear button has been updated.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) {
        clear_->setVisible(!text.isEmpty());
        if (onSearchChanged) onSearchChanged(text);
    });
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        if (onSearchSubmitted) onSearchSubmitted(search_->text());
    });
    connect(clear_, &QToolButton::clicked, this, [this] {
        // Keeps textChanged quiet, so that clearing calls onSearchCleared alone and not
        // onSearchChanged with an empty text as well. The handler above is silenced too, which is
        // why the button is hidden by hand. The blocker lasts to the end of the lambda, so a
        // change to the field inside the callback is quiet as well.
        const QSignalBlocker quiet(search_);
        search_->clear();
        clear_->hide();
        if (onSearchCleared) onSearchCleared();
    });

    auto *filterBar = new QWidget(this);
    filterBar->setObjectName(QStringLiteral("filterBar"));
    filterBar->setAttribute(Qt::WA_StyledBackground);
    filterBar->setStyleSheet(QStringLiteral("QWidget#filterBar { background: %1; }").arg(hex(c.primary)));
    auto *chipRow = new QHBoxLayout(filterBar);
    chipRow->setContentsMargins(16, 4, 16, 8);
    for (int i = 0; i < options_.size(); ++i) {
        auto *chip = new QPushButton(i18n(options_.at(i).second), filterBar);
        chip->setObjectName(QStringLiteral("filterChip"));
        chip->setProperty("filterIndex", i);
        chip->setCursor(Qt::PointingHandCursor);
        // The chip remembers its index and looks the value up on the click, so options_ has to
        // keep its order. The selection changes before the callback, which therefore already finds
        // the new value in selected_.
        connect(chip, &QPushButton::clicked, this, [this, i] {
            selectChip(i);
            if (onFilter) onFilter(options_.at(i).first);
        });
        chips_ << chip;
        chipRow->addWidget(chip);
    }
    chipRow->addStretch();
    selectChip(0);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The header and the chip row are handed to the collapsing header and not added to the frame's
    // column. It has to exist before the content, whose top margin comes from contentTop().
    header_ = new CollapsingHeader(scroll_, header, filterBar, heights);
    header_->setContent(flexible, 0);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("listContent"));
    contentColumn_ = new QVBoxLayout(content);
    // Leaves the header's height free, so that the first row starts below it.
    contentColumn_->setContentsMargins(0, header_->contentTop(), 0, 0);
    contentColumn_->setSpacing(0);
    scroll_->setWidget(content);
    controller_ = new EasyRefreshController(this);
    EasyRefresher::Options refresherOptions;
    refresher_ = new EasyRefresher(controller_, scroll_, refresherOptions, this);
    // The refresher wraps the scroll area, so it alone goes into the column.
    column->addWidget(refresher_, 1);
    // Comes last because setBody() needs contentColumn_.
    showBusy();
}

// The controller is a child of the frame and is deleted only after this body has run, so it is
// still there to be disposed.
SearchListFrame::~SearchListFrame() { controller_->dispose(); }

// The viewport's width leaves out a vertical scroll bar that takes up space.
int SearchListFrame::bodyWidth() const { return scroll_->viewport()->width(); }

// Records the filter and restyles all the chips, but doesn't call onFilter; that is left to the
// click. The index has to be valid for options_.
void SearchListFrame::selectChip(int index) {
    const auto &c = frameColors();
    selected_ = options_.at(index).first;
    for (int i = 0; i < chips_.size(); ++i) {
        const bool on = i == index;
        chips_.at(i)->setProperty("selected", on);
        chips_.at(i)->setStyleSheet(
            on ? QStringLiteral("QPushButton { background: %1; color: %2; font-weight: 700; border-radius: 16px; padding: 6px 14px; border: none; }")
                     .arg(hex(c.surface), hex(c.primary))
               : QStringLiteral("QPushButton { background: %1; color: %2; font-weight: 500; border-radius: 16px; padding: 6px 14px; border: none; }")
                     .arg(hex(QColor(255, 255, 255, 46)), hex(c.onPrimary)));
    }
}

// Takes `body` over; it must be a new widget, not null and not the one on show, which is deleted
// here.
void SearchListFrame::setBody(QWidget *body) {
    if (body_) {
        contentColumn_->removeWidget(body_);
        // The old body may be the one whose button started the change, such as the error panel's
        // retry, so it is deleted from the event loop and not at once. Hiding it keeps it from
        // being seen beside the new one.
        body_->hide();
        body_->deleteLater();
    }
    body_ = body;
    contentColumn_->addWidget(body, 1);
    body->show();
}

void SearchListFrame::showBusy() {
    auto *busy = new QLabel(i18n(QStringLiteral("common.loading")));
    busy->setObjectName(QStringLiteral("listBusy"));
    busy->setAlignment(Qt::AlignCenter);
    setBody(busy);
}

// Eight placeholder rows with seven lines between them; there is none after the last.
void SearchListFrame::showSkeleton(int thirdBarWidth) {
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("listSkeleton"));
    auto *column = new QVBoxLayout(list);
    for (int i = 0; i < 8; ++i) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(16, 8, 16, 8);
        row->addWidget(block(48, 48, 24, list));
        auto *bars = new QVBoxLayout;
        bars->addWidget(block(140, 14, 6, list));
        // The middle bar depends on the third: with 120 it is 100 wide, with 60 it is 80, so it
        // differs from the third bar in both cases.
        bars->addWidget(block(thirdBarWidth > 100 ? 100 : 80, 12, 6, list));
        bars->addWidget(block(thirdBarWidth, 10, 5, list));
        row->addLayout(bars);
        row->addStretch();
        column->addLayout(row);
        if (i < 7) {
            auto *line = new QFrame(list);
            line->setFrameShape(QFrame::HLine);
            // The circle in the row above ends at 16 + 48 = 64, so the line starts just past it.
            line->setContentsMargins(70, 0, 0, 0);
            column->addWidget(line);
        }
    }
    column->addStretch();
    setBody(list);
}

// `titleKey` is translated here, while `message` is shown as it comes.
void SearchListFrame::showError(const QString &titleKey, const QString &message, std::function<void()> onRetry) {
    const auto &c = frameColors();
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("listError"));
    auto *column = new QVBoxLayout(panel);
    column->addStretch();
    auto *icon = new QLabel(QStringLiteral("⚠"), panel);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("QLabel { font-size: 40px; color: %1; }").arg(hex(c.error)));
    auto *title = new QLabel(i18n(titleKey), panel);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("QLabel { font-weight: 700; font-size: 16px; }"));
    auto *text = new QLabel(message, panel);
    text->setObjectName(QStringLiteral("errorMessage"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    auto *retry = new QPushButton(QStringLiteral("⟳ ") + i18n(QStringLiteral("common.retry")), panel);
    retry->setObjectName(QStringLiteral("retry"));
    // The lambda keeps its own copy of onRetry, so the caller's may go away. An empty one leaves a
    // button that does nothing.
    connect(retry, &QPushButton::clicked, panel, [onRetry] { if (onRetry) onRetry(); });
    column->addWidget(icon);
    column->addWidget(title);
    column->addWidget(text);
    column->addWidget(retry, 0, Qt::AlignCenter);
    column->addStretch();
    setBody(panel);
}

void SearchListFrame::showEmpty(const QString &titleKey, const QString &subtitleKey) {
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("listEmpty"));
    auto *column = new QVBoxLayout(panel);
    column->addStretch();
    auto *picture = new QLabel(QStringLiteral("🛡"), panel);
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(QStringLiteral("QLabel { font-size: 44px; }"));
    auto *title = new QLabel(i18n(titleKey), panel);
    title->setObjectName(QStringLiteral("emptyTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("QLabel { font-weight: 700; font-size: 16px; }"));
    auto *subtitle = new QLabel(i18n(subtitleKey), panel);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    column->addWidget(picture);
    column->addWidget(title);
    column->addWidget(subtitle);
    column->addStretch();
    setBody(panel);
}

// Connects the pull to refresh only. Loading further pages is switched on by updatePaging(), which
// has to be called when the list's state changes.
void SearchListFrame::setPaging(Paging paging) {
    paging_ = std::move(paging);
    refresher_->setOnRefresh([this] { detached(refresh(), "[SearchListFrame]"); });
}

// With nothing more to load the callback is taken away, so scrolling to the end starts no request.
// Before setPaging() has supplied hasMore, this counts as no more.
void SearchListFrame::updatePaging() {
    const bool more = paging_.hasMore && paging_.hasMore();
    refresher_->setHasMore(more);
    if (more) refresher_->setOnLoad([this] { detached(loadMore(), "[SearchListFrame]"); });
    else refresher_->setOnLoad({});
}

// The frame may be destroyed while the request runs. The copy of the paging functions lives in the
// coroutine, so they outlast the frame and a later setPaging(), and the QPointer tells whether
// controller_ may still be touched.
QCoro::Task<> SearchListFrame::refresh() {
    QPointer<SearchListFrame> self(this);
    auto paging = paging_;
    auto refreshing = paging.refresh();
    co_await std::move(refreshing);
    if (!self) co_return;
    // The pull and the loading state are settled separately: a failed refresh with pages still to
    // come reports refreshFailed() and then loadComplete(), so loading more stays possible.
    if (paging.failed()) controller_->refreshFailed();
    else controller_->refreshCompleted(true);
    if (paging.hasMore()) controller_->loadComplete();
    else controller_->loadNoData();
}

// Guards against the frame's end in the same way as refresh().
QCoro::Task<> SearchListFrame::loadMore() {
    QPointer<SearchListFrame> self(this);
    auto paging = paging_;
    auto loading = paging.loadMore();
    co_await std::move(loading);
    if (!self) co_return;
    // Failure is checked first, so a failed load isn't reported as complete or as the end of the
    // list, whatever hasMore() says.
    if (paging.failed()) controller_->loadFailed();
    else if (paging.hasMore()) controller_->loadComplete();
    else controller_->loadNoData();
}

#include "moc_search_list_frame.cpp"
