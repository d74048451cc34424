/*
 * Lets the user narrow the product list by sort order, categories, status and price, on a sheet
 * that holds its own selection. ProductFilterInputs::from() copies the starting choices out of the
 * list's state, and open() shows them in a ModalSheet and waits for it to close. Clicks and slider
 * moves change the selected fields and then call sync(), which redraws the rows, chips and price
 * text from those fields. Apply turns the selection into a ProductListQuery, adds it to the list
 * bloc as an event and closes the sheet with true. PriceRangeSlider knows only whole steps; the
 * sheet converts them to dollars.
 */
#include "feature/product/presentation/product_filter_sheet.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "feature/category/presentation/category_bloc.h"
#include "feature/product/presentation/product_list_bloc.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace product {

// Built on the first call and kept for the whole run, so the returned reference stays valid. The
// constructor makes one row per entry, in this order.
const QList<ProductSortOption> &productSortOptions() {
    static const QList<ProductSortOption> options{
        {"product.sort.newest", "newest"},         {"product.sort.oldest", "oldest"},
        {"product.sort.price_asc", "price_asc"},   {"product.sort.price_desc", "price_desc"},
        {"product.sort.sold_desc", "sold_desc"},   {"product.sort.name_asc", "name_asc"},
        {"product.sort.name_desc", "name_desc"},
    };
    return options;
}

QString productSortLabel(const QString &value) {
    for (const auto &option : productSortOptions())
        if (value == QLatin1String(option.value)) return i18n(QLatin1String(option.labelKey));
    return value;
}

QString productStatusLabel(const QString &tabKey) { return i18n(QStringLiteral("product.status.") + tabKey); }

namespace {

// The status choices of the sheet, in the order shown.
const char *const kStatusTabs[] = {"active", "inactive", "archived", "outOfStock"};

// Space kept free at both ends of the track. It must stay larger than kThumbRadius, or the thumb
// at step 0 or at the last step is cut off: with 12 and 9 the first thumb covers x from 3 to 21.
constexpr int kTrackInset = 12;
constexpr int kThumbRadius = 9;

QLabel *filterSectionLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("filter_section"));
    QFont font = label->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColorScheme::light().onSurfaceVariant.name()));
    return label;
}

// A checkable button flips its own mark on a click, before the click handler runs. The handlers
// therefore end in sync(), which sets the mark from the selection again.
QPushButton *filterChip(const QString &text, QWidget *parent) {
    auto *chip = new QPushButton(text, parent);
    chip->setProperty("variant", "chip");
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    return chip;
}

// A whole row answers a tap, not only its mark and text.
class SortRow final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

QFrame *filterDivider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(AppColorScheme::light().outlineVariant.name()));
    return line;
}

QString wholeDollars(double value) { return QStringLiteral("$") + MoneyFormatter::formatNumber(value, 0); }

} // namespace

// --- the price slider ---

PriceRangeSlider::PriceRangeSlider(int steps, QWidget *parent) : QWidget(parent), steps_(std::max(1, steps)), high_(steps_) {
    // steps_ is at least 1, so thumbCentre() never divides by zero. It is declared ahead of high_,
    // whose starting value reads it; swapping the two members would start high_ from an unset
    // number.
    setObjectName(QStringLiteral("price_slider"));
    setMinimumHeight(32);
    setCursor(Qt::PointingHandCursor);
}

QSize PriceRangeSlider::sizeHint() const { return {240, 32}; }

// High is limited first and low is then limited to it, so a crossed pair collapses onto high: with
// 200 steps, (80, 50) becomes (50, 50). An unchanged range returns early, which keeps mouse moves
// within one step from emitting. Both fields are stored before the signal, so a listener that
// calls low() or high() sees the new pair.
void PriceRangeSlider::setRange(int low, int high) {
    high = std::clamp(high, 0, steps_);
    low = std::clamp(low, 0, high);
    if (low == low_ && high == high_) return;
    low_ = low;
    high_ = high;
    update();
    Q_EMIT rangeChanged(low_, high_);
}

// Spreads the steps evenly between the two insets. At a width of 240 the span is 216, so step 100
// of 200 sits at 12 + 108 = 120. The lower bound of 1 keeps the span positive in a widget narrower
// than its insets.
QPoint PriceRangeSlider::thumbCentre(int step) const {
    const int span = std::max(1, width() - 2 * kTrackInset);
    return {kTrackInset + int(std::lround(double(span) * step / steps_)), height() / 2};
}

// The inverse of thumbCentre(), rounded to the nearest step: at a width of 240 with 200 steps, x =
// 120 gives 108 * 200 / 216 = 100. The clamp covers the insets and a drag that leaves the widget.
int PriceRangeSlider::stepAt(int x) const {
    const int span = std::max(1, width() - 2 * kTrackInset);
    return std::clamp(int(std::lround(double(x - kTrackInset) * steps_ / span)), 0, steps_);
}

// The dragged thumb stops at the other one and never pushes it: with a range of 40 to 60, dragging
// low to step 75 leaves both at 60. Nothing moves while dragged_ is none.
void PriceRangeSlider::moveDragged(int x) {
    const int step = stepAt(x);
    if (dragged_ == Thumb::low) setRange(std::min(step, high_), high_);
    if (dragged_ == Thumb::high) setRange(low_, std::max(step, low_));
}

// Picks the nearer thumb and moves it to the pressed spot at once, so a plain click on the track
// also changes the range. With low at x = 50 and high at x = 150, a press at 80 takes low. A press
// exactly midway between two separate thumbs takes high, as it is not left of low.
void PriceRangeSlider::mousePressEvent(QMouseEvent *event) {
    const int x = event->position().toPoint().x();
    const int toLow = std::abs(x - thumbCentre(low_).x());
    const int toHigh = std::abs(x - thumbCentre(high_).x());
    // Thumbs on one spot: the side pressed tells which one moves.
    if (toLow == toHigh) dragged_ = x < thumbCentre(low_).x() ? Thumb::low : Thumb::high;
    else dragged_ = toLow < toHigh ? Thumb::low : Thumb::high;
    moveDragged(x);
}

void PriceRangeSlider::mouseMoveEvent(QMouseEvent *event) {
    if (dragged_ != Thumb::none) moveDragged(event->position().toPoint().x());
}

// The release position counts as one last move, and only then is the thumb let go; in the other
// order moveDragged() would ignore it.
void PriceRangeSlider::mouseReleaseEvent(QMouseEvent *event) {
    if (dragged_ != Thumb::none) moveDragged(event->position().toPoint().x());
    dragged_ = Thumb::none;
}

// Drawn back to front: the whole track, the chosen stretch over it, then the thumbs, which cover
// the ends of that stretch.
void PriceRangeSlider::paintEvent(QPaintEvent *) {
    const AppColorScheme c = AppColorScheme::light();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int y = height() / 2;
    p.setPen(QPen(c.surfaceContainerHighest, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(kTrackInset, y, width() - kTrackInset, y);
    p.setPen(QPen(c.primary, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(thumbCentre(low_), thumbCentre(high_));
    p.setPen(Qt::NoPen);
    p.setBrush(c.primary);
    for (int step : {low_, high_}) p.drawEllipse(thumbCentre(step), kThumbRadius, kThumbRadius);
}

// --- the sheet ---

ProductFilterInputs ProductFilterInputs::from(const ProductListState &state, bool dialog) {
    // Without an active query the sort stays unset and the category list empty. Empty parts are
    // skipped when splitting, so "3,,7" gives two ids and an empty text gives none.
    ProductFilterInputs inputs;
    inputs.dialog = dialog;
    inputs.status = state.selectedTab;
    if (state.activeQuery) {
        inputs.sort = state.activeQuery->sort;
        if (state.activeQuery->categoryIds)
            inputs.categoryIds = state.activeQuery->categoryIds->split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    return inputs;
}

QCoro::Task<bool> ProductFilterSheet::open(QWidget *context, std::shared_ptr<ProductListBloc> list,
                                           std::shared_ptr<category::CategoryBloc> categories) {
    // The class is taken from the window's width, not the context widget's, and is fixed for the
    // life of this sheet: a later resize does not switch between dialog and bottom sheet.
    const int windowWidth = context->window()->width();
    const bool dialog = windowClassFor(windowWidth) == WindowClass::desktop;
    auto *content = new ProductFilterSheet(ProductFilterInputs::from(list->state(), dialog), list, std::move(categories));
    ModalSheet::Options options;
    if (dialog) {
        options.kind = ModalSheet::Kind::dialog;
        options.maxWidth = 560;
        options.cornerRadius = 20;
        // Leaves 48 pixels of the window's height free, up to a cap of 780: a window 700 high
        // allows 652, one 1000 high allows 780.
        content->setMaximumHeight(std::min(780, context->window()->height() - 48));
    } else {
        options.showDragHandle = true;
        options.scrollControlled = true;
    }
    ModalSheet *sheet = ModalSheet::show(context, content, options);
    auto waiting = sheet->result();
    const QVariant result = co_await std::move(waiting);
    // An invalid QVariant converts to false, so a sheet closed without a value counts as not
    // applied.
    co_return result.toBool();
}

ProductFilterSheet::ProductFilterSheet(ProductFilterInputs inputs, std::shared_ptr<ProductListBloc> list,
                                       std::shared_ptr<category::CategoryBloc> categories, QWidget *parent)
    : QWidget(parent), list_(std::move(list)), categories_(std::move(categories)), dialog_(inputs.dialog),
      selectedSort_(inputs.sort), selectedTab_(inputs.status), selectedCategoryIds_(inputs.categoryIds) {
    // The header and the Apply button sit outside the scroll area and stay in view while the
    // sections scroll. Widgets that sync() and renderCategories() touch must all exist before the
    // calls at the end of this constructor.
    setObjectName(QStringLiteral("ProductFilterSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, dialog_ ? 12 : 0, 0, 16);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 4, 12, 8);
    auto *title = new QLabel(i18n(QStringLiteral("product.filters.title")), this);
    title->setObjectName(QStringLiteral("filter_title"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    clear_ = new QPushButton(i18n(QStringLiteral("common.clear_all")), this);
    clear_->setObjectName(QStringLiteral("filter_clear"));
    clear_->setProperty("variant", "text");
    connect(clear_, &QPushButton::clicked, this, [this] { clearAll(); });
    header->addWidget(clear_);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("filter_close"));
    close_->setText(QStringLiteral("✕"));
    close_->setAutoRaise(true);
    // Closes without a value and without touching the list, so the choices made here are dropped.
    // The null check covers a sheet widget that is not inside a ModalSheet.
    connect(close_, &QToolButton::clicked, this, [this] {
        if (ModalSheet *sheet = ModalSheet::of(this)) sheet->closeWith();
    });
    header->addWidget(close_);
    column->addLayout(header);
    column->addWidget(filterDivider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    auto *sections = new QVBoxLayout(body);
    sections->setContentsMargins(20, 12, 20, 12);
    sections->setSpacing(10);

    sections->addWidget(filterSectionLabel(i18n(QStringLiteral("product.filters.sort_by")), body));
    for (const auto &option : productSortOptions()) {
        const QString value = QLatin1String(option.value);
        auto *row = new SortRow(i18n(QLatin1String(option.labelKey)), body);
        row->setObjectName(QStringLiteral("filter_sort_row"));
        // Radio buttons under one parent exclude each other by default, and Qt then refuses to
        // uncheck the checked one. sync() has to be able to uncheck every row, since no sort may
        // be chosen after clearAll().
        row->setAutoExclusive(false);
        row->setCursor(Qt::PointingHandCursor);
        // Listens to clicked and not toggled: setChecked() in sync() emits toggled but not
        // clicked, so redrawing cannot run this handler again. A click on the chosen row would
        // uncheck it, and sync() checks it again.
        connect(row, &QRadioButton::clicked, this, [this, value] {
            selectedSort_ = value;
            sync();
        });
        sections->addWidget(row);
        sortRows_.append({value, row});
    }
    sections->addWidget(filterDivider(body));

    sections->addWidget(filterSectionLabel(i18n(QStringLiteral("product.filters.category")), body));
    strip_ = new QStackedWidget(body);
    strip_->setObjectName(QStringLiteral("filter_category_strip"));
    strip_->setFixedHeight(44);
    auto *chipsScroll = new QScrollArea(strip_);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsPanel_ = new QWidget(chipsScroll);
    chipsRow_ = new QHBoxLayout(chipsPanel_);
    chipsRow_->setContentsMargins(0, 0, 0, 0);
    chipsRow_->setSpacing(8);
    chipsScroll->setWidget(chipsPanel_);
    loadingPanel_ = new LoadingWidget(std::nullopt, 28, strip_);
    emptyPanel_ = new EmptyView(i18n(QStringLiteral("category.list.empty")), 0, strip_);
    // The chips must be added first: renderCategories() brings them up by index 0, while the other
    // two panels are chosen by pointer.
    strip_->addWidget(chipsScroll);
    strip_->addWidget(loadingPanel_);
    strip_->addWidget(emptyPanel_);
    sections->addWidget(strip_);
    sections->addWidget(filterDivider(body));

    sections->addWidget(filterSectionLabel(i18n(QStringLiteral("product.filters.status")), body));
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    for (const char *tab : kStatusTabs) {
        const QString key = QLatin1String(tab);
        QPushButton *chip = filterChip(productStatusLabel(key), body);
        chip->setObjectName(QStringLiteral("filter_status_chip"));
        // Status is a single choice. Clicking the chosen chip keeps it chosen, because sync()
        // checks it again; the tab "all" has no chip and shows as none checked.
        connect(chip, &QPushButton::clicked, this, [this, key] {
            selectedTab_ = key;
            sync();
        });
        statusRow->addWidget(chip);
        statusChips_.append({key, chip});
    }
    statusRow->addStretch(1);
    sections->addLayout(statusRow);
    sections->addWidget(filterDivider(body));

    auto *priceHeader = new QHBoxLayout;
    priceHeader->addWidget(filterSectionLabel(i18n(QStringLiteral("product.filters.price_range")), body), 1);
    priceLabel_ = new QLabel(body);
    priceLabel_->setObjectName(QStringLiteral("filter_price_text"));
    priceHeader->addWidget(priceLabel_);
    sections->addLayout(priceHeader);
    // 10000 / 50 gives 200 steps. The ceiling has to stay a multiple of the step, or the top step
    // would fall short of kPriceCeiling and query() would take it for a real upper limit.
    slider_ = new PriceRangeSlider(kPriceCeiling / kPriceStep, body);
    // Turns steps into dollars: a range of 10 to 40 becomes $500 to $2000.
    connect(slider_, &PriceRangeSlider::rangeChanged, this, [this](int low, int high) {
        minPrice_ = low * kPriceStep;
        maxPrice_ = high * kPriceStep;
        sync();
    });
    sections->addWidget(slider_);
    sections->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    apply_ = new QPushButton(i18n(QStringLiteral("product.filters.apply")), this);
    apply_->setObjectName(QStringLiteral("filter_apply"));
    apply_->setProperty("variant", "filled");
    apply_->setFixedHeight(48);
    connect(apply_, &QPushButton::clicked, this, [this] { applyAndClose(); });
    auto *applyRow = new QHBoxLayout;
    applyRow->setContentsMargins(20, 12, 20, 0);
    applyRow->addWidget(apply_);
    column->addLayout(applyRow);

    if (categories_) {
        // The listener serves later changes; the state already there is rendered directly below.
        // Without a category bloc an empty state is rendered, so the strip still shows a panel.
        categories_->listen(this, [this](const auto &, const auto &now) { renderCategories(now); });
        renderCategories(categories_->state());
    } else {
        renderCategories({});
    }
    // Needed even after renderCategories(), which returns before its own sync() when there are no
    // categories. The price text would then stay blank.
    sync();
    // Asked for last, since the size hint depends on the finished layout. The cap of 640 keeps
    // tall content from forcing the sheet higher; the sections scroll instead.
    setMinimumHeight(std::min(sizeHint().height(), 640));
}

// A bound at either end of the slider is left out, so it does not limit the search: steps 10 to
// 200 give a minPrice of 500 and no maxPrice, and products above $10000 still match. In the same
// way, no chosen category leaves categoryIds unset instead of sending an empty text.
ProductListQuery ProductFilterSheet::query() const {
    const ProductListQuery base = list_->state().activeQuery.value_or(ProductListQuery{});
    ProductListQuery query;
    query.limit = base.limit;
    query.search = base.search;
    query.storeId = base.storeId;
    if (!selectedCategoryIds_.isEmpty()) query.categoryIds = selectedCategoryIds_.join(QLatin1Char(','));
    query.status = ProductListBloc::statusFromTab(selectedTab_);
    if (minPrice_ > 0) query.minPrice = minPrice_;
    if (maxPrice_ < kPriceCeiling) query.maxPrice = maxPrice_;
    query.sort = selectedSort_;
    return query;
}

// The filter is built and handed over before the sheet closes, so whoever awaits open() and gets
// true knows that the event has been added.
void ProductFilterSheet::applyAndClose() {
    list_->add(list_events::FiltersApplied{query()});
    if (ModalSheet *sheet = ModalSheet::of(this)) sheet->closeWith(true);
}

// Resets only the sheet's own selection; the list follows on Apply. The slider's signal is
// blocked, so its handler does not run and the two prices have to be set here by hand. One sync()
// at the end then redraws everything together.
void ProductFilterSheet::clearAll() {
    selectedSort_.reset();
    selectedTab_ = QStringLiteral("all");
    selectedCategoryIds_.clear();
    const QSignalBlocker quiet(slider_);
    slider_->setRange(0, kPriceCeiling / kPriceStep);
    minPrice_ = 0;
    maxPrice_ = kPriceCeiling;
    sync();
}

// Rebuilds the chips for each new category state. selectedCategoryIds_ is left alone, so the
// selection outlasts the rebuild and sync() marks the new chips from it.
void ProductFilterSheet::renderCategories(const category::CategoryState &state) {
    // Deleting a chip also takes it out of the row's layout. The list is cleared right after, so
    // sync() and categoryChip() never meet a deleted pointer. The loop below removes what is left,
    // such as the stretch, which would otherwise pile up with every rebuild.
    for (const auto &[id, chip] : categoryChips_) delete chip;
    categoryChips_.clear();
    while (QLayoutItem *item = chipsRow_->takeAt(0)) delete item;
    // The loading panel appears only while there is nothing to show; categories already there stay
    // visible during a reload.
    if (state.categories.isEmpty()) {
        strip_->setCurrentWidget(state.status == category::CategoryStatus::loading ? loadingPanel_ : emptyPanel_);
        return;
    }
    for (const auto &category : state.categories) {
        const QString id = category.id;
        QPushButton *chip = filterChip(category.name, chipsPanel_);
        chip->setObjectName(QStringLiteral("filter_category_chip"));
        connect(chip, &QPushButton::clicked, this, [this, id] {
            // A click adds or removes the id, so ids stand in click order: clicking A, B and then
            // A again leaves only B.
            if (selectedCategoryIds_.contains(id)) selectedCategoryIds_.removeAll(id);
            else selectedCategoryIds_.append(id);
            sync();
        });
        chipsRow_->addWidget(chip);
        categoryChips_.append({id, chip});
    }
    chipsRow_->addStretch(1);
    strip_->setCurrentIndex(0);
    sync();
}

// Works one way, from the selected fields to the widgets, and emits no clicked signal, so handlers
// may call it freely. It does not move the slider; clearAll() does that itself. An unset sort
// equals none of the values, which leaves every row unchecked and in normal weight.
void ProductFilterSheet::sync() {
    const AppColorScheme c = AppColorScheme::light();
    for (const auto &[value, row] : sortRows_) {
        const bool chosen = selectedSort_ == value;
        row->setChecked(chosen);
        QFont font = row->font();
        font.setWeight(chosen ? QFont::DemiBold : QFont::Normal);
        row->setFont(font);
        row->setStyleSheet(chosen ? QStringLiteral("color: %1;").arg(c.primary.name()) : QString());
    }
    for (const auto &[id, chip] : categoryChips_) chip->setChecked(selectedCategoryIds_.contains(id));
    for (const auto &[key, chip] : statusChips_) chip->setChecked(key == selectedTab_);
    priceLabel_->setText(wholeDollars(minPrice_) + QStringLiteral(" – ") + wholeDollars(maxPrice_));
}

QRadioButton *ProductFilterSheet::sortRow(const QString &value) const {
    for (const auto &[v, row] : sortRows_)
        if (v == value) return row;
    return nullptr;
}

// Null for an id without a chip. The pointer is good only until the next renderCategories(), which
// deletes all chips.
QPushButton *ProductFilterSheet::categoryChip(const QString &id) const {
    for (const auto &[v, chip] : categoryChips_)
        if (v == id) return chip;
    return nullptr;
}

QPushButton *ProductFilterSheet::statusChip(const QString &tabKey) const {
    for (const auto &[v, chip] : statusChips_)
        if (v == tabKey) return chip;
    return nullptr;
}

QWidget *ProductFilterSheet::categoryPanel() const { return strip_->currentWidget(); }

} // namespace product

#include "moc_product_filter_sheet.cpp"
