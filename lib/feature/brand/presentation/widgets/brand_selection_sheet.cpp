/*
 * Runs the brand picker shown in a modal sheet. The constructor builds the widgets, subscribes to
 * the bloc and asks for the first page; from then on searching, scrolling and retrying only send
 * fetch events, and the resulting states come back through onState(), which redraws the body and
 * reports finished loads to the paged frame. A picked brand leaves through chosen_, which show()
 * also holds, so the answer can be read after the sheet has closed. The destructor closes both
 * blocs, so a bloc passed in belongs to this one sheet.
 */
#include "feature/brand/presentation/widgets/brand_selection_sheet.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/refresh_bloc.h"
#include "core/widgets/refresh_clock.h"
#include "feature/brand/data/brand_repository_impl.h"
#include "feature/brand/presentation/brand_bloc.h"
#include "feature/brand/presentation/widgets/brand_paging.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brand {

namespace {

constexpr QChar kBrandGlyph{0xE06B};
constexpr QChar kCheckGlyph{0xE5CA};
constexpr QChar kCloseGlyph{0xE5CD};
constexpr QChar kRadioOnGlyph{0xE837};
constexpr QChar kRadioOffGlyph{0xE836};
constexpr QChar kSearchGlyph{0xE8B6};
constexpr QChar kSkipGlyph{0xE044};
constexpr int kPickerDialogWidth = 640;

// Draws an icon as a single character of the icon font. The parent may be null when the label is
// handed on to another widget's options. The colour is written as #rrggbb, so any alpha in it is
// dropped.
QLabel *markLabel(QChar glyph, int pixelSize, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    QFont font(materialIconFontFamily());
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setText(QString(glyph));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

// Style sheet text for a translucent colour: pure red at 0.15 gives "rgba(255,0,0,0.15)".
QString tint(const QColor &color, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

// One brand of the picker; the whole row is the button.
QPushButton *pickerRow(const Brand &brand, bool selected, QWidget *parent) {
    const AppColorScheme c = AppColorScheme::light();
    auto *row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("brandRow"));
    row->setProperty("brandId", brand.id);
    // The selected look is fixed while the row is built: the tint, the name's weight and the radio
    // mark all depend on it. A changed selection therefore needs new rows, not just a new property
    // value.
    row->setProperty("selected", selected);
    row->setCursor(Qt::PointingHandCursor);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setStyleSheet(QStringLiteral("QPushButton#brandRow { background: %1; border: none; border-radius: 0; text-align: left; }"
                                      "QPushButton#brandRow:hover { background: %2; }")
                           .arg(selected ? tint(c.primaryContainer, 0.15) : QStringLiteral("transparent"),
                                tint(c.primaryContainer, selected ? 0.25 : 0.08)));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(16);
    QWidget *picture = nullptr;
    if (brand.logoUrl && !brand.logoUrl->isEmpty()) {
        AppNetworkImage::Options options;
        options.width = 40;
        options.height = 40;
        options.fit = ImageFit::cover;
        options.errorWidget = markLabel(kBrandGlyph, 24, c.primary, nullptr);
        picture = new AppNetworkImage(*brand.logoUrl, options, row);
        picture->setStyleSheet(QStringLiteral("border-radius: 8px;"));
    } else {
        picture = markLabel(kBrandGlyph, 24, c.primary, row);
    }
    // The logo and the substitute mark get the same square, so the names line up from row to row.
    picture->setFixedSize(40, 40);
    line->addWidget(picture);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(brand.name, row);
    name->setObjectName(QStringLiteral("brandRowName"));
    QFont nameFont = name->font();
    nameFont.setPixelSize(15);
    nameFont.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    name->setFont(nameFont);
    texts->addWidget(name);
    if (brand.description && !brand.description->isEmpty()) {
        auto *description = new OneLineLabel(*brand.description, row);
        description->setObjectName(QStringLiteral("brandRowDescription"));
        description->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12px; }").arg(c.onSurfaceVariant.name()));
        texts->addWidget(description);
    }
    line->addLayout(texts, 1);
    auto *radio = markLabel(selected ? kRadioOnGlyph : kRadioOffGlyph, 22, selected ? c.primary : c.onSurfaceVariant, row);
    radio->setObjectName(QStringLiteral("brandRowRadio"));
    line->addWidget(radio);
    // Clicks and hovering must reach the button, not the labels on top of it. This has to follow
    // the creation of the last child, or that child would swallow the mouse.
    for (auto *child : row->findChildren<QWidget *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A button sizes itself by its text, not by the layout inside it.
    row->setFixedHeight(std::max(64, line->sizeHint().height()));
    return row;
}

QFrame *thinRule(QWidget *parent) {
    auto *rule = new QFrame(parent);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(AppColorScheme::light().outlineVariant.name()));
    return rule;
}

} // namespace

// The bloc must not be null, as it is used at once. Without a clock the system one drives the
// search pause and the paged frame.
BrandSelectionSheet::BrandSelectionSheet(std::shared_ptr<BrandBloc> bloc, std::optional<Brand> selectedBrand,
                                         std::shared_ptr<RefreshClock> clock, QWidget *parent)
    : QWidget(parent), bloc_(std::move(bloc)), refresh_(std::make_shared<RefreshBloc>()),
      clock_(clock ? std::move(clock) : RefreshClock::system()), selection_(std::move(selectedBrand)) {
    setObjectName(QStringLiteral("BrandSelectionSheet"));
    const AppColorScheme c = AppColorScheme::light();
    // The callbacks below hold this guarded pointer, which turns null when the sheet is destroyed,
    // so a late call does nothing.
    QPointer<BrandSelectionSheet> self(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(20, 0, 12, 12);
    headerColumn->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(i18n(QStringLiteral("brand.select.title")), header);
    title->setObjectName(QStringLiteral("sheet_title"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto *subtitle = new QLabel(i18n(QStringLiteral("brand.select.subtitle")), header);
    subtitle->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12px; }").arg(c.onSurfaceVariant.name()));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    titleRow->addLayout(titles, 1);
    clear_ = new QPushButton(i18n(QStringLiteral("common.clear")), header);
    clear_->setObjectName(QStringLiteral("brandSelectionClear"));
    clear_->setProperty("variant", QStringLiteral("text"));
    clear_->setCursor(Qt::PointingHandCursor);
    // Clearing leaves the sheet open: it drops the selection and lets syncSelection() hide the
    // chip and this button. chosen_ is not touched.
    connect(clear_, &QPushButton::clicked, this, [self] {
        if (!self) return;
        self->selection_.reset();
        self->syncSelection();
    });
    titleRow->addWidget(clear_, 0, Qt::AlignTop);
    close_ = new QToolButton(header);
    close_->setObjectName(QStringLiteral("close_button"));
    close_->setAutoRaise(true);
    close_->setCursor(Qt::PointingHandCursor);
    close_->setFixedSize(36, 36);
    close_->setIcon(materialGlyphIcon(kCloseGlyph, c.onSurface, 22));
    close_->setIconSize(QSize(22, 22));
    connect(close_, &QToolButton::clicked, this, [self] {
        if (!self) return;
        // Closes without an answer. show() does not look at the sheet's answer but at chosen_,
        // which only choose() writes here.
        if (auto *sheet = ModalSheet::of(self)) sheet->closeWith();
    });
    titleRow->addWidget(close_, 0, Qt::AlignTop);
    headerColumn->addLayout(titleRow);

    chip_ = new QFrame(header);
    chip_->setObjectName(QStringLiteral("brandSelectionChip"));
    chip_->setStyleSheet(QStringLiteral("QFrame#brandSelectionChip { background: %1; border-radius: 14px; }")
                             .arg(tint(c.primaryContainer, 0.6)));
    // The chip may be no wider than its content, so it hugs the brand's name instead of filling
    // the header.
    chip_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *chipRow = new QHBoxLayout(chip_);
    chipRow->setContentsMargins(10, 4, 12, 4);
    chipRow->setSpacing(6);
    chipRow->addWidget(markLabel(kCheckGlyph, 16, c.primary, chip_));
    chipText_ = new QLabel(chip_);
    chipText_->setObjectName(QStringLiteral("brandSelectionChipText"));
    chipText_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(c.onPrimaryContainer.name()));
    chipRow->addWidget(chipText_);
    headerColumn->addWidget(chip_, 0, Qt::AlignLeft);

    CustomTextFieldOptions searchOptions;
    searchOptions.label = i18n(QStringLiteral("brand.search.label"));
    searchOptions.hint = i18n(QStringLiteral("brand.search.hint"));
    searchOptions.prefix = markLabel(kSearchGlyph, 20, c.onSurfaceVariant, nullptr);
    searchOptions.onChanged = [self](const QString &text) {
        if (self) self->onSearchChanged(text);
    };
    search_ = new CustomTextField(std::move(searchOptions), header);
    search_->setObjectName(QStringLiteral("brandSelectionSearch"));
    headerColumn->addWidget(search_);
    column->addWidget(header);
    column->addWidget(thinRule(this));

    auto *body = new QWidget(this);
    stack_ = new QStackedLayout(body);
    loading_ = new LoadingWidget(i18n(QStringLiteral("brand.list.loading")), 80, body);
    errorSlot_ = new QWidget(body);
    // The layout installs itself on the slot, which owns it. It stays empty until render() first
    // has an error to show.
    new QVBoxLayout(errorSlot_);
    empty_ = new EmptyView(i18n(QStringLiteral("brand.list.empty")), 120, body);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("brandSelectionList"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The rows follow the width of the viewport, which is why the horizontal scroll bar can stay
    // off.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rowsHolder = new QWidget(scroll_);
    rowsColumn_ = new QVBoxLayout(rowsHolder);
    rowsColumn_->setContentsMargins(0, 0, 0, 0);
    rowsColumn_->setSpacing(0);
    scroll_->setWidget(rowsHolder);
    // Pulling down to refresh is switched off, so loading a further page is the one gesture that
    // gets a handler.
    refresher_ = new EasyRefresher(refresh_->controller().get(), scroll_,
                                   {.enableRefresh = false, .hasMore = true, .headerExtent = 72, .triggerDistance = 68,
                                    .loadMoreOffset = 160},
                                   body, clock_);
    refresher_->setOnLoad([self] {
        if (self) self->loadMore();
    });
    stack_->addWidget(loading_);
    stack_->addWidget(errorSlot_);
    stack_->addWidget(empty_);
    stack_->addWidget(refresher_);
    column->addWidget(body, 1);

    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(16, 8, 16, 16);
    skip_ = new QPushButton(i18n(QStringLiteral("brand.select.skip")), this);
    skip_->setObjectName(QStringLiteral("brandSelectionSkip"));
    skip_->setProperty("variant", QStringLiteral("outlined"));
    skip_->setIcon(materialGlyphIcon(kSkipGlyph, c.primary, 20));
    skip_->setMinimumHeight(48);
    skip_->setCursor(Qt::PointingHandCursor);
    connect(skip_, &QPushButton::clicked, this, [self] {
        if (!self) return;
        if (auto *sheet = ModalSheet::of(self)) sheet->closeWith();
    });
    footer->addWidget(skip_);
    column->addLayout(footer);

    // Subscribed before the first fetch is sent, so the states of that load already reach
    // onState(). The state the bloc holds right now is drawn separately by render() below.
    bloc_->listen(this, [self](const BrandState &previous, const BrandState &state) {
        if (self) self->onState(previous, state);
    });
    syncSelection();
    render(bloc_->state());
    bloc_->add(FetchBrands{});
}

BrandSelectionSheet::~BrandSelectionSheet() {
    // A pending search must not run for a sheet that has gone.
    if (searchTimer_) clock_->cancel(searchTimer_);
    // Deleted by hand because it was given a raw pointer to the controller of refresh_. Left to
    // the base class it would go only after the members, and so after this sheet has let go of
    // refresh_.
    delete refresher_;
    refresh_->close();
    bloc_->close();
}

// Completes with the picked brand, or with none when the sheet was closed, skipped or dismissed.
// Each call makes its own bloc, so a search from an earlier opening does not linger.
QCoro::Task<std::optional<Brand>> BrandSelectionSheet::show(QWidget *context, std::optional<Brand> selectedBrand,
                                                           std::shared_ptr<RefreshClock> clock) {
    auto bloc = std::make_shared<BrandBloc>(std::make_shared<BrandRepositoryImpl>(sl.get<ApiClient>()));
    auto *content = new BrandSelectionSheet(std::move(bloc), std::move(selectedBrand), std::move(clock));
    const QWidget *window = context->window();
    // Nine tenths of the window's height at the moment of opening, cut to whole pixels: 815 gives
    // 733.
    content->setFixedHeight(int(window->height() * 0.9));
    // Desktop windows get a centred dialog, narrower ones a bottom sheet that may grow.
    ModalSheet::Options options{.scrollControlled = true};
    if (windowClassFor(window->width()) == WindowClass::desktop)
        options = {.kind = ModalSheet::Kind::dialog, .maxWidth = kPickerDialogWidth};
    // Copied before the wait, because the content may be gone once the sheet has its result.
    // Nothing after the wait uses the content or the context.
    auto chosen = content->chosen_;
    QPointer<ModalSheet> sheet = ModalSheet::show(context, content, options);
    // If no sheet came up there is nothing to wait for, and the initial value of chosen_ is
    // returned.
    if (sheet) co_await sheet->result();
    co_return *chosen;
}

// The error view stays in its slot when the body moves on to another mode, so the mode decides
// here and not whether a view is found.
QPushButton *BrandSelectionSheet::retryButton() const {
    if (bodyMode_ != QLatin1String("error")) return nullptr;
    auto *view = errorSlot_->findChild<ErrorView *>();
    return view ? view->retryButton() : nullptr;
}

// The brand rows in list order, without the rules between them and without entries that have
// become null.
QList<QWidget *> BrandSelectionSheet::rows() const {
    QList<QWidget *> out;
    for (const auto &row : rows_)
        if (row) out.append(row);
    return out;
}

// Each change cancels the waiting search and starts the pause again, so only text left alone for
// searchPauseMs is sent. Typing "a", "ab", "abc" in quick succession fetches once, for "abc".
void BrandSelectionSheet::onSearchChanged(const QString &text) {
    if (searchTimer_) clock_->cancel(searchTimer_);
    QPointer<BrandSelectionSheet> self(this);
    searchTimer_ = clock_->schedule(searchPauseMs, [self, text] {
        if (!self) return;
        // Zero means no search is waiting. Resetting it here keeps the next change and the
        // destructor from cancelling a timer that has already fired.
        self->searchTimer_ = 0;
        // An emptied field removes the name filter instead of searching for an empty name. The
        // page returns to 1, since the pages loaded so far belong to the previous name.
        self->query_.name = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        self->query_.page = 1;
        self->bloc_->add(FetchBrands{self->query_});
    });
}

void BrandSelectionSheet::loadMore() {
    const BrandState &state = bloc_->state();
    // No fetch is sent here, so no state change would tell the frame that its load is over; the
    // event goes to it directly.
    if (state.hasReachedMax) {
        refresh_->add(NoMoreData{});
        return;
    }
    // Counted from the page the bloc has reached, not from the last one asked for: with
    // currentPage at 2 this asks for page 3.
    query_.page = state.currentPage + 1;
    bloc_->add(FetchBrands{query_});
}

void BrandSelectionSheet::onState(const BrandState &previous, const BrandState &state) {
    // The rows are updated before the frame hears that the load has ended.
    render(state);
    // The sheet shows no message of its own: a failure only marks the frame.
    reportBrandLoadEnd(*refresh_, brandLoadEnd(previous, state), state.hasReachedMax);
}

void BrandSelectionSheet::render(const BrandState &state) {
    // Loaded brands win over the status: with 10 brands on hand a new load or a failure still
    // shows the list. The loading, error and empty bodies appear only when there is nothing to
    // list.
    const bool nothing = state.brands.isEmpty();
    const bool waiting = state.status == BrandStatus::loading || state.status == BrandStatus::initial;
    QString mode = QStringLiteral("list");
    if (waiting && nothing) mode = QStringLiteral("loading");
    else if (state.status == BrandStatus::failure && nothing) mode = QStringLiteral("error");
    else if (nothing) mode = QStringLiteral("empty");

    // The view is built on entering the error mode, so further states within that mode keep it. A
    // retry that passes through loading gets a new view with the new message.
    if (mode == QLatin1String("error") && bodyMode_ != mode) {
        while (QLayoutItem *item = errorSlot_->layout()->takeAt(0)) {
            // Deletion waits for the event loop, because the old view's own retry button may be
            // what led here. The layout item does not own the widget and is deleted separately.
            if (QWidget *widget = item->widget()) widget->deleteLater();
            delete item;
        }
        QPointer<BrandSelectionSheet> self(this);
        const QString message = state.errorMessage && !state.errorMessage->isEmpty()
                                    ? *state.errorMessage
                                    : i18n(QStringLiteral("brand.list.load_failed"));
        // The retry lists the default query's first page; the search text stays in its field.
        errorSlot_->layout()->addWidget(new ErrorView(message, [self] {
            if (!self) return;
            // Reset along with the fetch, so that a later loadMore() continues the same unfiltered
            // list.
            self->query_ = BrandListQuery{};
            self->bloc_->add(FetchBrands{});
        }, errorSlot_));
    }
    bodyMode_ = mode;
    if (mode == QLatin1String("loading")) stack_->setCurrentWidget(loading_);
    else if (mode == QLatin1String("error")) stack_->setCurrentWidget(errorSlot_);
    else if (mode == QLatin1String("empty")) stack_->setCurrentWidget(empty_);
    else stack_->setCurrentWidget(refresher_);

    // States that change only the status or a flag leave the rows alone, which spares the rebuild
    // on each step of a load.
    if (state.brands != listed_) {
        listed_ = state.brands;
        rebuildRows();
    }
}

void BrandSelectionSheet::rebuildRows() {
    while (QLayoutItem *item = rowsColumn_->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // A widget marked for deletion lives on until the event loop runs, so it is hidden now
            // to keep it from showing among the new rows.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    rows_.clear();
    QWidget *holder = scroll_->widget();
    QPointer<BrandSelectionSheet> self(this);
    for (qsizetype i = 0; i < listed_.size(); ++i) {
        // Each row's handler keeps its own copy, so a click does not depend on listed_ staying the
        // same.
        const Brand brand = listed_.at(i);
        // A rule goes before each row but the first: three brands get two rules.
        if (i > 0) rowsColumn_->addWidget(thinRule(holder));
        // Matched by id alone, so the mark still appears when other fields of the brand passed in
        // differ from the listed one.
        QPushButton *row = pickerRow(brand, selection_ && selection_->id == brand.id, holder);
        connect(row, &QPushButton::clicked, this, [self, brand] {
            if (self) self->choose(brand);
        });
        rowsColumn_->addWidget(row);
        rows_.append(row);
    }
    // Takes up the spare height, so a short list stays at the top.
    rowsColumn_->addStretch(1);
}

// Brings the button, the chip and the rows into line with selection_. The rows are rebuilt even
// though the list is unchanged, because their selected look is set at creation.
void BrandSelectionSheet::syncSelection() {
    clear_->setVisible(selection_.has_value());
    chip_->setVisible(selection_.has_value());
    if (selection_)
        chipText_->setText(i18n(QStringLiteral("brand.select.selected"), {{QStringLiteral("name"), selection_->name}}));
    rebuildRows();
}

void BrandSelectionSheet::choose(const Brand &brand) {
    // The choice is stored before the sheet closes, so show() finds it when the wait ends. The
    // value passed on closing is not read there.
    selection_ = brand;
    *chosen_ = brand;
    if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(true);
}

} // namespace brand

#include "moc_brand_selection_sheet.cpp"
