/*
 * Lets the user pick one store, or all of them, from a searched list loaded page by page. Typing,
 * scrolling and the error panel's retry all lead to fetch(), which sets the loading flags,
 * redraws, waits for the repository, stores the answer and redraws again through rebuild().
 * rebuild() derives the whole body from the stores, flags and error, so state has to be changed
 * before it is called. A choice travels through closeWith() to the surrounding ModalSheet, whose
 * result pick() is waiting for. The search timer and the request generation tie late callbacks and
 * answers to the dialog and to the newest search.
 */
#include "feature/product/eproduct/presentation/store_picker_dialog.h"

#include "core/di/service_locator.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/refresh_clock.h"
#include "feature/product/eproduct/presentation/eproduct_look.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace product {

namespace store_picker_detail {

using namespace eproduct_look;

constexpr const char *kPickerLog = "[StorePickerDialog]";

// The comparison is case-sensitive, so callers pass the status in lower case, as storeRow() does.
// Any other status, an empty one included, gets blue-grey.
QColor epStoreStatusColor(const QString &status) {
    if (status == QLatin1String("active")) return kGreen;
    if (status == QLatin1String("inactive")) return kGrey;
    if (status == QLatin1String("suspended")) return kRed;
    return kBlueGrey;
}

// The indent is the holder's left margin, so the line starts inset while the holder spans the full
// row. The holder is the single widget rebuild() has to take out; its line goes with it.
QFrame *epThinDivider(int indent, QWidget *parent) {
    auto *holder = new QFrame(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(indent, 0, 0, 0);
    auto *line = new QFrame(holder);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
    row->addWidget(line);
    return holder;
}

// A tappable row: leading widget, title over subtitle, an optional trailing chevron.
class StorePickerRow final : public QPushButton {
public:
    // Takes over `leading` and `subtitle` by making itself their parent, so callers may create
    // both without one; `subtitle` may be null. The children let mouse events through, which keeps
    // hover and clicks on the button wherever the pointer lands.
    StorePickerRow(QWidget *leading, const QString &title, QWidget *subtitle, bool chevron, QWidget *parent)
        : QPushButton(parent) {
        setObjectName(QStringLiteral("store_picker_row"));
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setStyleSheet(QStringLiteral("QPushButton#store_picker_row { border: none; background: transparent; text-align: left; }"
                                     " QPushButton#store_picker_row:hover { background: #F5F5F5; }"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        row->setSpacing(12);
        leading->setParent(this);
        leading->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(leading, 0, Qt::AlignVCenter);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        title_ = new QLabel(this);
        title_->setObjectName(QStringLiteral("store_picker_row_title"));
        QFont font = title_->font();
        font.setWeight(QFont::DemiBold);
        title_->setFont(font);
        title_->setAttribute(Qt::WA_TransparentForMouseEvents);
        fullTitle_ = title;
        title_->setText(title);
        text->addWidget(title_);
        if (subtitle) {
            subtitle->setParent(this);
            subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
            text->addWidget(subtitle);
        }
        row->addLayout(text, 1);
        if (chevron) row->addWidget(glyphLabel(chevronRight, 20, kGrey, this));
        setMinimumHeight(56);
    }
    // The button has no text or icon of its own, so its inherited hint would ignore the avatar and
    // the labels; the layout's hint counts them.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    const QString &title() const { return fullTitle_; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QPushButton::resizeEvent(event);
        // Elides from the full title, not from the text on show, so a row that grows wider gets
        // its cut letters back. The floor of 20 keeps the width given to the elision usable while
        // the label is still very narrow.
        title_->setText(title_->fontMetrics().elidedText(fullTitle_, Qt::ElideRight, std::max(20, title_->width())));
    }

private:
    QLabel *title_ = nullptr;
    QString fullTitle_;
};

} // namespace store_picker_detail

using namespace store_picker_detail;

// Builds the fixed header and search row once, while the body below them is left to rebuild(). The
// list, its rows layout and the body layout must exist before the first rebuild(), which uses them
// without checking.
StorePickerDialog::StorePickerDialog(std::shared_ptr<store_management::StoreManagementRepository> repository,
                                     std::shared_ptr<RefreshClock> clock, QWidget *parent)
    : QWidget(parent), repository_(std::move(repository)), clock_(clock ? std::move(clock) : RefreshClock::system()) {
    setObjectName(QStringLiteral("StorePickerDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 8, 8);
    auto *title = new QLabel(i18n(QStringLiteral("eproduct.store_filter.title")), this);
    title->setObjectName(QStringLiteral("store_picker_title"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(17);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    auto *closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("store_picker_close"));
    closeButton->setAutoRaise(true);
    closeButton->setIcon(materialGlyphIcon(eproduct_look::close, kGrey, 22));
    closeButton->setIconSize(QSize(22, 22));
    connect(closeButton, &QToolButton::clicked, this, [this] {
        // Closes without handing over a selection, so pick() returns nothing. That differs from
        // choosing all stores, which is an answer of its own.
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
    });
    header->addWidget(closeButton);
    column->addLayout(header);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 12);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("store_picker_search"));
    search_->setPlaceholderText(i18n(QStringLiteral("eproduct.store_filter.search_hint")));
    search_->addAction(materialGlyphIcon(eproduct_look::search, kGrey, 18), QLineEdit::LeadingPosition);
    // The theme's form padding leaves a one-line search row no line of its own: a slim one does,
    // and the field grows with a taller font.
    search_->setStyleSheet(QStringLiteral("QLineEdit#store_picker_search { padding: 4px 10px; }"));
    search_->setMinimumHeight(38);
    clear_ = new QToolButton(this);
    clear_->setObjectName(QStringLiteral("store_picker_clear"));
    clear_->setAutoRaise(true);
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setIcon(materialGlyphIcon(eproduct_look::close, kGrey, 16));
    clear_->hide();
    // textEdited reports the user's typing only, not changes made by code. That is why the clear
    // button below has to call onSearchEdited() itself after emptying the field.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString &text) { onSearchEdited(text); });
    connect(clear_, &QToolButton::clicked, this, [this] {
        search_->clear();
        onSearchEdited(QString());
    });
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(clear_);
    column->addLayout(searchRow);
    column->addWidget(epThinDivider(0, this));

    body_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    list_ = new QScrollArea(body_);
    list_->setObjectName(QStringLiteral("store_picker_list"));
    list_->setFrameShape(QFrame::NoFrame);
    // The rows take the viewport's width, and with the horizontal bar off a long title is elided
    // instead of scrolling sideways.
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsHost_ = new QWidget(list_);
    rows_ = new QVBoxLayout(rowsHost_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    list_->setWidget(rowsHost_);
    bodyLayout_->addWidget(list_);
    column->addWidget(body_, 1);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScrolled(); });
    // The range also changes when rows are added or the dialog is resized. Listening to it loads a
    // further page when the first ones don't fill the viewport and there is nothing to scroll.
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { onScrolled(); });

    search_->setFocus(Qt::OtherFocusReason);
    rebuild();
    // The coroutine runs at once up to its first real wait, so the body has already left the empty
    // list when the constructor returns.
    detached(fetch(true), kPickerLog);
}

// Both kinds of pending work are cut off here: the timer that would start a search, and the ticket
// of a fetch still waiting for its answer.
StorePickerDialog::~StorePickerDialog() {
    if (searchTimer_) clock_->cancel(searchTimer_);
    generation_.invalidate();
}

// Returns nothing both when no repository is registered and when the sheet closes without a
// selection. A caller should then leave its present filter alone, since "all stores" arrives as a
// selection with `allStores` set.
QCoro::Task<std::optional<StoreSelection>> StorePickerDialog::pick(QWidget *context, std::shared_ptr<RefreshClock> clock) {
    auto repository = sl.maybeGet<store_management::StoreManagementRepository>();
    if (!repository) co_return std::nullopt;
    auto *dialog = new StorePickerDialog(std::move(repository), std::move(clock));
    // Without a context the window counts as 800 high, which gives min(640, 720) = 640. In a
    // window 300 high the two limits give min(240, 220) = 220, and the floor raises that to 240.
    const int windowHeight = context && context->window() ? context->window()->height() : 800;
    // At most 80 % of the window, 40 from its top and bottom.
    dialog->setFixedHeight(std::max(240, std::min(int(windowHeight * 0.8), windowHeight - 80)));
    QPointer<ModalSheet> sheet = ModalSheet::show(context, dialog, {.kind = ModalSheet::Kind::dialog, .maxWidth = 520});
    if (!sheet) co_return std::nullopt;
    auto waiting = sheet->result();
    const QVariant answer = co_await std::move(waiting);
    if (!answer.canConvert<StoreSelection>()) co_return std::nullopt;
    co_return answer.value<StoreSelection>();
}

// A reset takes a new ticket and so outdates every fetch before it; a next page reuses the current
// ticket and is dropped if a new search starts meanwhile. `page_` moves only on success, so a
// failed next page is asked for again under the same number.
QCoro::Task<> StorePickerDialog::fetch(bool reset) {
    QPointer<StorePickerDialog> self(this);
    // A first page starts a new list; a next page belongs to the list on screen.
    const auto ticket = reset ? generation_.next() : generation_.current();
    // The flags are set before rebuild(), because the redraw can move the scroll bar and reach
    // onScrolled(), which must find a load in progress.
    if (reset) {
        loading_ = true;
        error_.reset();
    } else {
        loadingMore_ = true;
    }
    rebuild();
    const int page = reset ? 1 : page_ + 1;
    // An empty search text is sent as no search at all.
    const std::optional<QString> search = searchText_.isEmpty() ? std::nullopt : std::optional<QString>(searchText_);
    // A copy of the shared pointer keeps the repository alive during the wait, even if the dialog
    // is destroyed.
    auto repository = repository_;
    std::optional<store_management::AdminStoreList> answer;
    QString failure;
    try {
        auto call = repository->getStores(page, kPageSize, search, std::nullopt);
        answer = co_await std::move(call);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    // `self` is tested first, since `generation_` is a member and can't be read once the dialog is
    // gone. An outdated answer leaves without touching the flags, which by then belong to the
    // newer fetch.
    if (!self || !generation_.isCurrent(ticket)) co_return;
    loading_ = false;
    // Both flags are cleared whichever kind of fetch this was: a reset may have overtaken a next
    // page whose own answer returns above without clearing anything.
    loadingMore_ = false;
    if (!answer) {
        // The stores already loaded stay. rebuild() shows the error panel only when there are
        // none.
        error_ = failure;
    } else if (reset) {
        stores_ = std::move(answer->stores);
        page_ = 1;
        total_ = answer->total;
    } else {
        stores_.append(answer->stores);
        ++page_;
        total_ = answer->total;
    }
    rebuild();
}

// Each edit cancels the waiting timer and starts the pause again: with keystrokes at 0, 100 and
// 300 ms, the search starts at 650 ms. `searchText_` changes only when the timer fires, so a next
// page loaded during the pause still fits the list on screen.
void StorePickerDialog::onSearchEdited(const QString &text) {
    clear_->setVisible(!text.isEmpty());
    if (searchTimer_) clock_->cancel(searchTimer_);
    QPointer<StorePickerDialog> self(this);
    searchTimer_ = clock_->schedule(kSearchPauseMs, [self, text] {
        if (!self) return;
        // Zero means no timer is waiting, so a later edit or the destructor won't cancel one that
        // has already fired.
        self->searchTimer_ = 0;
        self->searchText_ = text.trimmed();
        detached(self->fetch(true), kPickerLog);
    });
}

void StorePickerDialog::onScrolled() {
    // With 45 stores in pages of 20, the list holds 20, 40 and then 45, and 45 >= 45 ends the
    // paging. Before the first answer both numbers are 0, which stops it as well.
    if (loading_ || loadingMore_ || stores_.size() >= total_) return;
    const QScrollBar *bar = list_->verticalScrollBar();
    // Loading starts before the end is reached: with a maximum of 1000, from a value of 760 on.
    if (bar->maximum() - bar->value() > kLoadMoreWithin) return;
    detached(fetch(false), kPickerLog);
}

QWidget *StorePickerDialog::storeRow(int index, const store_management::AdminStore &store, QWidget *parent) {
    QWidget *logo = storeAvatar(store.logo.value_or(QString()), 40, false, nullptr);
    auto *subtitle = new QWidget;
    auto *line = new QHBoxLayout(subtitle);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    if (!store.code.isEmpty()) {
        auto *code = new QLabel(store.code, subtitle);
        code->setObjectName(QStringLiteral("store_picker_code"));
        code->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(kGrey.name()));
        line->addWidget(code);
    }
    // Lower case serves both the pill's text and the colour lookup, so "Active" reads "active" and
    // turns green.
    const QString status = store.status.toLower();
    line->addWidget(pill(status, epStoreStatusColor(status), subtitle));
    line->addStretch(1);
    auto *row = new StorePickerRow(logo, store.name, subtitle, true, parent);
    // The row keeps an index, not the store. This holds because fetch() redraws right after
    // changing `stores_`, without a wait in between.
    connect(row, &QPushButton::clicked, this, [this, index] { chooseStore(index); });
    return row;
}

void StorePickerDialog::rebuild() {
    const bool empty = stores_.isEmpty();
    // Everything below the divider is made again: rows, footer and the state panels.
    while (QLayoutItem *item = bodyLayout_->takeAt(0)) {
        // `list_` is reused, so it is only taken out of the layout. The other widgets are hidden
        // at once and deleted later, because this can run inside a click on the error panel's own
        // retry button.
        if (QWidget *w = item->widget(); w && w != list_) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Loading and error panels need an empty list. A new search over loaded stores leaves the old
    // rows up until its answer comes.
    if (loading_ && empty) {
        mode_ = QStringLiteral("loading");
        list_->hide();
        auto *spinner = new QWidget(body_);
        auto *centre = new QVBoxLayout(spinner);
        centre->addStretch(1);
        centre->addWidget(new BusySpinner(36, kBlue, spinner), 0, Qt::AlignCenter);
        centre->addStretch(1);
        bodyLayout_->addWidget(spinner);
        return;
    }
    if (error_ && empty) {
        mode_ = QStringLiteral("error");
        list_->hide();
        // The retry asks for the first page with the search text last applied.
        auto *panel = new ErrorView(*error_, [this] { detached(fetch(true), kPickerLog); }, body_);
        panel->setObjectName(QStringLiteral("store_picker_error"));
        bodyLayout_->addWidget(panel);
        return;
    }
    mode_ = QStringLiteral("list");
    bodyLayout_->addWidget(list_);
    list_->show();
    // Read before the rows are taken down, so that adding a page or its spinner doesn't send the
    // user back to the top.
    const int offset = list_->verticalScrollBar()->value();
    while (QLayoutItem *item = rows_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    titles_.clear();
    auto *allStores = new QWidget;
    auto *allSubtitle = new QLabel(i18n(QStringLiteral("eproduct.store_filter.all_stores_subtitle")));
    allSubtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(kGrey.name()));
    allStores->setFixedSize(40, 40);
    allStores->setAttribute(Qt::WA_StyledBackground);
    allStores->setObjectName(QStringLiteral("store_picker_all_avatar"));
    // A radius of 20, half the fixed 40, makes the square a circle.
    allStores->setStyleSheet(QStringLiteral("#store_picker_all_avatar { background: #E3F2FD; border-radius: 20px; }"));
    auto *mark = new QHBoxLayout(allStores);
    mark->setContentsMargins(0, 0, 0, 0);
    mark->addWidget(glyphLabel(storefront, 22, kBlue, allStores), 0, Qt::AlignCenter);
    const QString allTitle = i18n(QStringLiteral("eproduct.store_filter.all_stores"));
    auto *allRow = new StorePickerRow(allStores, allTitle, allSubtitle, false, rowsHost_);
    allRow->setObjectName(QStringLiteral("store_picker_all_stores"));
    connect(allRow, &QPushButton::clicked, this, [this] { chooseAllStores(); });
    rows_->addWidget(allRow);
    // The all-stores title comes first, so the title of store i stands at i + 1.
    titles_ << allTitle;
    for (int i = 0; i < stores_.size(); ++i) {
        rows_->addWidget(epThinDivider(16, rowsHost_));
        rows_->addWidget(storeRow(i, stores_.at(i), rowsHost_));
        titles_ << stores_.at(i).name;
    }
    rows_->addWidget(epThinDivider(16, rowsHost_));
    // The old label is already due for deletion, so the pointer must not outlive it.
    footer_ = nullptr;
    if (loadingMore_) {
        auto *spinner = new BusySpinner(22, kBlue, rowsHost_);
        spinner->setObjectName(QStringLiteral("store_picker_more"));
        // The holder becomes the spinner's parent, so removing this one widget on the next redraw
        // removes both.
        auto *holder = new QWidget(rowsHost_);
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 12, 0, 12);
        row->addWidget(spinner, 0, Qt::AlignCenter);
        rows_->addWidget(holder);
    } else if (!empty) {
        rows_->addSpacing(8);
    } else {
        footer_ = new QLabel(i18n(QStringLiteral("eproduct.store_filter.no_stores")), rowsHost_);
        footer_->setObjectName(QStringLiteral("store_picker_no_stores"));
        footer_->setAlignment(Qt::AlignCenter);
        footer_->setContentsMargins(16, 24, 16, 24);
        rows_->addWidget(footer_);
    }
    rows_->addStretch(1);
    list_->verticalScrollBar()->setValue(offset);
}

// The titles survive a switch to the loading or error panel, where the rows are merely hidden, so
// the mode decides whether they count.
QStringList StorePickerDialog::rowTitles() const { return mode_ == QLatin1String("list") ? titles_ : QStringList(); }

QString StorePickerDialog::footerText() const { return footer_ ? footer_->text() : QString(); }

void StorePickerDialog::chooseAllStores() { closeWith({.allStores = true, .store = std::nullopt}); }

void StorePickerDialog::chooseStore(int index) {
    // An index outside the loaded stores is ignored and the dialog stays open.
    if (index < 0 || index >= stores_.size()) return;
    closeWith({.allStores = false, .store = stores_.at(index)});
}

void StorePickerDialog::closeWith(StoreSelection selection) {
    if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(QVariant::fromValue(selection));
}

} // namespace product

#include "moc_store_picker_dialog.cpp"
