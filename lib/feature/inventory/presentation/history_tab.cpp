/*
 * Shows the stock movements as a filtered list that grows page by page. HistoryTab turns its
 * warehouse, type and date range into a query for the cubit, and render draws the state that comes
 * back as one panel: blank, loading, error, empty or the list. TransactionList asks for the next
 * page near its end, and a tapped tile opens a detail sheet. The first load waits until the tab is
 * first shown. Callbacks that may run late hold weak or guarded pointers, so they do nothing once
 * their target has gone.
 */
#include "feature/inventory/presentation/history_tab.h"

#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/retranslate.h"
#include "feature/inventory/presentation/picker_parts.h"
#include "feature/inventory/presentation/transaction_history_cubit.h"
#include "shared/date_range_picker.h"
#include "shared/lazy_card_list.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace inventory {

namespace {

// In scroll bar units from the end: with a maximum of 1000 the next page is asked for from 800 on.
constexpr int kHistoryLoadMoreDistance = 200;
// What a movement row not built yet counts for; each built one takes its own height.
constexpr int kHistoryTileEstimate = 72;
constexpr QChar kHistoryBoxGlyph{0xE1A1};

// Keys are given without the prefix: "history.summary" looks up "inventory_page.history.summary".
QString historyText(const QString &key, const QVariantMap &args = {}) {
    return i18n(QStringLiteral("inventory_page.") + key, args);
}

const AppColorScheme &historyColors() {
    // Built on first use and kept for the rest of the run, so the returned reference stays valid.
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

// Read anew on each call, so dates formatted after a language switch follow the new language.
QLocale historyLocale() { return QLocale(Localization::instance().languageCode()); }

QLabel *historyGlyph(QChar code, int size, const QColor &color, QWidget *parent) {
    auto *label = picker_parts::glyph(code, color, size, parent);
    label->setAlignment(Qt::AlignCenter);
    // Added to the sheet the glyph already has, since setStyleSheet replaces the whole sheet.
    label->setStyleSheet(label->styleSheet() + QStringLiteral(" background: transparent;"));
    return label;
}

// The type icon centred in a square tinted with the type colour.
QLabel *historyTypeSquare(const TransactionTypeStyle &style, int glyphSize, int side, int radius, double alpha, QWidget *parent) {
    auto *square = historyGlyph(style.icon, glyphSize, style.color, parent);
    square->setObjectName(QStringLiteral("transactionTypeIcon"));
    square->setFixedSize(side, side);
    // This replaces the sheet set by historyGlyph, so the colour has to be given again.
    square->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px;")
                              .arg(style.color.name(), picker_parts::tint(style.color, alpha))
                              .arg(radius));
    return square;
}

QLabel *historyLabel(const QString &text, const QString &style, const char *name, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // Server text such as remarks is shown as it is; a "<b>" in it appears as typed and is not
    // read as markup.
    label->setTextFormat(Qt::PlainText);
    // The suffix is joined straight on, so the style passed in must end with a semicolon.
    label->setStyleSheet(style + QStringLiteral(" background: transparent;"));
    return label;
}

// One builder for the tile and the sheet, so both show the same label and colour for a movement
// and differ in size alone.
QLabel *historyQuantityLabel(const InventoryTransaction &transaction, int size, QWidget *parent) {
    return historyLabel(transactionQuantityLabel(transaction),
                       QStringLiteral("font-size: %1px; font-weight: 800; color: %2;")
                           .arg(size)
                           .arg(transactionQuantityColor(transaction.transactionType).name()),
                       "transactionQuantity", parent);
}

QWidget *historyInfoLine(QChar code, const QString &text, const QColor &color, bool italic, const char *name, QWidget *parent) {
    auto *line = new QWidget(parent);
    line->setObjectName(QLatin1String(name));
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(historyGlyph(code, 12, color, line));
    auto *label = new OneLineLabel(text, line);
    // The second argument is either the italic rule or nothing.
    label->setStyleSheet(QStringLiteral("font-size: 11px; color: %1; background: transparent;%2")
                             .arg(color.name(), italic ? QStringLiteral(" font-style: italic;") : QString()));
    layout->addWidget(label, 1);
    return line;
}

// A box icon in the type colour, where the product has no picture or it cannot be loaded.
QWidget *historyBoxPlaceholder(const QColor &color) {
    // Made without a parent: the caller either sets one or hands the box to the image options.
    auto *box = historyGlyph(kHistoryBoxGlyph, 20, color, nullptr);
    box->setObjectName(QStringLiteral("transactionImagePlaceholder"));
    box->setFixedSize(44, 44);
    box->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px;").arg(color.name(), picker_parts::tint(color, 0.08)));
    return box;
}

QWidget *historyProductImage(const InventoryTransaction &transaction, const QColor &color, QWidget *parent) {
    // An empty address counts as no picture, so no image is requested for it.
    if (!transaction.productImageUrl || transaction.productImageUrl->isEmpty()) {
        auto *box = historyBoxPlaceholder(color);
        box->setParent(parent);
        return box;
    }
    AppNetworkImage::Options options;
    options.width = 44;
    options.height = 44;
    options.fit = ImageFit::cover;
    // Two separate boxes, because one widget cannot stand in two places.
    options.placeholder = historyBoxPlaceholder(color);
    options.errorWidget = historyBoxPlaceholder(color);
    auto *image = new AppNetworkImage(*transaction.productImageUrl, options, parent);
    image->setFixedSize(44, 44);
    return image;
}

QFrame *historyRule(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(historyColors().outlineVariant.name()));
    return line;
}

// A filter chip: an optional icon and a label; selected, it takes a tint of its colour.
QFrame *historyFilterChip(const QString &name, std::optional<QChar> icon, const QString &label, bool selected, const QColor &color,
                   std::function<void()> onTap, QWidget *parent) {
    auto *chip = new picker_parts::TapFrame(parent);
    chip->setObjectName(name);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFocusPolicy(Qt::StrongFocus);
    chip->setProperty("selected", selected);
    chip->setAccessibleName(label);
    // The id selector keeps the border and background on the chip itself; a bare rule would pass
    // down to its icon and label. The name must therefore be usable as a style sheet id.
    chip->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                            .arg(name, selected ? picker_parts::tint(color, 0.15) : QStringLiteral("white"),
                                 selected ? picker_parts::tint(color, 0.4) : historyColors().outlineVariant.name()));
    auto *layout = new QHBoxLayout(chip);
    layout->setContentsMargins(10, 5, 10, 5);
    layout->setSpacing(5);
    // For the icon of an unselected chip; its label takes the stronger onSurface colour.
    const QColor plain = historyColors().onSurfaceVariant;
    if (icon) layout->addWidget(historyGlyph(*icon, 14, selected ? color : plain, chip));
    layout->addWidget(historyLabel(label,
                                  selected ? QStringLiteral("font-size: 13px; font-weight: 600; color: %1;").arg(color.name())
                                           : QStringLiteral("font-size: 13px; color: %1;").arg(historyColors().onSurface.name()),
                                  "chipLabel", chip));
    chip->onTap = std::move(onTap);
    return chip;
}

// The details of one movement: a header with type, name and quantity over a scrolling table of
// labelled values. It keeps its own copy of the movement, so it does not depend on the tile or
// list it was opened from, and it remembers the translated labels so that a language switch can
// change their text in place.
class TransactionDetailSheet final : public QFrame {
public:
    explicit TransactionDetailSheet(const InventoryTransaction &transaction) : transaction_(transaction) {
        setObjectName(QStringLiteral("transactionDetailSheet"));
        setStyleSheet(QStringLiteral("#transactionDetailSheet { background: %1; border-top-left-radius: 24px;"
                                     " border-top-right-radius: 24px; }")
                          .arg(historyColors().surface.name()));
        const auto style = transactionTypeStyle(transaction.transactionType);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 10, 0, 16);
        layout->setSpacing(8);
        auto *handle = new QFrame(this);
        handle->setFixedSize(36, 4);
        handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(historyColors().outlineVariant.name()));
        layout->addWidget(handle, 0, Qt::AlignHCenter);

        auto *header = new QHBoxLayout;
        header->setContentsMargins(16, 6, 16, 6);
        header->setSpacing(12);
        header->addWidget(historyTypeSquare(style, 20, 40, 10, 0.12, this));
        auto *titles = new QVBoxLayout;
        titles->setSpacing(2);
        auto *name = new OneLineLabel(transactionDisplayName(transaction), this);
        name->setObjectName(QStringLiteral("transactionDetailTitle"));
        name->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; background: transparent;"));
        titles->addWidget(name);
        type_ = historyLabel(transactionTypeLabel(transaction.transactionType),
                             QStringLiteral("font-size: 12px; font-weight: 600; color: %1;").arg(style.color.name()),
                             "transactionDetailType", this);
        titles->addWidget(type_);
        header->addLayout(titles, 1);
        header->addWidget(historyQuantityLabel(transaction, 24, this));
        layout->addLayout(header);
        layout->addWidget(historyRule(this));

        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        // The scroll area, its viewport and the rows are each made see-through, so the sheet's own
        // surface colour shows behind the table.
        scroll->viewport()->setAutoFillBackground(false);
        auto *rows = new QWidget;
        rows->setObjectName(QStringLiteral("transactionDetailRows"));
        rows->setStyleSheet(QStringLiteral("#transactionDetailRows { background: transparent; }"));
        auto *grid = new QGridLayout(rows);
        grid->setContentsMargins(16, 4, 16, 0);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(10);
        // Labels and their column have the same fixed width, so the values line up and take the
        // remaining room.
        grid->setColumnMinimumWidth(0, 120);
        grid->setColumnStretch(1, 1);
        int row = 0;
        for (const auto &[key, value] : transactionDetailRows(transaction)) {
            auto *label = historyLabel(historyText(key),
                                      QStringLiteral("font-size: 13px; color: %1;").arg(historyColors().onSurfaceVariant.name()),
                                      "transactionDetailLabel", rows);
            label->setFixedWidth(120);
            label->setWordWrap(true);
            auto *shown = historyLabel(value, QStringLiteral("font-size: 13px; font-weight: 600;"), "transactionDetailValue", rows);
            shown->setWordWrap(true);
            // Lets the user select and copy a value such as a reference.
            shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(label, row, 0, Qt::AlignTop);
            grid->addWidget(shown, row, 1, Qt::AlignTop);
            // Kept in row order; relabel finds its labels by this index.
            rowLabels_.append(qMakePair(label, shown));
            ++row;
        }
        // One past the last row, which takes the spare height and keeps a short table at the top:
        // five rows fill 0 to 4 and row 5 stretches.
        grid->setRowStretch(row, 1);
        scroll->setWidget(rows);
        layout->addWidget(scroll, 1);
        onLanguageChange(this, [this] { relabel(); });
    }

private:
    // In place, so an open sheet keeps its scroll; the rows depend on the movement alone.
    void relabel() {
        type_->setText(transactionTypeLabel(transaction_.transactionType));
        const auto rows = transactionDetailRows(transaction_);
        // Rows and labels are paired by position; the double bound keeps a differing count from
        // reading past either list.
        for (qsizetype i = 0; i < rows.size() && i < rowLabels_.size(); ++i) {
            rowLabels_[i].first->setText(historyText(rows[i].first));
            rowLabels_[i].second->setText(rows[i].second);
        }
    }

    InventoryTransaction transaction_;
    QLabel *type_ = nullptr;
    QList<QPair<QLabel *, QLabel *>> rowLabels_;
};

void showHistoryDetailSheet(QWidget *origin, const InventoryTransaction &transaction) {
    ModalSheet::Options options;
    options.scrollControlled = true;
    ModalSheet::show(origin, new TransactionDetailSheet(transaction), options);
}

// One movement as a card. Its content is set once in the constructor, so a change of language or
// data means building a new tile, which the list does through its row builder.
class TransactionTile final : public picker_parts::TapFrame {
public:
    TransactionTile(const InventoryTransaction &transaction, QWidget *parent) : picker_parts::TapFrame(parent) {
        setObjectName(QStringLiteral("transactionTile"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setStyleSheet(QStringLiteral("#transactionTile { background: white; border: 1px solid %1; border-radius: 12px; }")
                          .arg(historyColors().outlineVariant.name()));
        const auto style = transactionTypeStyle(transaction.transactionType);
        const QString typeLabel = transactionTypeLabel(transaction.transactionType);
        // The tile takes focus as one item, so its name joins the product, the type and the
        // quantity.
        setAccessibleName(transactionDisplayName(transaction) + QStringLiteral(", ") + typeLabel + QStringLiteral(", ") +
                          transactionQuantityLabel(transaction));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 10, 12, 10);
        layout->setSpacing(10);
        layout->addWidget(historyTypeSquare(style, 18, 36, 8, 0.10, this), 0, Qt::AlignTop);
        layout->addWidget(historyProductImage(transaction, style.color, this), 0, Qt::AlignTop);

        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        auto *title = new OneLineLabel(transactionDisplayName(transaction), this);
        title->setObjectName(QStringLiteral("transactionTitle"));
        title->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; background: transparent;"));
        column->addWidget(title);
        const QColor muted = historyColors().onSurfaceVariant;
        // Each detail line is left out when its value is unset, so tiles differ in height; the
        // list is therefore set to measure its rows.
        if (transaction.warehouseName)
            column->addWidget(historyInfoLine(QChar(0xE8D1), *transaction.warehouseName, historyColors().primary, false,
                                       "transactionWarehouse", this));
        if (transaction.variantSku)
            column->addWidget(historyInfoLine(QChar(0xE86F), *transaction.variantSku, muted, false, "transactionVariantSku", this));
        // Remarks can be set but empty, and then get no line either.
        if (transaction.remarks && !transaction.remarks->isEmpty())
            column->addWidget(historyInfoLine(QChar(0xE26C), *transaction.remarks, muted, true, "transactionRemarks", this));
        column->addStretch(1);
        layout->addLayout(column, 1);

        auto *right = new QVBoxLayout;
        right->setSpacing(4);
        auto *pill = historyLabel(typeLabel,
                                 QStringLiteral("font-size: 10px; font-weight: 700; color: %1; background: %2;"
                                                " border: 1px solid %3; border-radius: 10px; padding: 2px 8px;")
                                     .arg(style.color.name(), picker_parts::tint(style.color, 0.10), picker_parts::tint(style.color, 0.30)),
                                 "transactionTypePill", this);
        right->addWidget(pill, 0, Qt::AlignRight);
        right->addWidget(historyQuantityLabel(transaction, 16, this), 0, Qt::AlignRight);
        // Shown in the computer's own time zone and the app's language, without the year, as in
        // "Mar 9, 14:05".
        if (transaction.createdAt)
            right->addWidget(historyLabel(historyLocale().toString(transaction.createdAt->toLocalTime(), QStringLiteral("MMM d, HH:mm")),
                                         QStringLiteral("font-size: 10px; color: %1;").arg(muted.name()), "transactionTime", this),
                             0, Qt::AlignRight);
        right->addStretch(1);
        layout->addLayout(right);

        // The handler holds a guarded pointer to the tile and its own copy of the movement, since
        // the constructor's reference is gone by the time of a tap.
        QPointer<TransactionTile> self(this);
        // The sheet lives as long as the list, not the tile: a language switch builds the tile anew.
        onTap = [self, transaction] {
            // Opened from the parent, which outlasts the tile; the tile itself serves when it has
            // no parent.
            if (self) showHistoryDetailSheet(self->parentWidget() ? self->parentWidget() : self.data(), transaction);
        };
    }
};

} // namespace

// A scrolling area under a pull-to-refresh frame; pulling runs the refresh action.
class HistoryRefreshPanel : public QWidget {
public:
    // Shared by the empty notice and the list. The scroll area is built by the caller and handed
    // on to the refresher, while the panel keeps a plain pointer to it. The controller comes first
    // because the refresher is built on it.
    HistoryRefreshPanel(const char *name, QAbstractScrollArea *scroll, std::function<void()> onRefresh, QWidget *parent)
        : QWidget(parent), scroll_(scroll) {
        setObjectName(QLatin1String(name));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        controller_ = new EasyRefreshController(this);
        EasyRefresher::Options options;
        options.hasMore = false;  // further pages are the list's own concern
        refresher_ = new EasyRefresher(controller_, scroll_, options, this);
        refresher_->setOnRefresh(std::move(onRefresh));
        layout->addWidget(refresher_);
    }
    // The controller is a child and is deleted after this body, so it still exists when it is
    // disposed of.
    ~HistoryRefreshPanel() override { controller_->dispose(); }

    QAbstractScrollArea *scrollArea() const { return scroll_; }
    EasyRefresher *refresher() const { return refresher_; }

private:
    QAbstractScrollArea *scroll_ = nullptr;
    EasyRefreshController *controller_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
};

// The empty notice, still pullable to look again.
static HistoryRefreshPanel *historyEmptyPanel(std::function<void()> onRefresh, QWidget *parent) {
    // Scrollable although it holds just a notice, because the pull-to-refresh frame works on a
    // scroll area.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(12, 8, 12, 12);
    rows->addSpacing(80);
    auto *empty = new EmptyView(QString(), 120, content);
    // Set by its key and not as finished text; HistoryTab::retranslate has no case of its own for
    // this panel.
    setTranslatedText(empty->messageLabel(), QStringLiteral("inventory_page.history.empty"));
    rows->addWidget(empty);
    rows->addStretch(1);
    scroll->setWidget(content);
    return new HistoryRefreshPanel("historyEmpty", scroll, std::move(onRefresh), parent);
}

// The movements of the shown query: a count, the rows in the server's order, and a progress
// row while the next page loads. Only the rows near the view are built, so a joining page costs
// its own rows. Scrolling near the end asks for that page.
class TransactionList final : public HistoryRefreshPanel {
public:
    TransactionList(std::function<void()> onLoadMore, std::function<void()> onRefresh, QWidget *parent)
        : HistoryRefreshPanel("transactionList",
                              new LazyCardList(kHistoryTileEstimate, 8, nullptr, LazyCardList::RowHeights::measured),
                              std::move(onRefresh), parent),
          onLoadMore_(std::move(onLoadMore)) {
        // The cast holds because the base was given exactly this type in the initialiser above.
        rows_ = static_cast<LazyCardList *>(scrollArea());
        rows_->setObjectName(QStringLiteral("historyScroll"));
        rows_->setRowMargins(QMargins(12, 8, 12, 12));
        summary_ = historyLabel(QString(), QStringLiteral("font-size: 12px; color: %1;").arg(historyColors().onSurfaceVariant.name()),
                                "historySummary", nullptr);
        rows_->setHeader(summary_);
        loadingMore_ = new QWidget;
        auto *centred = new QHBoxLayout(loadingMore_);
        centred->setContentsMargins(0, 0, 0, 0);
        auto *progress = new QProgressBar(loadingMore_);
        progress->setObjectName(QStringLiteral("historyLoadingMore"));
        // An empty range makes Qt show a busy bar without a percentage.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(120, 4);
        centred->addWidget(progress, 0, Qt::AlignHCenter);
        rows_->setFooter(loadingMore_);
        loadingMore_->hide();  // the list shows what it takes over
        QScrollBar *bar = rows_->verticalScrollBar();
        // Only the user's own scroll (wheel, keys, bar) tries a failed page again, even a wheel at
        // the end that moves nothing; the list's own moves (a row settling, the progress row
        // going) do not.
        connect(bar, &QScrollBar::actionTriggered, this, [this] {
            // Cleared before asking, because askNearEnd returns at once while it is set.
            stalled_ = false;
            askSoon();
        });
        connect(bar, &QScrollBar::valueChanged, this, [this] { askSoon(); });
        // Rows that do not fill the view cannot be scrolled to their end: ask while the content
        // is that short, whenever the range changes (rows added, view resized).
        connect(bar, &QScrollBar::rangeChanged, this, [this] { askSoon(); });
    }

    // Brings the list in line with a new state and then looks whether another page is needed. Say
    // 20 rows are shown and a page is under way. If the next call brings 40 rows starting with the
    // same 20, the new ones are appended. If it brings the same 20 and is no longer loading, the
    // page failed: stalled_ is set and the list stops asking until the user scrolls.
    void show(const QList<InventoryTransaction> &items, bool loadingMore, bool reachedEnd, int total) {
        // Worked out before waiting_ is overwritten below; afterwards the end of a page could no
        // longer be told. The old row count is taken early for the same reason.
        const bool pageEnded = waiting_ && !loadingMore;
        const qsizetype before = shown_.size();
        reachedEnd_ = reachedEnd;
        waiting_ = loadingMore;
        total_ = total;
        showSummary();
        if (items != shown_) {
            // Appending is right only when the old rows are an unchanged start of the new list.
            // The size test must come first, since std::equal reads as many items as are shown
            // now.
            const bool appended = !shown_.isEmpty() && items.size() > shown_.size() &&
                                  std::equal(shown_.begin(), shown_.end(), items.begin());
            // Replaced before the rows are added, because the row builder reads its movement from
            // shown_ by index.
            shown_ = items;
            if (appended) {
                // The rows already there stay as they are, and so does the scroll position.
                rows_->appendRows(int(items.size() - before));
            } else {
                QPointer<TransactionList> self(this);
                // Another filter, a refresh with changes or the first page: start over. The
                // builder is kept and called later, as rows come into view, so it checks that the
                // list still exists and that the row is still within shown_.
                rows_->setRows(int(items.size()), [self](int row, QWidget *parent) -> QWidget * {
                    if (!self || row >= self->shown_.size()) return nullptr;
                    return new TransactionTile(self->shown_.at(row), parent);
                });
            }
        }
        loadingMore_->setVisible(loadingMore);
        // A page that brought nothing (it failed) waits for the user's next scroll.
        stalled_ = pageEnded && items.size() <= before;
        // The range may stay the same (still no scrolling): look again once the rows are placed.
        askSoon();
    }

    // The built rows anew where they stand, in the language now chosen; the scroll stays.
    void retranslate() {
        showSummary();
        // Every row is named as changed while the count stays the same; rebuilt tiles pick up the
        // new language.
        rows_->updateRows(rows_->rowCount(), [](int) { return true; });
    }

private:
    void showSummary() {
        // The count is the server's total and not the number of rows loaded. The suffix is for the
        // plural: 1 gives none, 12 gives "s".
        summary_->setText(historyText(QStringLiteral("history.summary"),
                                      {{QStringLiteral("count"), QString::number(total_)},
                                       {QStringLiteral("suffix"), total_ == 1 ? QString() : QStringLiteral("s")}}));
    }

    // Once the list has placed what it was given: asking from inside its own building would
    // change it underneath.
    void askSoon() {
        // Several signals may arrive before control returns to the event loop; the flag folds them
        // into one check.
        if (askPending_) return;
        askPending_ = true;
        QPointer<TransactionList> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self) return;
            // Cleared before the check, so that a show() set off by the request can schedule the
            // next one.
            self->askPending_ = false;
            self->askNearEnd();
        });
    }

    void askNearEnd() {
        // No request while a page is under way, after the last page, or after a failed page the
        // user has not scrolled since.
        if (waiting_ || reachedEnd_ || stalled_) return;
        const QScrollBar *bar = rows_->verticalScrollBar();
        // Content too short to scroll has a maximum of 0, and 0 >= -200 holds, so further pages
        // are asked for until the view is filled or the end is reached.
        if (bar->value() >= bar->maximum() - kHistoryLoadMoreDistance) onLoadMore_();
    }

    std::function<void()> onLoadMore_;
    LazyCardList *rows_ = nullptr;
    QLabel *summary_ = nullptr;
    QWidget *loadingMore_ = nullptr;
    // What the row builder indexes into; its size must match the row count given to rows_.
    QList<InventoryTransaction> shown_;
    int total_ = 0;
    // The loading flag of the last show(); its change from true to false marks the end of a page.
    bool waiting_ = false;
    // Starts true so that signals from the bar ask for nothing before the first show().
    bool reachedEnd_ = true;
    // Set when a page ended without new rows, cleared by the user's own scroll or by the next
    // show() in which that is not so.
    bool stalled_ = false;
    bool askPending_ = false;
};

// Builds the chip bar over a stack of panels. The blank and loading pages stay in the stack for
// the life of the tab, while the error, empty and list panels come and go through showPanel.
// Nothing is loaded here; that waits for showEvent.
HistoryTab::HistoryTab(std::shared_ptr<TransactionHistoryCubit> cubit, std::optional<QString> warehouseId, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), warehouseId_(std::move(warehouseId)) {
    setObjectName(QStringLiteral("MovementHistoryView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = filterBar_ = new QScrollArea(this);
    bar->setObjectName(QStringLiteral("historyFilterBar"));
    bar->setFrameShape(QFrame::NoFrame);
    bar->setWidgetResizable(true);
    bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *chipRow = new QWidget;
    chips_ = new QHBoxLayout(chipRow);
    chips_->setContentsMargins(12, 8, 12, 8);
    chips_->setSpacing(8);
    bar->setWidget(chipRow);
    layout->addWidget(bar);
    layout->addWidget(historyRule(this));

    body_ = new QStackedWidget(this);
    blank_ = new QWidget(body_);
    auto *loading = new LoadingWidget(QString(), 80, body_);
    setTranslatedText(loading->messageLabel(), QStringLiteral("inventory_page.history.loading"));
    loading_ = loading;
    loading_->setObjectName(QStringLiteral("historyLoading"));
    body_->addWidget(blank_);
    body_->addWidget(loading_);
    layout->addWidget(body_, 1);

    rebuildFilterBar();
    cubit_->listen(this, [this](const TransactionHistoryState &, const TransactionHistoryState &now) { render(now); });
    // The listener reports changes, so the state the cubit already holds has to be drawn once by
    // hand.
    render(cubit_->state());
    onLanguageChange(this, [this] { retranslate(); });
}

// The chips are built anew, the list rewords its rows in place, and an error panel is replaced by
// rendering the state again.
void HistoryTab::retranslate() {
    rebuildFilterBar();
    if (list_ && panel_ == list_) list_->retranslate();
    // A failure is worded again from its cause, with the retry button of the new language.
    else if (panel_ && panel_->objectName() == QLatin1String("historyError")) render(cubit_->state());
}

// Reads the warehouse, type and range at the moment of the call, so each load uses the filters as
// they then stand.
TransactionListQuery HistoryTab::buildQuery() const { return historyQuery(warehouseId_, type_, range_); }

void HistoryTab::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Qt sends this event each time the tab comes back into view, but the first load must run
    // once.
    if (started_) return;
    started_ = true;
    // After the first frame, once per tab: hiding it behind the Stock tab keeps what it shows.
    QPointer<HistoryTab> self(this);
    QTimer::singleShot(0, this, [self] {
        // The query is built when the timer fires, so a filter changed in between is included.
        if (self) detached(self->cubit_->load(self->buildQuery()), "[HistoryTab]");
    });
}

void HistoryTab::selectType(std::optional<QString> type) {
    // Tapping the chip that is already selected loads nothing. An unset type stands for the "all"
    // chip.
    if (type == type_) return;
    type_ = std::move(type);
    applyFilter();
}

// An unset range clears the date filter. There is no test for an unchanged range here, so picking
// the same dates loads again.
void HistoryTab::setDateRange(std::optional<HistoryDateRange> range) {
    range_ = std::move(range);
    applyFilter();
}

void HistoryTab::reload() {
    // Before the first showing there is nothing to reload: the first load will fetch the current
    // data anyway.
    if (started_) detached(cubit_->load(buildQuery()), "[HistoryTab]");
}

void HistoryTab::applyFilter() {
    // The bar is redrawn first, so the new choice is visible while the load is still running.
    rebuildFilterBar();
    detached(cubit_->applyFilter(buildQuery()), "[HistoryTab]");
}

QCoro::Task<> HistoryTab::pickDateRange() {
    // Taken before the wait, since the tab may be destroyed while the picker is open; after the
    // wait it is tested before a member is touched.
    QPointer<HistoryTab> self(this);
    // The stock history reaches from 2020 up to tomorrow, so a late movement of today is in range.
    auto picking = showDateRangePicker(this, historyText(QStringLiteral("history.filters.date_range")), QDate(2020, 1, 1),
                                       QDate::currentDate().addDays(1), range_);
    const auto picked = co_await std::move(picking);
    if (!self || !picked) co_return;  // cancelled, or the tab has gone
    setDateRange(*picked);
}

// Builds the whole row of chips from type_ and range_, so the chips hold no state of their own and
// cannot disagree with the query. It also runs from within a chip's own tap, by way of selectType
// or setDateRange and applyFilter.
void HistoryTab::rebuildFilterBar() {
    picker_parts::clear(chips_);
    auto *row = chips_->parentWidget();
    const QColor primary = historyColors().primary;
    QPointer<HistoryTab> self(this);
    chips_->addWidget(historyFilterChip(QStringLiteral("historyChip_all"), std::nullopt, i18n(QStringLiteral("common.status.all")),
                                 !type_, primary, [self] { if (self) self->selectType(std::nullopt); }, row));
    // One chip per type code, named after it, such as historyChip_IN for "IN".
    for (const QString &code : transactionTypeCodes()) {
        const auto style = transactionTypeStyle(code);
        chips_->addWidget(historyFilterChip(QStringLiteral("historyChip_") + code, style.icon, transactionTypeLabel(code), type_ == code,
                                     style.color, [self, code] { if (self) self->selectType(code); }, row));
    }
    // With a range set, the chip shows the dates and counts as selected; a tap opens the picker in
    // both cases, starting from the current range.
    chips_->addWidget(historyFilterChip(QStringLiteral("historyDateChip"), range_ ? QChar(0xE614) : QChar(0xE916),
                                 range_ ? dateRangeShortText(*range_) : historyText(QStringLiteral("history.filters.date_range")),
                                 range_.has_value(), primary,
                                 [self] { if (self) detached(self->pickDateRange(), "[HistoryTab]"); }, row));
    // Offered just while there is a range to clear.
    if (range_) {
        auto *clear = historyFilterChip(QStringLiteral("historyClearDates"), QChar(0xE5CD), i18n(QStringLiteral("common.clear")), false,
                                 primary, [self] { if (self) self->setDateRange(std::nullopt); }, row);
        clear->layout()->setContentsMargins(6, 3, 8, 3);
        chips_->addWidget(clear);
    }
    chips_->addStretch(1);
    // Room for one row of chips and the scroll bar a narrow window needs; another language's
    // labels may stand taller. Read from the chips: new ones on a shown bar count as hidden
    // in the row's own size until they are shown.
    int tallest = 0;
    // The stretch added above is an item without a widget, hence the test.
    for (int i = 0; i < chips_->count(); ++i)
        if (QWidget *chip = chips_->itemAt(i)->widget()) tallest = std::max(tallest, chip->sizeHint().height());
    const QMargins margins = chips_->contentsMargins();
    // For example, chips of 28 with margins of 8 above and below and a scroll bar of 14 give a
    // height of 58.
    filterBar_->setFixedHeight(tallest + margins.top() + margins.bottom() + filterBar_->horizontalScrollBar()->sizeHint().height());
}

// Makes the given panel the current one and retires the one before. Passing null just retires it,
// and the caller must then choose the page to show, as render does with the blank and loading
// pages.
void HistoryTab::showPanel(QWidget *panel) {
    if (panel_ && panel_ != panel) {
        body_->removeWidget(panel_);
        panel_->hide();
        // Deleted later and not at once, because the change may start in the old panel itself, as
        // when its retry button is pressed.
        panel_->deleteLater();
    }
    panel_ = panel;
    if (panel) {
        // The panels are made with body_ as parent but not yet added to the stack; one that is
        // already in it is not added twice.
        if (body_->indexOf(panel) < 0) body_->addWidget(panel);
        body_->setCurrentWidget(panel);
    }
}

// Draws one state of the cubit. Waiting states drop the panel, a failure builds an error view, an
// empty result gives the notice, and the rest goes to the list. The order matters: the last part
// takes for granted that the states handled above are ruled out.
void HistoryTab::render(const TransactionHistoryState &state) {
    using namespace history_state;
    // Weak, so that a panel's refresh action does not keep the cubit alive.
    std::weak_ptr<TransactionHistoryCubit> holder = cubit_;
    const auto refresh = [holder] {
        if (auto cubit = holder.lock()) detached(cubit->refreshWithCurrentFilter(), "[HistoryTab]");
    };
    if (std::holds_alternative<Initial>(state) || std::holds_alternative<Loading>(state)) {
        // The list goes too, so what is loaded next gets a new list that starts at the top.
        showPanel(nullptr);
        body_->setCurrentWidget(std::holds_alternative<Loading>(state) ? loading_ : blank_);
        return;
    }
    if (const auto *failure = std::get_if<Failure>(&state)) {
        QPointer<HistoryTab> self(this);
        // Worded from the cause when there is one, so the text follows the current language; the
        // state's own message is the fallback.
        auto *error = new ErrorView(failure->cause ? errorMessage(failure->cause) : failure->message, [self] {
            if (self) detached(self->cubit_->load(self->buildQuery()), "[HistoryTab]");
        }, body_);
        error->setObjectName(QStringLiteral("historyError"));
        showPanel(error);
        return;
    }
    const auto *loaded = std::get_if<Loaded>(&state);
    const auto *more = std::get_if<LoadingMore>(&state);
    // By here the state must be Loaded or LoadingMore: when the first pointer is null, the second
    // is used without a test. A new kind of state needs its own branch above.
    const auto &items = loaded ? loaded->items : more->items;
    const auto &meta = loaded ? loaded->meta : more->meta;
    // Only a finished load can be called empty; a state still loading more goes to the list.
    if (loaded && items.isEmpty()) {
        // A notice already on screen is kept, not rebuilt.
        if (panel_ && panel_->objectName() == QLatin1String("historyEmpty")) return;
        showPanel(historyEmptyPanel(refresh, body_));
        return;
    }
    // The list is reused while it is the shown panel, which keeps its scroll and built rows when a
    // page joins. After another panel has been shown, a new one is needed.
    if (!list_ || panel_ != list_) {
        std::weak_ptr<TransactionHistoryCubit> pager = cubit_;
        list_ = new TransactionList(
            [pager] {
                if (auto cubit = pager.lock()) detached(cubit->loadMore(), "[HistoryTab]");
            },
            refresh, body_);
        showPanel(list_);
    }
    // The second argument puts up the progress row; the third stops the list from asking once the
    // cubit's state has no further page.
    list_->show(items, more != nullptr, !hasMore(state), meta.total);
}

} // namespace inventory

#include "moc_history_tab.cpp"
