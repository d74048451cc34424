/*
 * Shows the platform categories as a tree or as tiles, with search, status filter, statistics,
 * refresh, paging and deletion. The page makes the cubit, hands it to the view and starts the
 * first load; the view listens and passes each new state to render(), which updates the controls
 * and calls rebuildContent() when the rows or the way of showing them changed. Search text, filter
 * and view choice live in the view, shared by the desktop sidebar and the narrow top area, and go
 * to the cubit as load arguments. Callbacks and coroutines hold the view through a QPointer, since
 * it can be destroyed while a request or dialog is open.
 */
#include "feature/category/presentation/platform/super_admin_category_page.h"

#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/one_line_label.h"
#include "feature/category/presentation/platform/platform_category_form.h"
#include "feature/category/presentation/platform/platform_category_parts.h"
#include "feature/category/presentation/platform/super_admin_category_cubit.h"
#include "feature/category/presentation/widgets/category_picker_parts.h"

#include <QDebug>
#include <QEasingCurve>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace category {

namespace super_admin_category_page_detail {

constexpr const char *kPageLog = "[SuperAdminCategoryPage]";
constexpr QChar kPageListGlyph{0xE8EF};
constexpr QChar kPageBackGlyph{0xE5C4};
constexpr QChar kPageTreeGlyph{0xE97A};
constexpr QChar kPageRefreshGlyph{0xE5D5};
constexpr QChar kPageAddGlyph{0xE145};
constexpr QChar kPageSearchGlyph{0xE8B6};
constexpr QChar kPageCloseGlyph{0xE5CD};
constexpr QChar kPageCategoryGlyph{0xE574};
constexpr QChar kPageCloudGlyph{0xE2C1};
constexpr QChar kPageDeleteGlyph{0xE872};
constexpr QChar kPageCheckGlyph{0xE86C};
constexpr QChar kPageBlockGlyph{0xE14B};
constexpr QChar kPageStarGlyph{0xE838};
constexpr QChar kPagesGlyph{0xE8A0};
// Upper limit for a grid tile; layoutList() adds a column rather than let tiles grow past it.
constexpr int kPageTileMaxWidth = 420;
constexpr int kPageTileGap = 10;
// Width over height: a tile 420 wide becomes int(420 / 3.2) = 131 high.
constexpr double kPageTileRatio = 3.2;
constexpr int kPageExpandMs = 220;

const QColor kPageGreen(0x2E, 0x7D, 0x32);
const QColor kPageGrey(0x75, 0x75, 0x75);
const QColor kPageAmber(0xF5, 0x7F, 0x17);

QLabel *pageAdminBadge(QWidget *parent) {
    auto *badge = new QLabel(QStringLiteral("SUPER ADMIN"), parent);
    badge->setObjectName(QStringLiteral("superAdminBadge"));
    badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 6px; padding: 2px 6px; font-size: 10px;"
                                        " font-weight: 800;")
                             .arg(AppColorScheme::light().error.name()));
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}

// The spinner is made with the button and kept hidden for pageShowBusy(). An 18 pixel spinner in a
// 40 pixel button is centred at (40 - 18) / 2 = 11.
QToolButton *pageBarButton(QChar glyph, const QString &tip, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize({22, 22});
    button->setIcon(materialGlyphIcon(glyph, QColor(0x42, 0x42, 0x42), 22));
    button->setFixedSize(40, 40);
    auto *spinner = new BusySpinner(18, AppColorScheme::light().primary, button);
    spinner->setObjectName(QStringLiteral("barButtonSpinner"));
    spinner->move(11, 11);
    spinner->hide();
    return button;
}

// Swaps the icon for the spinner, so the two are not drawn over each other, and disables the
// button so that a running load cannot be asked for again from it.
void pageShowBusy(QToolButton *button, QChar glyph, bool busy) {
    if (!button) return;
    button->setEnabled(!busy);
    button->setIcon(busy ? QIcon() : materialGlyphIcon(glyph, QColor(0x42, 0x42, 0x42), 22));
    if (auto *spinner = button->findChild<BusySpinner *>()) spinner->setVisible(busy);
}

QPushButton *pageFilledButton(const QString &text, const QString &name, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setIcon(materialGlyphIcon(kPageAddGlyph, Qt::white, 20));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(42);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                         " padding: 0 18px; font-weight: 700; }")
                              .arg(AppColorScheme::light().primary.name()));
    return button;
}

QPushButton *pageFilterChip(const QString &text, const QColor &colour, const QString &name, QWidget *parent) {
    auto *chip = new QPushButton(text, parent);
    chip->setObjectName(name);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    // The chosen chip takes a tint of its colour and keeps dark ink: white on amber cannot be read.
    QColor tint = colour;
    tint.setAlphaF(0.18);
    // The tint has to be written as HexArgb, because the plain colour name drops the alpha. The
    // numbers, not the order in the text, decide the places: %1 is the border colour, %2 the tint.
    chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #D0D0D0; border-radius: 14px; padding: 4px 12px;"
                                       " background: white; color: #424242; }"
                                       " QPushButton:checked { background: %2; border-color: %1; color: #212121; font-weight: 700; }")
                            .arg(colour.name(), tint.name(QColor::HexArgb)));
    return chip;
}

// Sets the panel a little above the middle: of 300 spare pixels, 100 go above it and 200 below.
// The layout makes the box the parent of the inner widget, so callers may create that without one.
QWidget *pageCentred(QWidget *inner, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(inner, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return box;
}

// The plus sign says that more rows exist than were loaded: 20 rows on page 1 of 3 give "20+", 45
// rows with the last page read give "45".
QString pageTotalText(const SuperAdminCategoryState &state) {
    return QString::number(state.categories.size()) + (state.hasMore() ? QStringLiteral("+") : QString());
}

} // namespace super_admin_category_page_detail

using namespace super_admin_category_page_detail;

// --- TreeNode ---

TreeNode::TreeNode(int index, std::shared_ptr<const QList<CategoryModel>> categories, std::shared_ptr<const CategoryTree> tree,
                   int depth, Action onEdit, Action onDelete, QWidget *parent)
    : QWidget(parent), index_(index), categories_(std::move(categories)), tree_(std::move(tree)), depth_(depth),
      onEdit_(std::move(onEdit)), onDelete_(std::move(onDelete)) {
    // Builds the card of one category and, if it has children, an empty closed box for them. The
    // child nodes themselves are made by toggle() on first opening, so a large tree starts with
    // its roots alone.
    setObjectName(QStringLiteral("platformTreeNode"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const CategoryModel &own = category();
    // A node without children gets an empty toggle action and returns early below, without child
    // box or animation; childNodes() and toggle() test children_ for that reason.
    const bool hasChildren = !tree_->childrenAt(index_).empty();
    QPointer<TreeNode> self(this);
    card_ = new NodeCard(
        own, hasChildren, false, own.status == Status::active, levelColor(own.level, AppColorScheme::light()), depth_,
        hasChildren ? NodeCard::Action([self] {
            if (self) self->toggle();
        })
                    : NodeCard::Action(),
        [self] {
            // The category is looked up at the click, from the list this node shares with the rest
            // of its tree.
            if (self && self->onEdit_) self->onEdit_(self->category());
        },
        [self] {
            if (self && self->onDelete_) self->onDelete_(self->category());
        },
        this);
    auto *cardRow = new QHBoxLayout;
    // The indent is counted from the root, 18 pixels a level, so depth 2 gives 36. The child boxes
    // have no margins of their own; adding some would indent deeper levels twice.
    cardRow->setContentsMargins(18 * depth_, 0, 0, 4);
    cardRow->addWidget(card_);
    column->addLayout(cardRow);
    if (!hasChildren) return;
    children_ = new QWidget(this);
    children_->setObjectName(QStringLiteral("treeNodeChildren"));
    childColumn_ = new QVBoxLayout(children_);
    childColumn_->setContentsMargins(0, 0, 0, 0);
    childColumn_->setSpacing(0);
    // Closed means hidden and limited to height 0, which is where the opening animation starts.
    children_->setMaximumHeight(0);
    children_->hide();
    column->addWidget(children_);
    expand_ = new QVariantAnimation(this);
    expand_->setDuration(kPageExpandMs);
    expand_->setEasingCurve(QEasingCurve::OutCubic);
    expand_->setStartValue(0.0);
    expand_->setEndValue(1.0);
    // The full height is measured again at each step, since nodes inside may open or close
    // meanwhile. With 120 pixels of children and a value of 0.5 the box may be 60 high.
    connect(expand_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const int full = childColumn_->sizeHint().height();
        children_->setMaximumHeight(int(std::ceil(full * value.toDouble())));
    });
    // Once open, the limit is lifted so that the box can grow when a nested node opens. After
    // closing, the box is hidden; doing that earlier would cut the animation short.
    connect(expand_, &QVariantAnimation::finished, this, [this] {
        if (expanded_) children_->setMaximumHeight(QWIDGETSIZE_MAX);
        else children_->hide();
    });
}

// Looks at direct children, as deeper nodes belong to their own parents. The list is empty for a
// leaf and for a node not opened yet.
QList<TreeNode *> TreeNode::childNodes() const {
    return children_ ? children_->findChildren<TreeNode *>(QString(), Qt::FindDirectChildrenOnly) : QList<TreeNode *>();
}

void TreeNode::toggle() {
    if (!children_) return;
    expanded_ = !expanded_;
    card_->setExpanded(expanded_);
    // Happens once: closing hides the nodes without deleting them, so deeper nodes keep their open
    // or closed state. The new nodes share the same list and tree, into which their indexes point.
    if (expanded_ && childColumn_->isEmpty()) {
        for (int child : tree_->childrenAt(index_))
            childColumn_->addWidget(new TreeNode(child, categories_, tree_, depth_ + 1, onEdit_, onDelete_, children_));
    }
    if (expanded_) children_->show();
    // Turning the direction makes a second click during the animation run back from the height
    // reached. Calling start() is needed when the animation has stopped.
    expand_->setDirection(expanded_ ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (expand_->state() != QAbstractAnimation::Running) expand_->start();
}

// --- SuperAdminCategoryView ---

SuperAdminCategoryView::SuperAdminCategoryView(std::shared_ptr<SuperAdminCategoryCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("SuperAdminCategoryView"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SuperAdminCategoryView { background: #FAFAFA; }"));
    QPointer<SuperAdminCategoryView> self(this);
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The view keeps its own pointer to the field because syncSearchFields() writes into it
    // whatever was typed in the other one.
    sidebarSearch_ = new QLineEdit;
    sidebarSearch_->setObjectName(QStringLiteral("sidebarSearch"));
    // The sidebar calls the same methods as the narrow layout's controls, so switching between the
    // two widths loses neither search nor filter.
    sidebar_ = new DesktopSidebar(sidebarSearch_,
                                  {.search =
                                       [self](const QString &text) {
                                           if (self) self->search(text);
                                       },
                                   .applyStatusFilter =
                                       [self](std::optional<Status> status) {
                                           if (self) self->applyStatusFilter(status);
                                       },
                                   .toggleView =
                                       [self] {
                                           if (self) self->toggleView();
                                       },
                                   .create =
                                       [self] {
                                           if (self) self->openForm(std::nullopt);
                                       }},
                                  this);
    connect(sidebarSearch_, &QLineEdit::textChanged, this, [this](const QString &text) { search(text); });
    root->addWidget(sidebar_);

    auto *main = new QWidget(this);
    auto *column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    root->addWidget(main, 1);
    // Must come before the lines that add the three parts to the column, as it creates them. They
    // are created whatever the width; applyWidth() decides which are shown.
    buildTopArea();
    column->addWidget(topBar_);
    column->addWidget(desktopHeader_);
    column->addWidget(searchBlock_);

    statsScroll_ = new QScrollArea(main);
    statsScroll_->setObjectName(QStringLiteral("platformStatsScroll"));
    statsScroll_->setFrameShape(QFrame::NoFrame);
    statsScroll_->setWidgetResizable(true);
    statsScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    statsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    statsScroll_->setFixedHeight(46);
    statsScroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    column->addWidget(statsScroll_);

    // Holds the shimmer, the error panel, the empty panel and the refreshable list; render() picks
    // one of them by the mode.
    body_ = new QStackedWidget(main);
    body_->setObjectName(QStringLiteral("platformBody"));
    column->addWidget(body_, 1);

    auto *shimmerBox = new QWidget(body_);
    auto *shimmerColumn = new QVBoxLayout(shimmerBox);
    shimmerColumn->setContentsMargins(16, 8, 16, 8);
    shimmerColumn->addWidget(new ShimmerList(shimmerBox));
    shimmerColumn->addStretch(1);
    shimmer_ = shimmerBox;
    body_->addWidget(shimmer_);

    auto *errorPanel = new QWidget;
    auto *errorColumn = new QVBoxLayout(errorPanel);
    errorColumn->setSpacing(10);
    errorColumn->addWidget(platformGlyph(kPageCloudGlyph, 56, kPageGrey, errorPanel), 0, Qt::AlignHCenter);
    auto *wrong = new QLabel(QStringLiteral("Something went wrong"), errorPanel);
    wrong->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: #212121;"));
    errorColumn->addWidget(wrong, 0, Qt::AlignHCenter);
    errorText_ = new QLabel(errorPanel);
    errorText_->setObjectName(QStringLiteral("platformErrorText"));
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    errorText_->setMaximumWidth(420);
    errorColumn->addWidget(errorText_, 0, Qt::AlignHCenter);
    retry_ = pageFilledButton(QStringLiteral("Retry"), QStringLiteral("platformRetry"), errorPanel);
    retry_->setIcon(materialGlyphIcon(kPageRefreshGlyph, Qt::white, 20));
    connect(retry_, &QPushButton::clicked, this, [self] {
        // Without search and filter, whatever the field and the chips show.
        if (self) detached(self->cubit_->load(), kPageLog);
    });
    errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    errorView_ = pageCentred(errorPanel, body_);
    body_->addWidget(errorView_);

    auto *emptyPanel = new QWidget;
    auto *emptyColumn = new QVBoxLayout(emptyPanel);
    emptyColumn->setSpacing(8);
    emptyColumn->addWidget(platformGlyph(kPageCategoryGlyph, 56, kPageGrey, emptyPanel), 0, Qt::AlignHCenter);
    emptyTitle_ = new QLabel(emptyPanel);
    emptyTitle_->setObjectName(QStringLiteral("platformEmptyTitle"));
    emptyTitle_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: #212121;"));
    emptyColumn->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
    emptyHint_ = new QLabel(emptyPanel);
    emptyHint_->setObjectName(QStringLiteral("platformEmptyHint"));
    emptyHint_->setStyleSheet(QStringLiteral("color: #757575;"));
    emptyColumn->addWidget(emptyHint_, 0, Qt::AlignHCenter);
    emptyView_ = pageCentred(emptyPanel, body_);
    body_->addWidget(emptyView_);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("platformScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listContent_ = new QWidget;
    listContent_->setObjectName(QStringLiteral("platformListContent"));
    auto *contentColumn = new QVBoxLayout(listContent_);
    // The wide bottom margin lets the last row scroll clear of the floating button. The margins
    // are set again below, once the refresher exists and its chip can be measured.
    contentColumn->setContentsMargins(16, 8, 16, 96);
    scroll_->setWidget(listContent_);
    controller_ = new EasyRefreshController(this);
    EasyRefresher::Options frame;
    frame.enableRefresh = true;
    // Starts without further pages; render() passes on hasMore() from each state.
    frame.hasMore = false;
    frame.headerExtent = 72;
    frame.triggerDistance = 68;
    frame.loadMoreOffset = 160;
    refresher_ = new EasyRefresher(controller_, scroll_, frame, body_);
    refresher_->setObjectName(QStringLiteral("platformRefresher"));
    refresher_->setOnRefresh([self] {
        if (self) detached(self->onRefresh(), kPageLog);
    });
    refresher_->setOnLoad([self] {
        if (self) detached(self->onLoadMore(), kPageLog);
    });
    body_->addWidget(refresher_);
    // The tree and the tiles start below the frame's refresh chip, which floats at the top right.
    contentColumn->setContentsMargins(16, std::max(8, picker_parts::belowRefreshChip(refresher_)), 16, 96);

    // Lies over the content instead of in a layout, so resizeEvent() has to place it and keep it
    // on top.
    fab_ = pageFilledButton(QStringLiteral("New Category"), QStringLiteral("platformFab"), this);
    fab_->setMinimumHeight(52);
    // Works on the exact text written by pageFilledButton(). If the radius there changes, this
    // replacement finds nothing and the button keeps that radius.
    fab_->setStyleSheet(fab_->styleSheet().replace(QStringLiteral("border-radius: 12px"), QStringLiteral("border-radius: 16px")));
    connect(fab_, &QPushButton::clicked, this, [self] {
        if (self) self->openForm(std::nullopt);
    });

    // A failure is announced when the status turns to error, or when its text changes while in
    // error. Other changes, such as a new isMutating, do not repeat the message. Since load()
    // passes through loading, the same failure after a retry is announced again.
    cubit_->listen(this, [this](const SuperAdminCategoryState &previous, const SuperAdminCategoryState &now) {
        render(now, false);
        if (now.status == CatStatus::error && now.error && (previous.status != CatStatus::error || previous.error != now.error))
            AppMessage::error(this, *now.error);
    });
    // The width comes first because renderStatistics() takes its margin from desktop_. The first
    // render is forced, as nothing has been built to compare with.
    applyWidth();
    render(cubit_->state(), true);
}

SuperAdminCategoryView::~SuperAdminCategoryView() { controller_->dispose(); }

// Creates the narrow top bar, the desktop header and the search block, with two sets of back,
// refresh and create controls. Both sets exist side by side, so changes to one usually need the
// same in the other.
void SuperAdminCategoryView::buildTopArea() {
    QPointer<SuperAdminCategoryView> self(this);
    topBar_ = new QWidget(this);
    topBar_->setObjectName(QStringLiteral("platformTopBar"));
    topBar_->setAttribute(Qt::WA_StyledBackground);
    topBar_->setStyleSheet(QStringLiteral("#platformTopBar { background: white; border-bottom: 1px solid #E6E6E6; }"));
    auto *bar = new QHBoxLayout(topBar_);
    bar->setContentsMargins(14, 8, 8, 8);
    bar->setSpacing(8);
    back_ = pageBarButton(kPageBackGlyph, QStringLiteral("Back"), QStringLiteral("platformBack"), topBar_);
    bar->addWidget(back_);
    bar->addWidget(pageAdminBadge(topBar_));
    barTitle_ = new OneLineLabel(QStringLiteral("Platform Categories"), topBar_);
    barTitle_->setObjectName(QStringLiteral("platformBarTitle"));
    // Ignoring the title's own width lets it shrink in a narrow window while the buttons beside it
    // keep their size.
    barTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(barTitle_, 1);
    viewToggle_ = pageBarButton(kPageListGlyph, QStringLiteral("List view"), QStringLiteral("platformViewToggle"), topBar_);
    connect(viewToggle_, &QToolButton::clicked, this, [self] {
        if (self) self->toggleView();
    });
    bar->addWidget(viewToggle_);
    refresh_ = pageBarButton(kPageRefreshGlyph, QStringLiteral("Refresh"), QStringLiteral("platformRefresh"), topBar_);
    bar->addWidget(refresh_);

    desktopHeader_ = new QWidget(this);
    desktopHeader_->setObjectName(QStringLiteral("platformDesktopHeader"));
    auto *header = new QHBoxLayout(desktopHeader_);
    header->setContentsMargins(24, 18, 24, 8);
    header->setSpacing(10);
    desktopBack_ = pageBarButton(kPageBackGlyph, QStringLiteral("Back"), QStringLiteral("platformDesktopBack"), desktopHeader_);
    header->addWidget(desktopBack_);
    header->addWidget(pageAdminBadge(desktopHeader_));
    auto *title = new QLabel(QStringLiteral("Platform Categories"), desktopHeader_);
    title->setObjectName(QStringLiteral("platformDesktopTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 800; color: #212121;"));
    header->addWidget(title, 1);
    desktopRefresh_ = pageBarButton(kPageRefreshGlyph, QStringLiteral("Refresh"), QStringLiteral("platformDesktopRefresh"), desktopHeader_);
    header->addWidget(desktopRefresh_);
    desktopNew_ = pageFilledButton(QStringLiteral("New Category"), QStringLiteral("platformDesktopNew"), desktopHeader_);
    connect(desktopNew_, &QPushButton::clicked, this, [self] {
        if (self) self->openForm(std::nullopt);
    });
    header->addWidget(desktopNew_);
    // Both back buttons do the same, and a click does nothing when the view has no navigator above
    // it.
    for (auto *button : {back_, desktopBack_}) {
        connect(button, &QToolButton::clicked, this, [self] {
            if (!self) return;
            if (Navigator *navigator = Navigator::of(self)) navigator->pop();
        });
    }
    for (auto *button : {refresh_, desktopRefresh_}) {
        connect(button, &QToolButton::clicked, this, [self] {
            // Only a shown list or tree has a frame to refresh.
            if (self && (self->mode_ == QLatin1String("tree") || self->mode_ == QLatin1String("list")))
                self->controller_->requestRefresh();
        });
    }

    searchBlock_ = new QWidget(this);
    searchBlock_->setObjectName(QStringLiteral("platformSearchBlock"));
    auto *block = new QVBoxLayout(searchBlock_);
    block->setSpacing(8);
    auto *searchBox = new QFrame(searchBlock_);
    searchBox->setObjectName(QStringLiteral("platformSearchBox"));
    searchBox->setStyleSheet(QStringLiteral("#platformSearchBox { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }"
                                            " QLineEdit { border: none; background: transparent; padding: 8px 0; }"));
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(12, 0, 4, 0);
    searchRow->addWidget(platformGlyph(kPageSearchGlyph, 20, kPageGrey, searchBox));
    searchField_ = new QLineEdit(searchBox);
    searchField_->setObjectName(QStringLiteral("platformSearch"));
    searchField_->setPlaceholderText(QStringLiteral("Search platform categories…"));
    // The signal comes for typing and for clear() alike, so the clear button below needs no load
    // of its own.
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString &text) { search(text); });
    searchRow->addWidget(searchField_, 1);
    searchClear_ = new QToolButton(searchBox);
    searchClear_->setObjectName(QStringLiteral("platformSearchClear"));
    searchClear_->setAutoRaise(true);
    searchClear_->setIcon(materialGlyphIcon(kPageCloseGlyph, kPageGrey, 18));
    searchClear_->hide();
    connect(searchClear_, &QToolButton::clicked, this, [self] {
        if (self) self->searchField_->clear();
    });
    searchRow->addWidget(searchClear_);
    block->addWidget(searchBox);
    auto *filters = new QHBoxLayout;
    filters->setSpacing(6);
    auto *label = new QLabel(QStringLiteral("Filter:"), searchBlock_);
    label->setStyleSheet(QStringLiteral("color: #616161; font-weight: 600;"));
    filters->addWidget(label);
    chips_[0] = pageFilterChip(QStringLiteral("All"), AppColorScheme::light().primary, QStringLiteral("chipAll"), searchBlock_);
    chips_[1] = pageFilterChip(QStringLiteral("Active"), kPageGreen, QStringLiteral("chipActive"), searchBlock_);
    chips_[2] = pageFilterChip(QStringLiteral("Inactive"), kPageGrey, QStringLiteral("chipInactive"), searchBlock_);
    // In the order of chips_: 0 is no filter, 1 active, 2 inactive. chip() and render() count on
    // the same order.
    const std::optional<Status> values[] = {std::nullopt, Status::active, Status::inactive};
    for (int i = 0; i < 3; ++i) {
        filters->addWidget(chips_[i]);
        // The value is copied into the lambda, because the array is gone when this method returns.
        connect(chips_[i], &QPushButton::clicked, this, [self, value = values[i]] {
            if (self) self->applyStatusFilter(value);
        });
    }
    filters->addStretch(1);
    count_ = new QLabel(searchBlock_);
    count_->setObjectName(QStringLiteral("platformCount"));
    count_->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
    filters->addWidget(count_);
    block->addLayout(filters);
}

QPushButton *SuperAdminCategoryView::chip(std::optional<Status> status) const {
    if (!status) return chips_[0];
    return *status == Status::active ? chips_[1] : chips_[2];
}

QPushButton *SuperAdminCategoryView::newCategoryButton() const { return desktop_ ? desktopNew_ : fab_; }

// The direct children of the content widget are the roots. Outside tree mode the list is empty.
QList<TreeNode *> SuperAdminCategoryView::rootNodes() const {
    if (!contentInner_ || mode_ != QLatin1String("tree")) return {};
    return contentInner_->findChildren<TreeNode *>(QString(), Qt::FindDirectChildrenOnly);
}

// Gives label and value joined by a space, such as "Page 1/3". isVisibleTo() asks whether the bar
// would show with the view, so this works before the window is on screen.
QStringList SuperAdminCategoryView::statistics() const {
    QStringList out;
    if (!statsBar_ || !statsScroll_->isVisibleTo(this)) return out;
    for (auto *chip : statsBar_->findChildren<StatChip *>()) out << chip->label() + QLatin1Char(' ') + chip->value();
    return out;
}

QString SuperAdminCategoryView::countText() const { return count_->text(); }

// Runs at each change of the text. The text has to be stored first, since syncSearchFields()
// copies it to the other field and renders from it.
void SuperAdminCategoryView::search(const QString &text) {
    search_ = text;
    syncSearchFields();
    // Typing "ab" starts a load for "a" and then one for "ab"; the cubit drops the first answer if
    // it comes after the second load began. An empty text means no search, not a search for
    // nothing.
    detached(cubit_->load(text.isEmpty() ? std::nullopt : std::optional(text), filter_), kPageLog);
}

void SuperAdminCategoryView::applyStatusFilter(std::optional<Status> status) {
    filter_ = status;
    // A click has already toggled the checkable chip by itself. Rendering sets the three from
    // filter_ again, so the chosen chip stays checked when it is clicked twice and the others go
    // out.
    render(cubit_->state(), false);
    detached(cubit_->load(search_.isEmpty() ? std::nullopt : std::optional(search_), status), kPageLog);
}

// Changes the display alone and sends no request: render() notices that treeView_ differs from
// shownTree_ and rebuilds from the rows at hand.
void SuperAdminCategoryView::toggleView() {
    treeView_ = !treeView_;
    render(cubit_->state(), false);
}

// Brings both search fields to search_. The field being typed in already holds that text and is
// skipped, which leaves its cursor in place.
void SuperAdminCategoryView::syncSearchFields() {
    for (auto *field : {searchField_, sidebarSearch_}) {
        if (field->text() == search_) continue;
        // Without the blocker setText() would emit textChanged, call search() again and start a
        // second load for the same text.
        const QSignalBlocker quiet(field);
        field->setText(search_);
    }
    searchClear_->setVisible(!search_.isEmpty());
    render(cubit_->state(), false);
}

// No category means a new one. The form is given the rows loaded so far, not necessarily every
// category on the platform.
void SuperAdminCategoryView::openForm(std::optional<CategoryModel> category) {
    // The form shares this page's holder and reports its own outcome.
    PlatformCategoryForm::open(this, std::move(category), cubit_->state().categories, cubit_);
}

// Takes the category by value: the tile or node that asked may be deleted by a rebuild while the
// dialog is open, and the name is still needed for the closing message.
QCoro::Task<> SuperAdminCategoryView::confirmDelete(CategoryModel category) {
    QPointer<SuperAdminCategoryView> self(this);
    const AppColorScheme colours = AppColorScheme::light();
    const QString message = QStringLiteral("Delete \"%1\"?\n\nThis action cannot be undone. Categories with children cannot be deleted.")
                                .arg(category.name);
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("DeletePlatformCategoryDialog"),
               .title =
                   [](QWidget *parent) {
                       auto *label = new QLabel(parent);
                       label->setTextFormat(Qt::RichText);
                       label->setText(QStringLiteral("<span style=\"font-family:'%1'; color:%2;\">%3</span>&nbsp;Delete Category")
                                          .arg(materialIconFontFamily(), AppColorScheme::light().error.name(), QString(kPageDeleteGlyph)));
                       return label;
                   },
               .message =
                   [message](QWidget *parent) {
                       auto *label = new QLabel(message, parent);
                       label->setWordWrap(true);
                       return label;
                   },
               .cancelText = QStringLiteral("Cancel"),
               .confirmText = QStringLiteral("Delete"),
               .cancelName = QStringLiteral("deleteCancel"),
               .confirmName = QStringLiteral("deleteConfirm"),
               .confirmColor = colours.error,
               .onConfirmColor = colours.onError});
    if (!dialog) co_return;
    auto waiting = dialog->result();
    const QVariant answer = co_await std::move(waiting);
    // An invalid answer converts to false just as a refusal does, so nothing is deleted without a
    // clear yes. The view is checked after each wait, since it may have gone meanwhile.
    if (!self || !answer.toBool()) co_return;
    // This copy keeps the cubit alive through the removal even if the view is destroyed before it
    // ends.
    auto cubit = self->cubit_;
    auto removing = cubit->remove(category.id);
    const bool removed = co_await std::move(removing);
    if (!self) co_return;
    // remove() returns after its reload, so the message appears when the list has already been
    // read again.
    if (removed) AppMessage::success(self, QStringLiteral("\"%1\" deleted").arg(category.name));
    else AppMessage::error(self, QStringLiteral("Delete failed. Category may have children."));
}

// Run by the refresher. It loads page 1 with the search and filter shown in the view, then ends
// the refresh indication. load() returns no result; a failure reaches the user through the cubit's
// state and the listener.
QCoro::Task<> SuperAdminCategoryView::onRefresh() {
    QPointer<SuperAdminCategoryView> self(this);
    auto cubit = cubit_;
    auto loading = cubit->load(search_.isEmpty() ? std::nullopt : std::optional(search_), filter_);
    co_await std::move(loading);
    if (self) self->controller_->refreshCompleted(true);
}

QCoro::Task<> SuperAdminCategoryView::onLoadMore() {
    QPointer<SuperAdminCategoryView> self(this);
    auto cubit = cubit_;
    auto more = cubit->loadMore();
    const bool further = co_await std::move(more);
    if (!self) co_return;
    // The answer tells the frame whether to offer another load: after page 2 of 3 it may ask
    // again, after page 3 of 3 it is told that there is no more.
    if (further) self->controller_->loadComplete();
    else self->controller_->loadNoData();
}

// Chooses the layout by the window's width, not the view's own. Called by the constructor and on
// each resize, so it sets visibility and margins every time but rebuilds the content only when the
// width class changes.
void SuperAdminCategoryView::applyWidth() {
    const int width = window() ? window()->width() : this->width();
    const WindowClass windowClass = windowClassFor(width);
    const bool changed = int(windowClass) != windowClass_;
    windowClass_ = int(windowClass);
    desktop_ = windowClass == WindowClass::desktop;
    sidebar_->setVisible(desktop_);
    desktopHeader_->setVisible(desktop_);
    topBar_->setVisible(!desktop_);
    searchBlock_->setVisible(!desktop_);
    fab_->setVisible(!desktop_);
    const bool mobile = windowClass == WindowClass::mobile;
    barTitle_->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 800; color: #212121;").arg(mobile ? 16 : 18));
    searchBlock_->layout()->setContentsMargins(mobile ? 14 : 20, 12, mobile ? 14 : 20, 4);
    // Last, because the rebuild lays out the tiles for the class just stored.
    if (changed) rebuildContent(cubit_->state());
}

// Builds the bar anew at each render. It is hidden before the first load and when there are no
// rows, but stays during a reload, as the old rows are kept then.
void SuperAdminCategoryView::renderStatistics(const SuperAdminCategoryState &state) {
    const bool shown = state.status != CatStatus::initial && !state.categories.isEmpty();
    statsScroll_->setVisible(shown);
    // The pointer is cleared at once, so statistics() cannot read the bar that is waiting to be
    // deleted.
    if (statsBar_) statsBar_->deleteLater();
    statsBar_ = nullptr;
    if (!shown) return;
    statsBar_ = new QWidget;
    statsBar_->setObjectName(QStringLiteral("platformStatsBar"));
    auto *row = new QHBoxLayout(statsBar_);
    row->setContentsMargins(desktop_ ? 24 : 14, 6, 14, 6);
    row->setSpacing(8);
    const AppColorScheme colours = AppColorScheme::light();
    row->addWidget(new StatChip(QStringLiteral("Total"), pageTotalText(state), colours.primary, kPageCategoryGlyph, statsBar_));
    row->addWidget(new StatChip(QStringLiteral("Active"), QString::number(state.activeCount()), kPageGreen, kPageCheckGlyph, statsBar_));
    row->addWidget(new StatChip(QStringLiteral("Inactive"), QString::number(state.inactiveCount()), kPageGrey, kPageBlockGlyph, statsBar_));
    row->addWidget(new StatChip(QStringLiteral("Featured"), QString::number(state.featuredCount()), kPageAmber, kPageStarGlyph, statsBar_));
    // load() puts totalPages back to 1, so this chip goes away while a reload runs and returns
    // with the answer.
    if (state.totalPages > 1)
        row->addWidget(new StatChip(QStringLiteral("Page"), QStringLiteral("%1/%2").arg(state.page).arg(state.totalPages),
                                    colours.secondary, kPagesGlyph, statsBar_));
    row->addStretch(1);
    // The scroll area takes ownership. The layout must be complete before this call, since
    // QScrollArea does not show a widget whose layout is added later.
    statsScroll_->setWidget(statsBar_);
}

// Brings the whole view in line with a state and with the view's own search, filter and display
// choice. It runs often, so labels and buttons are simply set again, while the costly content is
// rebuilt on a real difference or when forced.
void SuperAdminCategoryView::render(const SuperAdminCategoryState &state, bool force) {
    const bool loading = state.status == CatStatus::loading;
    pageShowBusy(refresh_, kPageRefreshGlyph, loading);
    pageShowBusy(desktopRefresh_, kPageRefreshGlyph, loading);
    // Icon and tip show where a click leads, not what is on display: the tree offers the list and
    // the list offers the tree.
    viewToggle_->setIcon(materialGlyphIcon(treeView_ ? kPageListGlyph : kPageTreeGlyph, QColor(0x42, 0x42, 0x42), 22));
    viewToggle_->setToolTip(treeView_ ? QStringLiteral("List view") : QStringLiteral("Tree view"));
    for (int i = 0; i < 3; ++i) {
        const std::optional<Status> value = i == 0 ? std::nullopt : std::optional(i == 1 ? Status::active : Status::inactive);
        chips_[i]->setChecked(filter_ == value);
    }
    count_->setText(pageTotalText(state) + QStringLiteral(" items"));
    // Stays empty without rows, so the sidebar is given no figures to show.
    std::optional<DesktopSidebar::Overview> overview;
    if (!state.categories.isEmpty())
        overview = DesktopSidebar::Overview{pageTotalText(state), state.activeCount(), state.featuredCount(),
                                            state.totalPages > 1 ? std::optional(QStringLiteral("%1/%2").arg(state.page).arg(state.totalPages))
                                                                 : std::nullopt};
    sidebar_->setView(search_, filter_, treeView_, overview);
    renderStatistics(state);
    errorText_->setText(state.error.value_or(QStringLiteral("Failed to load categories")));
    // An empty answer to a search or filter says nothing about the platform's categories.
    const bool narrowed = !search_.isEmpty() || filter_.has_value();
    emptyTitle_->setText(narrowed ? QStringLiteral("No categories match") : QStringLiteral("No categories yet"));
    emptyHint_->setText(narrowed ? QStringLiteral("Try another name or status.")
                                 : QStringLiteral("Tap + to create the first platform category."));
    refresher_->setHasMore(state.hasMore());

    QString mode;
    const bool none = state.categories.isEmpty();
    // Rows take precedence: once some are loaded, a reload or a failure leaves them on show and
    // the failure appears as a message. The shimmer and the error panel are for an empty list.
    if (loading && none) mode = QStringLiteral("loading");
    else if (state.status == CatStatus::error && none) mode = QStringLiteral("error");
    else if (none) mode = QStringLiteral("empty");
    else mode = treeView_ ? QStringLiteral("tree") : QStringLiteral("list");
    // Comparing the rows avoids a rebuild when flags such as isLoadingMore or isMutating change. A
    // rebuild makes new nodes, which would close the branches the user has opened.
    const bool changed = force || mode != mode_ || state.categories != shown_ || treeView_ != shownTree_;
    // Has to be set before the rebuild, which reads mode_ to choose between tree, tiles and
    // nothing.
    mode_ = mode;
    if (mode == QLatin1String("loading")) body_->setCurrentWidget(shimmer_);
    else if (mode == QLatin1String("error")) body_->setCurrentWidget(errorView_);
    else if (mode == QLatin1String("empty")) body_->setCurrentWidget(emptyView_);
    else body_->setCurrentWidget(refresher_);
    if (changed) rebuildContent(state);
}

// Throws away the old content and builds the tree or the tiles from the state. What was built from
// is noted in shown_ and shownTree_ for the next comparison in render().
void SuperAdminCategoryView::rebuildContent(const SuperAdminCategoryState &state) {
    shown_ = state.categories;
    shownTree_ = treeView_;
    // The tiles are children of the widget deleted next, so the list must not keep their pointers.
    tiles_.clear();
    listColumns_ = 0;
    if (contentInner_) delete contentInner_.data();
    // Deleting the widget takes its own item out of the layout, but the stretch remains. Without
    // this loop one more stretch would gather at each rebuild.
    auto *layout = static_cast<QVBoxLayout *>(listContent_->layout());
    while (QLayoutItem *item = layout->takeAt(0)) delete item;
    if (mode_ != QLatin1String("tree") && mode_ != QLatin1String("list")) return;
    QPointer<SuperAdminCategoryView> self(this);
    // The two actions serve tree nodes and tiles alike. The nodes pass copies on to their
    // children, so the actions look the view up through self.
    const auto onEdit = [self](const CategoryModel &category) {
        if (self) self->openForm(category);
    };
    const auto onDelete = [self](const CategoryModel &category) {
        if (self) detached(self->confirmDelete(category), kPageLog);
    };
    auto *inner = new QWidget(listContent_);
    inner->setObjectName(mode_ == QLatin1String("tree") ? QStringLiteral("platformTree") : QStringLiteral("platformList"));
    contentInner_ = inner;
    layout->addWidget(inner);
    layout->addStretch(1);
    if (mode_ == QLatin1String("tree")) {
        // One copy of the rows is shared by the nodes. Their indexes are good for this list alone,
        // so it is held together with the tree built from it and lives as long as a node does.
        auto categories = std::make_shared<const QList<CategoryModel>>(state.categories);
        auto tree = std::make_shared<const CategoryTree>(buildCategoryTree(*categories));
        auto *column = new QVBoxLayout(inner);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (int root : tree->roots) column->addWidget(new TreeNode(root, categories, tree, 0, onEdit, onDelete, inner));
        return;
    }
    for (const auto &category : state.categories) {
        // Each tile's actions carry their own copy of the category and do not depend on the
        // state's list, which the next load replaces.
        auto *tile = new CategoryListTile(
            category, [onEdit, category] { onEdit(category); }, [onDelete, category] { onDelete(category); }, inner);
        tiles_.append(tile);
    }
    // The tiles have no layout until this call, as they were made as bare children of the content
    // widget.
    layoutList();
}

// Arranges the tiles for the present width: one below the other in a mobile window at least 300
// wide, otherwise in a grid. It does nothing in other modes and can be called again at each
// resize.
void SuperAdminCategoryView::layoutList() {
    if (!contentInner_ || mode_ != QLatin1String("list")) return;
    const int width = window() ? window()->width() : this->width();
    const bool column = windowClassFor(width) == WindowClass::mobile && width >= 300;
    // Takes off the 16 pixel margins at both sides; the lower limit of 1 keeps the sums valid
    // before the viewport has a real size.
    const int available = std::max(1, scroll_->viewport()->width() - 32);
    // Zero stands for the single column. A row of n tiles has n - 1 gaps, hence the one gap added
    // on top: 850 pixels give 860 / 430 = 2 columns, and 868 give 2.04, rounded up to 3.
    const int columns = column ? 0 : std::max(1, int(std::ceil(double(available + kPageTileGap) / (kPageTileMaxWidth + kPageTileGap))));
    // The layout is replaced when the column count changes. The second test is for new content:
    // listColumns_ is then 0, the same as for a single column, although nothing is laid out yet.
    if (columns != listColumns_ || !contentInner_->layout()) {
        listColumns_ = columns;
        // A widget takes no second layout while it has one. Deleting the layout leaves the tiles
        // alone, since the content widget is their parent.
        delete contentInner_->layout();
        if (column) {
            auto *list = new QVBoxLayout(contentInner_);
            list->setContentsMargins(0, 0, 0, 0);
            list->setSpacing(8);
            for (auto *tile : tiles_) {
                // Lifts the fixed height that an earlier grid layout gave the tile.
                tile->setMinimumHeight(0);
                tile->setMaximumHeight(QWIDGETSIZE_MAX);
                list->addWidget(tile);
            }
        } else {
            auto *grid = new QGridLayout(contentInner_);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setSpacing(kPageTileGap);
            // Fills row by row: with 3 columns, tile 4 goes to row 1, column 1, counted from 0.
            for (int i = 0; i < tiles_.size(); ++i) grid->addWidget(tiles_.at(i), i / columns, i % columns, Qt::AlignTop);
            for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
        }
    }
    if (columns > 0) {
        // Done on each call, as the width can change while the column count does not. With 868
        // pixels and 3 columns a tile is (868 - 20) / 3 = 282 wide and 88 high.
        const int tileWidth = std::min(kPageTileMaxWidth, (available - kPageTileGap * (columns - 1)) / columns);
        for (auto *tile : tiles_) tile->setFixedSize(tileWidth, int(tileWidth / kPageTileRatio));
    }
}

void SuperAdminCategoryView::updateBackButtons() {
    // A way back for mouse users wherever the page can be left, as the app bar gives elsewhere.
    Navigator *navigator = Navigator::of(this);
    // Each show event comes through here, so the navigator is remembered; connecting again each
    // time would run this method several times for one change.
    if (navigator && navigator != watchedNavigator_) {
        watchedNavigator_ = navigator;
        connect(navigator, &Navigator::changed, this, &SuperAdminCategoryView::updateBackButtons);
    }
    // While it is on show the page is the navigator's top one: there is a way back when another
    // page lies below it.
    const bool leavable = navigator && navigator->depth() > 1;
    back_->setVisible(leavable);
    desktopBack_->setVisible(leavable);
}

void SuperAdminCategoryView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Looked up when the view is shown rather than when it is built, because a navigator is found
    // through the view's place in the window.
    updateBackButtons();
}

void SuperAdminCategoryView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The width class comes first: layoutList() works on the content that a class change may have
    // rebuilt.
    applyWidth();
    layoutList();
    const QSize size = fab_->sizeHint();
    // Puts the button 20 pixels from the right edge: in a view 800 wide, a button 180 wide starts
    // at 600. Raising it keeps it above widgets created later.
    fab_->setGeometry(width() - size.width() - 20, height() - size.height() - 20, size.width(), size.height());
    fab_->raise();
}

// --- SuperAdminCategoryPage ---

SuperAdminCategoryPage::SuperAdminCategoryPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SuperAdminCategoryPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a client there is nothing to load, so an error view takes the place of the whole
    // page. cubit_ stays null, which the destructor allows for.
    if (!sl.isRegistered<ApiClient>()) {
        qWarning().noquote() << kPageLog << "no API client registered";
        layout->addWidget(new ErrorView(QStringLiteral("Failed to load categories"), {}, this));
        return;
    }
    cubit_ = std::make_shared<SuperAdminCategoryCubit>(sl.get<ApiClient>());
    // Offers the cubit to widgets below this page; it is provided before the view is built.
    HolderScope::provide<SuperAdminCategoryCubit>(this, cubit_);
    view_ = new SuperAdminCategoryView(cubit_, this);
    layout->addWidget(view_);
    // Started after the view has begun to listen, so that the loading state reaches it and the
    // shimmer replaces the empty panel.
    detached(cubit_->load(), kPageLog);
}

SuperAdminCategoryPage::~SuperAdminCategoryPage() {
    // A request still running may hold the cubit beyond the page. Once closed, it ends without
    // emitting when the answer comes.
    if (cubit_) cubit_->close();
}

} // namespace category

#include "moc_super_admin_category_page.cpp"
