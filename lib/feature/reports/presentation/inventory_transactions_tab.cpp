/*
 * Shows stock movements as a table with a type and date filter, three summary chips and paging.
 * The chosen type and range live in type_ and range_; picking them only redraws the filter
 * controls, and applyFilter() turns them into a cubit load. New states come back through the
 * listener set in the constructor, which calls render(). The day formatting used for the date
 * cells is also shared with other report code, and it follows the interface language, so a
 * language change refills the table.
 */
#include "feature/reports/presentation/inventory_transactions_tab.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/date_helpers.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/retranslate.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "feature/reports/presentation/inventory_transactions_cubit.h"
#include "feature/reports/presentation/report_controls.h"
#include "feature/reports/presentation/report_tab_tasks.h"
#include "feature/reports/presentation/report_periods.h"
#include "shared/date_range_picker.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace reports {

namespace inventory_transactions_tab_detail {

constexpr QChar kSwapGlyph{0xE8D4};      // swap_horiz: two-way arrows
constexpr QChar kCalendarGlyph{0xE916};  // date_range
constexpr QChar kCheckGlyph{0xE5CA};     // check

// Shades 100 and 800 of a hue's ten-step palette.
struct Hue {
    QColor light;
    QColor dark;
};
const Hue kGrey{QColor(0xF5, 0xF5, 0xF5), QColor(0x42, 0x42, 0x42)};
const Hue kGreen{QColor(0xC8, 0xE6, 0xC9), QColor(0x2E, 0x7D, 0x32)};
const Hue kRed{QColor(0xFF, 0xCD, 0xD2), QColor(0xC6, 0x28, 0x28)};
const Hue kOrange{QColor(0xFF, 0xE0, 0xB2), QColor(0xEF, 0x6C, 0x00)};
const Hue kPurple{QColor(0xE1, 0xBE, 0xE7), QColor(0x6A, 0x1B, 0x9A)};

// Expects upper-case text, which the badge provides; "in" would fall through to grey. Grey is also
// the answer for a type not listed here.
Hue hueOfType(const QString &upper) {
    if (upper == QLatin1String("IN")) return kGreen;
    if (upper == QLatin1String("OUT")) return kRed;
    if (upper == QLatin1String("TRANSFER")) return kOrange;
    if (upper == QLatin1String("ADJUST")) return kPurple;
    return kGrey;
}

// One filter chip. An empty type stands for no restriction, and hue points at one of the constants
// above, which live as long as the program.
struct ChipSpec {
    const char *key;
    std::optional<InventoryTransactionType> type;
    const Hue *hue;
};
// The order here is the order on screen, and renderFilterControls() pairs these entries with
// chips_ by index. The panel creates its buttons by looping over this array, which keeps the two
// aligned.
const std::array<ChipSpec, 5> kChips{{
    {"reports.transactions.type_all", std::nullopt, &kGrey},
    {"reports.transactions.type_in", InventoryTransactionType::IN, &kGreen},
    {"reports.transactions.type_out", InventoryTransactionType::OUT, &kRed},
    {"reports.transactions.type_transfer", InventoryTransactionType::TRANSFER, &kOrange},
    {"reports.transactions.type_adjust", InventoryTransactionType::ADJUST, &kPurple},
}};

QString moneyOrDash(const std::optional<double> &amount) {
    // Only a missing amount becomes a dash; an amount of 0 is still formatted as money.
    return amount ? MoneyFormatter::formatUsd(*amount) : QStringLiteral("—");
}

// Built anew at each call, so dates formatted after a language change use the new language.
QLocale interfaceLocale() { return QLocale(Localization::instance().languageCode()); }

// Chips side by side, wrapping onto further lines when the row is too narrow.
class ChipWrapLayout final : public QLayout {
public:
    explicit ChipWrapLayout(int spacing, QWidget *parent = nullptr) : QLayout(parent), gap_(spacing) {
        setContentsMargins(0, 0, 0, 0);
    }
    // A layout owns the items added to it, so they are deleted here. The chips themselves are
    // children of the parent widget and are not deleted by this.
    ~ChipWrapLayout() override { qDeleteAll(items_); }
    void addItem(QLayoutItem *item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    // value() yields null for an index out of range, which is how Qt's layout code recognises the
    // end of the items.
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    // Gives the item up to the caller, who must delete it; it is no longer in items_ when the
    // destructor runs.
    QLayoutItem *takeAt(int index) override { return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run: the same wrapping as the real placement but without moving anything, so the
    // reported height matches what setGeometry() will use.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override {
        QSize size;
        // The widest and the tallest single item, not their sum, so the row may shrink until each
        // chip has a line to itself.
        for (auto *item : items_) size = size.expandedTo(item->minimumSize());
        return size;
    }
    void setGeometry(const QRect &rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // Places items left to right and returns the height used. With a width of 200, a gap of 8 and
    // three chips of 80 by 30, the first two start at 0 and 88; the third would run from 176 to
    // 256, so it moves to y = 38 and the result is 68.
    int arrange(const QRect &rect, bool apply) const {
        int x = rect.x();
        int y = rect.y();
        int lineHeight = 0;
        for (auto *item : items_) {
            const QSize hint = item->sizeHint();
            // The first test keeps a chip that is wider than the whole row from wrapping when it
            // already starts a line, which would leave an empty line above it. QRect::right() is
            // one less than x + width, hence the + 1.
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                x = rect.x();
                y += lineHeight + gap_;
                lineHeight = 0;
            }
            if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + gap_;
            lineHeight = std::max(lineHeight, hint.height());
        }
        // The last line adds no gap after it, and a layout without items gives 0.
        return y + lineHeight - rect.y();
    }

    QList<QLayoutItem *> items_;
    int gap_;
};

// Sets every property for both states, because the same button is restyled each time the selection
// moves and must lose what it had as the selected one.
void styleChip(QPushButton *chip, const Hue &hue, bool selected) {
    const auto &c = reportTabColors();
    QFont font = chip->font();
    font.setPointSize(12);
    font.setBold(selected);
    chip->setFont(font);
    chip->setProperty("selected", selected);
    // An empty icon removes the check mark from a chip that was selected before.
    chip->setIcon(selected ? materialGlyphIcon(kCheckGlyph, hue.dark, 16) : QIcon());
    chip->setIconSize(QSize(16, 16));
    chip->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %1; "
                                                  "border-radius: 8px; padding: 5px 12px; }")
                                       .arg(hue.light.name(), hue.dark.name())
                                 : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                                                  "border-radius: 8px; padding: 5px 12px; }")
                                       .arg(c.surface.name(), c.onSurface.name(), c.outlineVariant.name()));
}

// Array position is column number: fillRows() lists its cells in this order, and the constants
// below are zero-based positions in it, with product at 1, type at 4 and quantity at 5.
constexpr ReportListTab::Column kColumns[] = {
    {"reports.transactions.col_date", false},      {"reports.transactions.col_product", false},
    {"reports.transactions.col_sku", false},       {"reports.transactions.col_warehouse", false},
    {"reports.transactions.col_type", false},      {"reports.transactions.col_qty", true},
    {"reports.transactions.col_unit_cost", true},  {"reports.transactions.col_total_cost", true},
    {"reports.transactions.col_reference", false},
};
constexpr int kColumnCount = int(std::size(kColumns));
constexpr int kProductColumn = 1;
constexpr int kTypeColumn = 4;
constexpr int kQuantityColumn = 5;
constexpr int kMinRowHeight = 52;
constexpr int kMaxRowHeight = 64;
// Padding of one side; fillRows() adds it twice to the badge's width.
constexpr int kCellPadding = 8;

} // namespace inventory_transactions_tab_detail

ReportTransactionTypeBadge::ReportTransactionTypeBadge(const QString &type, QWidget *parent) : QLabel(parent) {
    // Colour and wording both use the upper-case form, so "in" and "IN" give the same green pill.
    // An unlisted type still shows its own text, in grey.
    const QString upper = type.toUpper();
    const auto hue = inventory_transactions_tab_detail::hueOfType(upper);
    fill_ = hue.light;
    ink_ = hue.dark;
    setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 3px 10px; }")
                      .arg(fill_.name(), ink_.name()));
    QFont bold = font();
    bold.setPointSize(10);
    bold.setBold(true);
    setFont(bold);
    setAlignment(Qt::AlignCenter);
    // The text comes from the record. QLabel would otherwise detect markup in it and render it as
    // rich text.
    setTextFormat(Qt::PlainText);
    setText(upper);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Turns a date sent as text into a day in the interface language, or nothing if it can't be read.
// A bare day is formatted as it stands, while a moment in time is first moved to local time: 23:30
// UTC on 6 January is 07 Jan 2027 on a machine at UTC+2 if the year is 2027.
std::optional<QString> reportDayText(const QString &date) {
    const QString text = date.trimmed();
    const QLocale locale = inventory_transactions_tab_detail::interfaceLocale();
    const QString pattern = QStringLiteral("dd MMM yyyy");
    // A calendar day names no instant: it is that day wherever the machine is.
    static const QRegularExpression bareDay(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (bareDay.match(text).hasMatch()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        // The pattern checks digits only, so "2027-02-30" matches it but is no valid day; it then
        // goes on to the general parser below.
        if (day.isValid()) return locale.toString(day, pattern);
    }
    const auto at = parseApiDateTime(Json(text.toStdString()));
    if (!at) return std::nullopt;
    return locale.toString(at->toLocalTime().date(), pattern);
}

// Falls back to the text as sent, unlike the expiry cell of the inventory table, which replaces
// unreadable text with words of its own.
QString transactionDateText(const QString &date) { return reportDayText(date).value_or(date); }

InventoryTransactionsTab::InventoryTransactionsTab(std::shared_ptr<InventoryTransactionsCubit> cubit, QWidget *parent)
    : ReportListTab("[InventoryTransactionsTab]", parent), cubit_(std::move(cubit)) {
    namespace d = inventory_transactions_tab_detail;
    setObjectName(QStringLiteral("inventoryTransactionsTab"));
    QWidget *filters = buildFilterPanel();
    const auto chips = buildSummaryStrip(QStringLiteral("transactionsSummaryStrip"), 3);
    totalChip_ = chips.at(0);
    inChip_ = chips.at(1);
    outChip_ = chips.at(2);
    QTableWidget *rows = makeReportTable(QStringLiteral("transactionsTable"), d::kColumnCount, false);
    // Sets the floor for row heights, so the automatic sizing in fillRows() can't go below it
    // either.
    rows->verticalHeader()->setMinimumSectionSize(d::kMinRowHeight);
    rows->verticalHeader()->setDefaultSectionSize(d::kMinRowHeight);
    assemble(filters, buildContent(rows, d::kSwapGlyph, QStringLiteral("transactionsEmptyTitle"),
                                   QStringLiteral("reports.transactions.empty_title")));

    setHolder(reportListHolder(this, cubit_, QStringLiteral("inventory_transactions"), log()));
    // Registered after all widgets are built, because render() uses the chips and the table
    // without checking them, and before the load, so that no state of it is missed.
    cubit_->listen(this, [this](const InventoryTransactionsState &previous, const InventoryTransactionsState &now) {
        render(now, previous.records != now.records);
        announceReportOutcome(this, now);
    });
    onLanguageChange(this, [this] { retranslate(); });
    // Must follow buildFilterPanel(), since it also redraws the type chips and the range button.
    retranslate();
    fillTable(cubit_->state().records);
    detached(cubit_->load(), log());
}

InventoryTransactionsTab::~InventoryTransactionsTab() = default;

QWidget *InventoryTransactionsTab::buildFilterPanel() {
    namespace d = inventory_transactions_tab_detail;
    const auto &c = reportTabColors();
    const auto filter = beginFilterPanel(QStringLiteral("transactions"), 1);
    filter.column->setSpacing(8);
    auto *typeLabel = new QLabel(filter.body);
    typeLabel->setFont(reportScaledFont(typeLabel->font(), 0.9));
    typeLabel->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    setTranslatedText(typeLabel, QStringLiteral("reports.transactions.type_label"));
    filter.column->addWidget(typeLabel);
    auto *chipBox = new QWidget(filter.body);
    auto *chipRow = new d::ChipWrapLayout(8, chipBox);
    // The buttons are appended to chips_ in this loop's order, the index that
    // renderFilterControls() relies on.
    for (const auto &chipKind : d::kChips) {
        auto *chip = new QPushButton(chipBox);
        chip->setCursor(Qt::PointingHandCursor);
        setTranslatedText(chip, QString::fromLatin1(chipKind.key));
        chipRow->addWidget(chip);
        // A copy of its own for the click handler, which runs long after the loop has ended.
        const auto type = chipKind.type;
        connect(chip, &QPushButton::clicked, this, [this, type] { chooseType(type); });
        chips_.append(chip);
    }
    filter.column->addWidget(chipBox);

    filter.buttons->setSpacing(8);
    rangeButton_ = new QPushButton(filter.body);
    rangeButton_->setObjectName(QStringLiteral("transactionsRangeButton"));
    rangeButton_->setIcon(materialGlyphIcon(d::kCalendarGlyph, c.primary, 18));
    rangeButton_->setIconSize(QSize(18, 18));
    rangeButton_->setCursor(Qt::PointingHandCursor);
    rangeButton_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                               "border-radius: 8px; padding: 6px 12px; }")
                                    .arg(c.primary.name(), c.outline.name()));
    // The picker is a coroutine and a click handler can't await it, so it is started through
    // detached().
    connect(rangeButton_, &QPushButton::clicked, this,
            [this] { detached(pickDateRange(), log()); });
    filter.buttons->addWidget(rangeButton_);
    return finishFilterPanel(filter);
}

void InventoryTransactionsTab::retranslate() {
    namespace d = inventory_transactions_tab_detail;
    totalChip_->setLabel(i18n(QStringLiteral("reports.transactions.summary_total")));
    inChip_->setLabel(i18n(QStringLiteral("reports.transactions.summary_in")));
    outChip_->setLabel(i18n(QStringLiteral("reports.transactions.summary_out")));
    setHeadings(d::kColumns);
    // The range button shows translated text or a formatted range, so it has to be set again here
    // and not only when the filter changes.
    renderFilterControls();
    // Dates carry month names of the interface language.
    fillTable(cubit_->state().records);
    render(cubit_->state(), false);
}

// Puts type_ and range_ on screen. Code that changes either must call this afterwards, as nothing
// watches the two fields.
void InventoryTransactionsTab::renderFilterControls() {
    namespace d = inventory_transactions_tab_detail;
    // Two empty optionals compare equal, so the first chip, with no type, is the selected one
    // while type_ is unset. A button is paired with its entry by index, and at() throws if chips_
    // ever outgrows kChips.
    for (int i = 0; i < chips_.size(); ++i) d::styleChip(chips_.at(i), *d::kChips.at(size_t(i)).hue, d::kChips.at(size_t(i)).type == type_);
    rangeButton_->setText(range_ ? rangeLongText(*range_) : i18n(QStringLiteral("reports.common.all_dates")));
}

// Only records and shows the choice; the list stays as it is until applyFilter() runs.
void InventoryTransactionsTab::chooseType(std::optional<InventoryTransactionType> type) {
    type_ = type;
    renderFilterControls();
}

QCoro::Task<> InventoryTransactionsTab::pickDateRange() {
    // The tab may be destroyed while the picker is open. The guarded pointer turns null then, so
    // members may be touched after the co_await only once it has been checked.
    QPointer<InventoryTransactionsTab> self(this);
    auto picking = showDateRangePicker(this, i18n(QStringLiteral("reports.transactions.date_range")), reportPickerFirstDay(),
                                       reportToday(), range_);
    const auto picked = co_await std::move(picking);
    if (!self || !picked) co_return;  // cancelled, or the tab has gone
    // Reached only with a real choice: a cancelled picker leaves the former range in place.
    range_ = *picked;
    renderFilterControls();
}

void InventoryTransactionsTab::applyFilter() {
    InventoryTransactionFilter filter;
    filter.transactionType = type_;
    // Both ends are set together or not at all; without a range the filter carries no dates.
    if (range_) {
        filter.dateFrom = filterDay(range_->first);
        filter.dateTo = filterDay(range_->last);
    }
    filter.page = 1;
    filter.limit = 20;
    detached(cubit_->applyFilter(filter), log());
}

void InventoryTransactionsTab::clearFilter() {
    // The choices are cleared and redrawn before the reload, so the controls agree with the
    // default filter that load() uses.
    type_.reset();
    range_.reset();
    renderFilterControls();
    detached(cubit_->load(), log());
}

// Redraws the tab from one state. The first chip takes state.total, while the other two add up the
// loaded rows, so these can grow as further pages arrive even though the total stays the same.
void InventoryTransactionsTab::render(const InventoryTransactionsState &state, bool rowsChanged) {
    namespace d = inventory_transactions_tab_detail;
    showStatus(state);
    if (rowsChanged) fillTable(state.records);

    // Only the stock in and stock out of the pages loaded; transfers and adjustments count in neither.
    double in = 0;
    double out = 0;
    for (const auto &record : state.records) {
        // Upper-cased as in the badge, so a row with a green or red pill is also the one counted.
        // Rows of IN 10, OUT 4 and TRANSFER 7 give 10 in and 4 out.
        const QString type = record.transactionType.toUpper();
        if (type == QLatin1String("IN")) in += record.quantity;
        else if (type == QLatin1String("OUT")) out += record.quantity;
    }
    totalChip_->setValue(QString::number(state.total));
    inChip_->setValue(reportWholeNumber(in));
    outChip_->setValue(reportWholeNumber(out));
    showPaging(state);
}

void InventoryTransactionsTab::fillTable(const QList<InventoryTransactionRecord> &records) {
    // Both the listener's path and a language change refill through here, so each rebuild runs
    // inside keepScroll().
    keepScroll([&] { fillRows(records); });
}

// Rebuilds all cells from the records. Widths are settled first and heights last, because a cell's
// height depends on how its text wraps in the final width.
void InventoryTransactionsTab::fillRows(const QList<InventoryTransactionRecord> &records) {
    namespace d = inventory_transactions_tab_detail;
    QTableWidget *const grid = table();
    grid->setRowCount(int(records.size()));
    QFont medium = grid->font();
    medium.setWeight(QFont::Medium);
    QFont bold = grid->font();
    bold.setBold(true);
    // The widest type pill so far. The type column's items are empty, so the pills are measured by
    // hand: one of 70 asks for a column of 70 + 2 * 8 = 86. With no records it stays 0.
    int badgeWidth = 0;
    for (int row = 0; row < records.size(); ++row) {
        const auto &record = records.at(row);
        // Same order as kColumns; the empty fifth entry is the type column, which gets a badge
        // instead of text.
        const QString cells[d::kColumnCount] = {
            transactionDateText(record.date),
            reportOrFallback(record.productName, record.productId),
            reportOrDash(record.variantSku),
            reportOrFallback(record.warehouseName, record.warehouseId),
            QString(),
            reportWholeNumber(record.quantity),
            d::moneyOrDash(record.unitCost),
            d::moneyOrDash(record.totalCost),
            reportOrDash(record.referenceId),
        };
        for (int col = 0; col < d::kColumnCount; ++col) {
            if (col == d::kTypeColumn) {
                // Has no parent yet; setCellWidget() passes it to the table, which deletes it when
                // the cell is replaced or removed.
                auto *holder = new QWidget;
                auto *layout = new QHBoxLayout(holder);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(new ReportTransactionTypeBadge(record.transactionType, holder));
                layout->addStretch(1);
                grid->setItem(row, col, new QTableWidgetItem);
                grid->setCellWidget(row, col, holder);
                // The pill's padding comes from its style sheet: polished now, it counts in the column's width.
                holder->ensurePolished();
                badgeWidth = std::max(badgeWidth, holder->sizeHint().width());
                continue;
            }
            auto *item = new QTableWidgetItem(cells[col]);
            alignCell(item, d::kColumns[col].numeric);
            if (col == d::kProductColumn) {
                item->setFont(medium);
                item->setToolTip(cells[col]);
            }
            if (col == d::kQuantityColumn) item->setFont(bold);
            grid->setItem(row, col, item);
        }
    }
    // Comes before the type column's own width is set below, since it would overwrite that width.
    grid->resizeColumnsToContents();
    // A cell widget gets the cell less the item padding, which the column's own measure leaves out.
    grid->setColumnWidth(d::kTypeColumn, std::max(grid->columnWidth(d::kTypeColumn), badgeWidth + 2 * d::kCellPadding));
    // Sizing to contents undoes the stretch; the table stays at least as wide as the tab.
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Gives each row its natural height, which the loop below then bounds: 40 becomes 52, 60 stays
    // and 90 becomes 64.
    grid->resizeRowsToContents();
    for (int row = 0; row < records.size(); ++row)
        grid->setRowHeight(row, std::clamp(grid->rowHeight(row), d::kMinRowHeight, d::kMaxRowHeight));
}

} // namespace reports
