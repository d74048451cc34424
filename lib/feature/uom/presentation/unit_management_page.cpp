/*
 * Shows units as cards under a bar with counts, a search field and filter chips. Input goes one
 * way: the controls call the cubit, its listener passes each new state to render, and render
 * writes that state into the widgets. Cards are rebuilt only when the shown units or the column
 * count change. The constructor has to build every widget before the first render, because render
 * touches them all. Cards call back into the page to open the form or to delete, and both of these
 * work on the same shared cubit.
 */
#include "feature/uom/presentation/unit_management_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_checker.h"
#include "core/widgets/permission_guard.h"
#include "feature/uom/domain/uom_repository.h"
#include "feature/uom/presentation/unit_form_page.h"
#include "feature/uom/presentation/unit_management_cubit.h"
#include "feature/uom/presentation/widgets/unit_card.h"
#include "feature/uom/presentation/widgets/unit_chip.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace uom {

namespace {

// Private use code points, which have no standard shape. glyphLabel and the icon-only buttons
// therefore set unitGlyphFont on the widget that shows them.
constexpr QChar kRulerGlyph{0xE41C};
constexpr QChar kPencilMark{0xE3C9};
constexpr QChar kGlobeMark{0xE80B};
constexpr QChar kGridGlyph{0xE9B0};
constexpr QChar kAddGlyph{0xE145};
constexpr QChar kSearchGlyph{0xE8B6};
constexpr QChar kSearchOffGlyph{0xEA76};
constexpr QChar kCloseGlyph{0xE5CD};

// The two heights apply only when cards stand in several columns. In the single-column list a card
// keeps its natural height and kListGap replaces kGridGap between rows.
constexpr int kDesktopCardHeight = 116;
constexpr int kTabletCardHeight = 130;
constexpr int kGridGap = 12;
constexpr int kListGap = 10;

// The small white spinner of the bar.
class BarSpinner final : public QWidget {
public:
    explicit BarSpinner(QWidget *parent = nullptr) : QWidget(parent) {
        setFixedSize(20, 20);
        // The timer is a child of the spinner, so it ends with it. It keeps ticking while the
        // spinner is hidden, so showing the spinner needs no start call.
        auto *timer = new QTimer(this);
        timer->setInterval(40);
        connect(timer, &QTimer::timeout, this, [this] {
            // Each tick adds 18 degrees, so a full turn takes 20 ticks of 40 ms, or 800 ms. The
            // modulo wraps 342 + 18 back to 0 and keeps the angle from growing without end.
            angle_ = std::fmod(angle_ + 18.0, 360.0);
            update();
        });
        timer->start();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of 2 on each side leaves a 16 x 16 square of the 20 x 20 widget, which gives
        // the stroke room at the edges.
        paintSpinnerArc(painter, QRectF(rect()).adjusted(2, 2, -2, -2), Qt::white, 2.2, angle_);
    }

private:
    double angle_ = 0.0;
};

QLabel *glyphLabel(QChar glyph, int size, const QString &color, QWidget *parent) {
    auto *label = new QLabel(QString(glyph), parent);
    label->setFont(unitGlyphFont(size));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A holder whose visibility follows the window class; the guard inside follows the permission.
QWidget *guarded(QWidget *control, QWidget *parent) {
    // Two separate widgets are needed because two rules decide on visibility. If render called
    // setVisible on the guard or the control itself, it could undo what the permission check had
    // hidden.
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PermissionGuard(control, QStringLiteral("unit"), QStringLiteral("manage"),
                                          PermissionGuardMode::hide, holder));
    return holder;
}

// The page's dialogs: a title, a text and one or two buttons (no cancel text: only the confirm).
ModalSheet *unitDialog(QWidget *context, const QString &name, const QString &title, const QString &text,
                       const QString &cancelText, const QString &confirmText, const QColor &confirmColor) {
    ConfirmDialogOptions parts;
    parts.objectName = name;
    // The builders copy the strings they need, so they stay valid whenever the dialog calls them,
    // even after this function has returned.
    parts.title = [title](QWidget *parent) { return new QLabel(title, parent); };
    parts.message = [text](QWidget *parent) { return new QLabel(text, parent); };
    parts.cancelText = cancelText;
    parts.confirmText = confirmText;
    // The button names derive from the dialog's name: "unitDelete" gives "unitDeleteNo" and
    // "unitDeleteYes". The lookup below finds the cancel button by the first of them.
    parts.cancelName = name + QStringLiteral("No");
    parts.confirmName = name + QStringLiteral("Yes");
    parts.confirmColor = confirmColor;
    parts.onConfirmColor = Qt::white;
    ModalSheet *dialog = showConfirmDialog(context, parts);
    // An empty cancel text does not keep the button from being looked up as part of the dialog, so
    // it is found by name and hidden. Both the dialog and the button may be null here.
    if (cancelText.isEmpty() && dialog)
        if (auto *cancel = dialog->content()->findChild<QPushButton *>(parts.cancelName)) cancel->hide();
    return dialog;
}

} // namespace

UnitManagementPage::UnitManagementPage(QWidget *parent, std::shared_ptr<UomRepository> repository) : QWidget(parent) {
    setObjectName(QStringLiteral("UnitManagementPage"));
    // A repository passed in wins over the one from the service locator, so a caller can supply
    // its own.
    if (!repository) repository = sl.maybeGet<UomRepository>();
    // Without a repository the page shows only the notice. cubit_ and the widget pointers then
    // stay null, which is why the destructor and resizeEvent test cubit_ first.
    if (!repository) {
        showMissingService(this, QStringLiteral("Units"), "[UnitManagementPage]");
        return;
    }
    cubit_ = std::make_shared<UnitManagementCubit>(std::move(repository));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#UnitManagementPage { background: #F5F6F8; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // buildBar adds the bar to the page's layout itself, unlike the other builders, which return a
    // widget. It must run after the layout exists and before the other rows are added, or the bar
    // would not be on top.
    buildBar();
    layout->addWidget(buildStats());
    layout->addWidget(buildSearch());
    layout->addWidget(buildFilters());
    // The stretch of 1 gives the content all height that the rows above leave over.
    layout->addWidget(buildContent(), 1);

    fab_ = new QPushButton(QStringLiteral("New Unit"));
    fab_->setObjectName(QStringLiteral("unitNewFab"));
    fab_->setProperty("variant", QStringLiteral("fab"));
    fab_->setCursor(Qt::PointingHandCursor);
    fab_->setFixedHeight(52);
    fab_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 16px; padding: 0 20px 0 16px;"
                                       " font-weight: 600; }")
                            .arg(unitPrimaryColor(this).name()));
    fab_->setText(QString(kAddGlyph) + QStringLiteral("  New Unit"));
    connect(fab_, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    // The holder is a child of the page but in no layout, so it can float over the content.
    // placeFloatingButton has to position it by hand.
    fabHolder_ = guarded(fab_, this);
    fabHolder_->raise();

    // render runs before onMessages, so the page already shows the new state when a message
    // appears over it.
    cubit_->listen(this, [this](const UnitManagementState &, const UnitManagementState &now) {
        render(now);
        onMessages(now);
    });
    // The listener reports changes, so the state the cubit has now is drawn once by hand. This
    // call has to stay after all the builders and the floating button.
    render(cubit_->state());
}

UnitManagementPage::~UnitManagementPage() {
    // An open form, a running refresh or a deletion may hold the cubit too, so dropping this
    // page's pointer need not end it. It is closed explicitly.
    if (cubit_) cubit_->close();
}

// Puts the spinner and both "New Unit" controls into the bar at once. render later shows the wide
// button on desktop and tablet, or the plus icon on mobile.
void UnitManagementPage::buildBar() {
    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(8);
    spinner_ = new BarSpinner(actions);
    spinner_->setObjectName(QStringLiteral("unitBarSpinner"));
    row->addWidget(spinner_);

    newButton_ = new QPushButton(QString(kAddGlyph) + QStringLiteral(" New Unit"));
    newButton_->setObjectName(QStringLiteral("unitNewButton"));
    newButton_->setCursor(Qt::PointingHandCursor);
    newButton_->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border-radius: 10px;"
                                             " padding: 7px 14px; font-weight: 600; border: none; }")
                                  .arg(unitPrimaryColor(this).name()));
    connect(newButton_, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    newButtonHolder_ = guarded(newButton_, actions);
    row->addWidget(newButtonHolder_);

    newIcon_ = new QToolButton;
    newIcon_->setObjectName(QStringLiteral("unitNewIcon"));
    newIcon_->setText(QString(kAddGlyph));
    newIcon_->setFont(unitGlyphFont(24));
    newIcon_->setToolTip(QStringLiteral("New Unit"));
    newIcon_->setAutoRaise(true);
    newIcon_->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; }"));
    connect(newIcon_, &QToolButton::clicked, this, [this] { openForm(std::nullopt); });
    newIconHolder_ = guarded(newIcon_, actions);
    row->addWidget(newIconHolder_);

    // The cast relies on the constructor having installed a QVBoxLayout on the page. A different
    // layout type there would make this call invalid.
    static_cast<QVBoxLayout *>(layout())->addWidget(new CustomAppBar(QStringLiteral("Units Management"), {actions}));
}

QWidget *UnitManagementPage::buildStats() {
    auto *band = new QFrame;
    band->setObjectName(QStringLiteral("unitStats"));
    band->setStyleSheet(QStringLiteral("#unitStats { background: %1; }").arg(unitPrimaryColor(this).name()));
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(16, 6, 16, 16);
    row->setSpacing(10);
    // The caption does three jobs: it is the visible text, the end of the value label's object
    // name and the key in stats_.
    const struct {
        QString caption;
        QChar glyph;
    } cells[] = {{QStringLiteral("Total"), kRulerGlyph}, {QStringLiteral("Custom"), kPencilMark}, {QStringLiteral("Global"), kGlobeMark}};
    for (const auto &cell : cells) {
        auto *box = new QFrame(band);
        box->setObjectName(QStringLiteral("unitStatCell"));
        box->setStyleSheet(QStringLiteral("#unitStatCell { background: rgba(255,255,255,0.14); border-radius: 12px; }"));
        auto *inner = new QHBoxLayout(box);
        inner->setContentsMargins(12, 8, 12, 8);
        inner->setSpacing(10);
        inner->addWidget(glyphLabel(cell.glyph, 22, QStringLiteral("white"), box));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *value = new QLabel(QStringLiteral("0"), box);
        value->setObjectName(QStringLiteral("unitStat-") + cell.caption);
        QFont font = value->font();
        font.setPixelSize(20);
        font.setWeight(QFont::Bold);
        value->setFont(font);
        value->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        texts->addWidget(value);
        auto *caption = new QLabel(cell.caption, box);
        caption->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.85); background: transparent;"));
        texts->addWidget(caption);
        inner->addLayout(texts, 1);
        row->addWidget(box, 1);
        // render looks the labels up with the literals "Total", "Custom" and "Global". A caption
        // changed only here would make that lookup yield a null pointer, which render then uses.
        stats_[cell.caption] = value;
    }
    return band;
}

QWidget *UnitManagementPage::buildSearch() {
    auto *wrap = new QWidget;
    auto *outer = new QHBoxLayout(wrap);
    outer->setContentsMargins(16, 12, 16, 4);
    auto *box = new QFrame(wrap);
    box->setObjectName(QStringLiteral("unitSearchBox"));
    box->setStyleSheet(QStringLiteral("#unitSearchBox { background: white; border: 1px solid #E0E3E8; border-radius: 12px; }"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 2, 6, 2);
    row->setSpacing(8);
    row->addWidget(glyphLabel(kSearchGlyph, 20, QStringLiteral("#8A8F98"), box));
    search_ = new QLineEdit(box);
    search_->setObjectName(QStringLiteral("unitSearch"));
    search_->setPlaceholderText(QStringLiteral("Search by name, symbol or code…"));
    search_->setFrame(false);
    search_->setMinimumHeight(40);
    search_->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; }"));
    // Typing goes to the cubit only. The filtered list comes back through the listener and render,
    // where the text already matches and is left alone.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) { cubit_->search(text); });
    row->addWidget(search_, 1);
    clear_ = new QToolButton(box);
    clear_->setObjectName(QStringLiteral("unitSearchClear"));
    clear_->setText(QString(kCloseGlyph));
    clear_->setFont(unitGlyphFont(18));
    clear_->setAutoRaise(true);
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setStyleSheet(QStringLiteral("QToolButton { color: #8A8F98; border: none; }"));
    // clear() emits textChanged only if the field held text. The direct call resets the query in
    // the cubit even when the field is already empty.
    connect(clear_, &QToolButton::clicked, this, [this] {
        search_->clear();
        cubit_->search(QString());
    });
    row->addWidget(clear_);
    outer->addWidget(box);
    return wrap;
}

QWidget *UnitManagementPage::buildFilters() {
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("unitFilterRow"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The strip grows with the viewport but is not squeezed below its minimum width. On a narrow
    // window it overflows and scrolls sideways, with both scroll bars hidden.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(50);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #unitFilterStrip { background: transparent; }"));
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("unitFilterStrip"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(8);
    const struct {
        UnitFilter filter;
        QString text;
        QChar glyph;
    } kinds[] = {{UnitFilter::all, QStringLiteral("All"), kGridGlyph},
                 {UnitFilter::global, QStringLiteral("Global"), kGlobeMark},
                 {UnitFilter::custom, QStringLiteral("Custom"), kPencilMark}};
    for (const auto &kind : kinds) {
        auto *chip = new UnitChip(kind.text, kind.glyph, Qt::white, strip);
        chip->setObjectName(QStringLiteral("unitFilter-") + kind.text);
        // Copied out of the loop's reference, because the connected lambda outlives the local
        // array.
        const UnitFilter filter = kind.filter;
        connect(chip, &UnitChip::clicked, this, [this, filter] { cubit_->setFilter(filter); });
        // render walks this map and selects the chip whose key equals the state's filter, so a
        // chip left out of it would not show its selection.
        filterChips_[filter] = chip;
        row->addWidget(chip);
    }
    auto *separator = new QFrame(strip);
    separator->setFixedSize(1, 24);
    separator->setStyleSheet(QStringLiteral("background: #D0D4DA;"));
    row->addWidget(separator);
    allTypes_ = new UnitChip(QStringLiteral("All Types"), {}, Qt::white, strip);
    allTypes_->setObjectName(QStringLiteral("unitFilter-AllTypes"));
    // Clears only the type filter and leaves the choice among All, Global and Custom as it is.
    // This chip counts as selected while no type is set.
    connect(allTypes_, &UnitChip::clicked, this, [this] { cubit_->setTypeFilter(std::nullopt); });
    row->addWidget(allTypes_);
    for (const UnitType type : allUnitTypes()) {
        auto *chip = new UnitChip(unitTypeChipText(type), {}, Qt::white, strip);
        chip->setObjectName(QStringLiteral("unitType-") + unitTypeName(type));
        connect(chip, &UnitChip::clicked, this, [this, type] {
            // The chosen type again shows every type.
            const auto current = cubit_->state().typeFilter;
            cubit_->setTypeFilter(current == type ? std::nullopt : std::optional<UnitType>(type));
        });
        typeChips_[type] = chip;
        row->addWidget(chip);
    }
    // Takes up spare width on wide windows, so the chips stay together at the left.
    row->addStretch();
    scroll->setWidget(strip);
    return scroll;
}

// Builds three pages in a stack: the spinner at index 0, the empty view at 1 and the card list at
// 2. render selects the list by its number, so the order of the addWidget calls matters.
QWidget *UnitManagementPage::buildContent() {
    content_ = new QStackedWidget;
    contentSpinner_ = new LoadingWidget(std::nullopt, 64);
    contentSpinner_->setObjectName(QStringLiteral("unitContentSpinner"));
    content_->addWidget(contentSpinner_);

    empty_ = new QWidget;
    empty_->setObjectName(QStringLiteral("unitEmpty"));
    auto *emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->addStretch();
    // Only a starting glyph. render swaps it, along with both texts, whenever it shows this view.
    emptyIcon_ = glyphLabel(kRulerGlyph, 56, QStringLiteral("#B0B5BD"), empty_);
    emptyLayout->addWidget(emptyIcon_);
    emptyTitle_ = new QLabel(empty_);
    emptyTitle_->setObjectName(QStringLiteral("unitEmptyTitle"));
    emptyTitle_->setAlignment(Qt::AlignCenter);
    QFont titleFont = emptyTitle_->font();
    titleFont.setPixelSize(17);
    titleFont.setWeight(QFont::DemiBold);
    emptyTitle_->setFont(titleFont);
    emptyLayout->addWidget(emptyTitle_);
    emptySubtitle_ = new QLabel(empty_);
    emptySubtitle_->setObjectName(QStringLiteral("unitEmptySubtitle"));
    emptySubtitle_->setAlignment(Qt::AlignCenter);
    emptySubtitle_->setWordWrap(true);
    emptySubtitle_->setStyleSheet(QStringLiteral("color: #8A8F98;"));
    emptyLayout->addWidget(emptySubtitle_);
    emptyLayout->addStretch();

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("unitScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, #unitGrid { background: transparent; }"));
    grid_ = new QWidget;
    grid_->setObjectName(QStringLiteral("unitGrid"));
    gridLayout_ = new QGridLayout(grid_);
    // The bottom margin lets the last card scroll clear of the floating button: 52 for the button
    // and 16 for its distance from the edge make 68, which leaves 20 free.
    gridLayout_->setContentsMargins(16, 8, 16, 88);
    scroll_->setWidget(grid_);
    refreshController_ = new EasyRefreshController(this);
    refresher_ = new EasyRefresher(refreshController_, scroll_, EasyRefresher::Options{});
    refresher_->setObjectName(QStringLiteral("unitRefresher"));
    refresher_->setOnRefresh([this] {
        // Loading may outlast the page. The guarded pointer tells whether the page still exists
        // afterwards, while the shared pointer keeps the cubit alive until the load has finished.
        QPointer<UnitManagementPage> page(this);
        auto cubit = cubit_;
        // The lambda captures nothing on purpose. Its closure is a temporary that is gone once the
        // coroutine suspends, while parameters are copied into the coroutine's frame and stay
        // valid.
        detached([](std::shared_ptr<UnitManagementCubit> holder, QPointer<UnitManagementPage> page) -> QCoro::Task<> {
            auto call = holder->load();
            co_await std::move(call);
            if (page) page->refreshController_->refreshCompleted(true);
        }(cubit, page), "[UnitManagementPage]");
    });

    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(refresher_);
    content_->addWidget(empty_);
    content_->addWidget(list);
    return content_;
}

// Measures the top-level window, not the page, so a page that fills just part of a wide window
// still gets the desktop layout.
WindowClass UnitManagementPage::windowClass() const { return windowClassFor(window()->width()); }

bool UnitManagementPage::mayManage() const {
    // If no checker is found from this page, the answer is yes. Otherwise the checker is asked
    // anew on each call, so the answer is not cached here.
    const auto checker = HolderScope::find<PermissionChecker>(this);
    return !checker || checker->hasPermission(QStringLiteral("manage"), QStringLiteral("unit"));
}

void UnitManagementPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The window class can change with the size, so the present state is drawn again. This is
    // cheap while the column count stays the same, since render then keeps its cards.
    if (cubit_) render(cubit_->state());
}

void UnitManagementPage::placeFloatingButton() {
    // The size hint follows the permission guard's content, so it is taken afresh each time. In a
    // page of 400 x 800, a holder of 140 x 52 lands at x = 400 - 140 - 16 = 244 and y = 800 - 52 -
    // 16 = 732.
    fabHolder_->adjustSize();
    const QSize size = fabHolder_->sizeHint();
    fabHolder_->setGeometry(width() - size.width() - 16, height() - size.height() - 16, size.width(), size.height());
    fabHolder_->raise();
}

// Brings every widget in line with the state and can be called repeatedly with the same one. It
// ends early for the loading view, the empty view and an unchanged list, so anything that must
// update in all cases belongs above those returns.
void UnitManagementPage::render(const UnitManagementState &state) {
    const WindowClass windowClass = this->windowClass();
    const bool mobile = windowClass == WindowClass::mobile;
    spinner_->setVisible(state.loading);
    newButtonHolder_->setVisible(!mobile);
    newIconHolder_->setVisible(mobile);
    fabHolder_->setVisible(mobile);
    if (mobile) placeFloatingButton();

    // The counts come from the whole state, not from the filtered list, so searching does not
    // change the total.
    stats_[QStringLiteral("Total")]->setText(QString::number(state.units.size()));
    stats_[QStringLiteral("Custom")]->setText(QString::number(state.customCount()));
    stats_[QStringLiteral("Global")]->setText(QString::number(state.globalCount()));
    clear_->setVisible(!state.searchQuery.isEmpty());
    // Writes the field only when it differs, because setText moves the cursor to the end and would
    // disturb typing. Signals are blocked so that the text is not sent back to the cubit as a new
    // search.
    if (search_->text() != state.searchQuery) {
        const QSignalBlocker block(search_);
        search_->setText(state.searchQuery);
    }
    for (auto it = filterChips_.cbegin(); it != filterChips_.cend(); ++it) it.value()->setSelected(it.key() == state.filter);
    allTypes_->setSelected(!state.typeFilter);
    for (auto it = typeChips_.cbegin(); it != typeChips_.cend(); ++it)
        it.value()->setSelected(state.typeFilter && *state.typeFilter == it.key());

    // The large spinner is for loading with nothing to show yet. When units are already there, a
    // reload leaves them in view and only the bar's spinner runs.
    if (state.loading && state.units.isEmpty()) {
        content_->setCurrentWidget(contentSpinner_);
        return;
    }
    const QList<Unit> shown = state.filteredUnits();
    if (shown.isEmpty()) {
        const bool searching = !state.searchQuery.isEmpty();
        emptyIcon_->setText(QString(searching ? kSearchOffGlyph : kRulerGlyph));
        emptyTitle_->setText(searching ? QStringLiteral("No units match your search") : QStringLiteral("No custom units yet"));
        emptySubtitle_->setText(searching ? QStringLiteral("Try a different keyword or clear the filter")
                                          : QStringLiteral("Tap + New Unit to create your first custom unit"));
        content_->setCurrentWidget(empty_);
        // The remembered units go together with the cards. The next list that is not empty then
        // differs from shownUnits_ and gets built again.
        shownUnits_.clear();
        qDeleteAll(cards_);
        cards_.clear();
        return;
    }
    content_->setCurrentIndex(2);
    // The column count also sets the card style in renderCards: three columns mean compact cards,
    // two mean full cards of fixed height, one means the plain list.
    const int columns = windowClass == WindowClass::desktop ? 3 : windowClass == WindowClass::tablet ? 2 : 1;
    // Resizing and message changes also lead here, and most leave the list as it was. Keeping the
    // cards avoids rebuilding them and keeps the widgets under the pointer alive.
    if (shown == shownUnits_ && columns == columns_ && !cards_.isEmpty()) return;
    shownUnits_ = shown;
    columns_ = columns;
    renderCards(state);
}

// Builds the cards from shownUnits_ and columns_, which render must have set just before. columns_
// has to be at least 1, since positions are found by dividing by it.
void UnitManagementPage::renderCards(const UnitManagementState &) {
    qDeleteAll(cards_);
    cards_.clear();
    while (QLayoutItem *item = gridLayout_->takeAt(0)) delete item;
    // Covers the largest column count. Going from three columns to two, the third would otherwise
    // keep its stretch and hold a share of the width while empty.
    for (int c = 0; c < 3; ++c) gridLayout_->setColumnStretch(c, 0);
    const bool grid = columns_ > 1;
    gridLayout_->setHorizontalSpacing(kGridGap);
    gridLayout_->setVerticalSpacing(grid ? kGridGap : kListGap);
    const bool compact = columns_ == 3;
    const int height = columns_ == 3 ? kDesktopCardHeight : kTabletCardHeight;
    for (qsizetype i = 0; i < shownUnits_.size(); ++i) {
        // Each callback takes its own copy of the unit, so it does not depend on shownUnits_,
        // which a later render may replace.
        const Unit unit = shownUnits_.at(i);
        UnitCard::Actions actions;
        const QPointer<UnitManagementPage> self(this);
        actions.edit = [self, unit] {
            if (self) self->openForm(unit);
        };
        actions.remove = [self, unit] {
            if (self) self->requestDelete(unit);
        };
        actions.tap = [self, unit] {
            if (self) self->openForm(unit);
        };
        // Handed over as a question, not a value, so the card gets the permission that holds at
        // the moment of the click.
        actions.mayManage = [self] { return self && self->mayManage(); };
        auto *card = new UnitCard(unit, compact, std::move(actions), grid_);
        if (grid) card->setFixedHeight(height);
        // Fills row by row: with three columns, the unit at index 4 goes to row 4 / 3 = 1 and
        // column 4 % 3 = 1.
        gridLayout_->addWidget(card, int(i / columns_), int(i % columns_));
        cards_.append(card);
    }
    for (int c = 0; c < columns_; ++c) gridLayout_->setColumnStretch(c, 1);
    // The rounded-up division gives the number of rows used, which is also the index of the first
    // row below the cards. Seven units in three columns give (7 + 2) / 3 = 3, after rows 0 to 2.
    gridLayout_->setRowStretch(int((shownUnits_.size() + columns_ - 1) / columns_), 1);
}

void UnitManagementPage::onMessages(const UnitManagementState &state) {
    if (!state.error && !state.successMessage) return;
    // If a state carries both, the error is shown and the success message is not.
    if (state.error) AppMessage::error(this, *state.error);
    else AppMessage::success(this, *state.successMessage);
    // Cleared after every listener, the form's included, has seen this state.
    QPointer<UnitManagementPage> page(this);
    QTimer::singleShot(0, this, [page] {
        if (page) page->cubit_->clearMessages();
    });
}

// The form gets this page's cubit, not one of its own, so what it changes there reaches this page
// through the listener. Without a navigator above the page nothing happens.
void UnitManagementPage::openForm(std::optional<Unit> unit) {
    auto *navigator = Navigator::of(this);
    if (!navigator) return;
    auto cubit = cubit_;
    // The builder captures the unit and the cubit by value, so it does not depend on this call's
    // locals when the route creates the form.
    navigator->push(PageRoute{RouteSettings{QStringLiteral("/units/form"), {}},
                              [unit, cubit](QWidget *parent) { return new UnitFormPage(unit, cubit, parent); }});
}

void UnitManagementPage::requestDelete(const Unit &unit) {
    if (unit.isGlobal) {
        AppMessage::warning(this, QStringLiteral("Global units cannot be deleted"));
        return;
    }
    // Only an unused custom unit gets a real confirmation. The coroutine is detached, because this
    // function returns before the user has answered.
    if (unit.productCount <= 0) {
        detached(confirmDelete(unit), "[UnitManagementPage]");
        return;
    }
    // The confirmation dialog's frame with its one button: it only explains.
    const QString text = QStringLiteral("%1 is used in %2 product%3. Remove it from all products first.")
                             .arg(unit.name)
                             .arg(unit.productCount)
                             .arg(unit.productCount >= 2 ? QStringLiteral("s") : QString());
    // The empty cancel text makes unitDialog hide that button. The answer is not awaited, as
    // nothing is deleted on this path.
    unitDialog(this, QStringLiteral("unitCannotDelete"), QStringLiteral("Cannot Delete"), text, QString(),
               QStringLiteral("OK"), unitPrimaryColor(this));
}

// Takes the unit by value: the caller's reference may be gone by the time the user answers, and
// the id is needed after that.
QCoro::Task<> UnitManagementPage::confirmDelete(Unit unit) {
    QPointer<UnitManagementPage> page(this);
    const QString text = QStringLiteral("Delete \"%1 (%2)\"? This cannot be undone.").arg(unit.name, unit.symbol);
    QPointer<ModalSheet> dialog = unitDialog(this, QStringLiteral("unitDelete"), QStringLiteral("Delete Unit?"), text,
                                             QStringLiteral("Cancel"), QStringLiteral("Delete"), QColor(0xD3, 0x2F, 0x2F));
    if (!dialog) co_return;
    auto waiting = dialog->result();
    const QVariant answer = co_await std::move(waiting);
    // The page may have been destroyed while the dialog was open, so it is tested before use and
    // reached through the pointer, not through this. An answer that is empty or false ends here
    // without deleting.
    if (!page || answer.toBool() != true) co_return;
    // A local share of the cubit keeps it alive until the deletion has finished, even if the page
    // goes away meanwhile.
    auto cubit = page->cubit_;
    auto call = cubit->deleteUnit(unit.id);
    co_await std::move(call);
}

} // namespace uom

#include "moc_unit_management_page.cpp"
