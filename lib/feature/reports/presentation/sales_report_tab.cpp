#include "feature/reports/presentation/sales_report_tab.h"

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
#include "feature/reports/data/services/sales_export_accounting.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "feature/reports/presentation/report_controls.h"
#include "feature/reports/presentation/report_tab_tasks.h"
#include "feature/reports/presentation/report_periods.h"
#include "feature/reports/presentation/sales_report_cubit.h"
#include "shared/date_range_picker.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace reports {

namespace sales_report_tab_detail {

constexpr QChar kReceiptGlyph{0xE8B0};   // receipt
constexpr QChar kInfoGlyph{0xE88E};      // info
constexpr QChar kCalendarGlyph{0xE916};  // date_range

constexpr int kCellPadding = 8;
constexpr int kReferenceMaxWidth = 160;
constexpr int kPaymentMaxWidth = 100;
constexpr int kCardNaturalWidth = 150;
constexpr int kCardGap = 10;
constexpr int kStripMarginX = 16;
constexpr int kStripMarginY = 10;
constexpr size_t kMeasuredLongest = 16;
constexpr int kMeasuredFirst = 32;

const QColor kDiscountInk(0xF5, 0x7C, 0x00);  // orange 700

QLocale interfaceLocale() { return QLocale(Localization::instance().languageCode()); }

QFont smallFont(const QFont &base) { return reportScaledFont(base, 0.85); }
QFont mediumFont(QFont base) {
    base.setWeight(QFont::Medium);
    return base;
}
QFont boldFont(QFont base) {
    base.setBold(true);
    return base;
}

QPushButton *textButton(QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 6px 12px; }")
                              .arg(reportTabColors().primary.name()));
    return button;
}

const char *const kColumnKeys[SalesReportTableModel::columnCount_] = {
    "reports.sales.col_reference", "reports.sales.col_channel", "reports.sales.col_date",
    "reports.sales.col_subtotal",  "reports.sales.col_discount", "reports.sales.col_tax",
    "reports.sales.col_total",     "reports.sales.col_payment",  "reports.sales.col_status",
};

const QString kDash = QStringLiteral("—");
const QString kDateFormat = QStringLiteral("dd MMM yyyy • HH:mm");

QString presentText(const std::optional<QString> &text) { return text && !text->isEmpty() ? *text : QString(); }

// The payment method, else the payment mode, else a dash.
QString paymentText(const SalesReportRecord &record) {
    if (record.paymentMethod && !record.paymentMethod->isEmpty()) return *record.paymentMethod;
    if (record.paymentMode && !record.paymentMode->isEmpty()) return *record.paymentMode;
    return kDash;
}

// The order status, else the payment status; empty without either.
QString statusText(const SalesReportRecord &record) {
    const QString order = presentText(record.orderStatus);
    return order.isEmpty() ? presentText(record.paymentStatus) : order;
}

// The record's date in local time, or the text as received when it does not parse.
QString dateText(const QString &date, const QLocale &locale) {
    if (date.isEmpty()) return {};
    const auto parsed = parseApiDateTime(Json(date.toStdString()));
    return parsed ? locale.toString(parsed->toLocalTime(), kDateFormat) : date;
}

// Up to two lines of `text` in `rect`, the second one elided; centred vertically.
void drawTwoLines(QPainter &painter, const QRect &rect, const QFont &font, const QString &text, Qt::Alignment align) {
    const QFontMetrics metrics(font);
    painter.setFont(font);
    if (metrics.horizontalAdvance(text) <= rect.width()) {
        painter.drawText(rect, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, text);
        return;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(rect.width());
    QTextLine second = layout.createLine();
    if (second.isValid()) second.setLineWidth(rect.width());
    layout.endLayout();
    const QString line1 = text.mid(first.textStart(), first.textLength()).trimmed();
    const QString line2 = second.isValid() ? metrics.elidedText(text.mid(second.textStart()).trimmed(), Qt::ElideRight, rect.width())
                                           : QString();
    const int lines = line2.isEmpty() ? 1 : 2;
    const int top = rect.top() + (rect.height() - lines * metrics.lineSpacing()) / 2;
    painter.drawText(QRect(rect.left(), top, rect.width(), metrics.lineSpacing()), int(align | Qt::AlignVCenter), line1);
    if (lines == 2)
        painter.drawText(QRect(rect.left(), top + metrics.lineSpacing(), rect.width(), metrics.lineSpacing()),
                         int(align | Qt::AlignVCenter), line2);
}

// Paints every cell itself: plain texts, two-line texts and the badges, with no item widgets.
class SalesCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const auto *model = static_cast<const SalesReportTableModel *>(index.model());
        const auto &c = reportTabColors();
        const QRect cell = option.rect;
        painter->save();
        painter->setPen(c.outlineVariant);
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());
        const QRect inner = cell.adjusted(kCellPadding, 2, -kCellPadding, -2);
        const int column = index.column();
        const QString text = index.data().toString();
        painter->setPen(c.onSurface);
        switch (column) {
        case SalesReportTableModel::channel:
        case SalesReportTableModel::status:
            if (const auto badge = model->badgeAt(index.row(), column)) {
                paintReportBadge(*painter, inner, *badge, reportBadgeFont(option.font));
            } else {
                painter->setFont(smallFont(option.font));
                painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text);
            }
            break;
        case SalesReportTableModel::reference:
            drawTwoLines(*painter, inner, mediumFont(option.font), text, Qt::AlignLeft);
            break;
        case SalesReportTableModel::payment:
            drawTwoLines(*painter, inner, smallFont(option.font), text, Qt::AlignLeft);
            break;
        case SalesReportTableModel::date: {
            const QFont font = smallFont(option.font);
            painter->setFont(font);
            painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(font).elidedText(text, Qt::ElideRight, inner.width()));
            break;
        }
        default: {
            const QFont font = column == SalesReportTableModel::total ? boldFont(option.font) : option.font;
            painter->setFont(font);
            if (column == SalesReportTableModel::discount && model->isDiscounted(index.row())) painter->setPen(kDiscountInk);
            painter->drawText(inner, Qt::AlignRight | Qt::AlignVCenter,
                              QFontMetrics(font).elidedText(text, Qt::ElideLeft, inner.width()));
            break;
        }
        }
        painter->restore();
    }
};

// The stat card: a small muted label above the figure in the card's accent.
QFrame *statCard(const QColor &accent, QLabel *&label, QLabel *&value, QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("salesStatCard"));
    QColor fill = accent;
    fill.setAlphaF(0.08);
    QColor border = accent;
    border.setAlphaF(0.35);
    card->setStyleSheet(QStringLiteral("#salesStatCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(2);
    label = new QLabel(card);
    label->setFont(smallFont(label->font()));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(reportTabColors().onSurfaceVariant.name()));
    value = new QLabel(card);
    QFont valueFont = reportScaledFont(value->font(), 1.15);
    valueFont.setBold(true);
    value->setFont(valueFont);
    value->setStyleSheet(QStringLiteral("color: %1;").arg(accent.name()));
    column->addWidget(label);
    column->addWidget(value);
    return card;
}

QComboBox *statusBox(QWidget *parent, const char *objectName) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(objectName));
    box->setMinimumWidth(160);
    return box;
}

// The "any" item, then one item per status value, in the interface language.
void fillStatusBox(QComboBox *box, std::initializer_list<const char *> values) {
    const QSignalBlocker blocker(box);
    const int current = box->currentIndex();
    box->clear();
    box->addItem(i18n(QStringLiteral("reports.sales.status_any")));
    for (const char *value : values)
        box->addItem(i18n(QStringLiteral("reports.sales.statuses.") + QLatin1String(value)), QString::fromLatin1(value));
    box->setCurrentIndex(std::max(0, current));
}

void selectStatus(QComboBox *box, const std::optional<QString> &status) {
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(status ? std::max(0, box->findData(*status)) : 0);
}

std::optional<QString> statusOf(QComboBox *box, int index) {
    const QString value = box->itemData(index).toString();
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

QCoro::Task<> runPick(QPointer<SalesReportTab> tab) {
    if (tab) co_await tab->pickDateRange();
}

} // namespace sales_report_tab_detail

// --- the table's model ---

SalesReportTableModel::SalesReportTableModel(QObject *parent) : QAbstractTableModel(parent) {}

bool SalesReportTableModel::isNumeric(int column) { return column >= subtotal && column <= total; }

const SalesReportTableModel::Row &SalesReportTableModel::rowAt(int index) const {
    namespace d = sales_report_tab_detail;
    auto &slot = rows_[size_t(index)];
    if (slot) return *slot;
    const SalesReportRecord &record = records_.at(index);
    Row &row = slot.emplace();
    row.cells[reference] = record.referenceNumber.isEmpty() ? record.transactionId : record.referenceNumber;
    row.channelBadge = reportChannelLook(record.channel);
    row.cells[channel] = row.channelBadge.text;
    row.cells[date] = d::dateText(record.date, d::interfaceLocale());
    row.cells[subtotal] = MoneyFormatter::formatUsd(record.subtotal);
    // A discount below a cent shows as none, never as "-$0.00".
    row.discounted = MoneyFormatter::roundToCents(record.discountAmount) > 0;
    row.cells[discount] = row.discounted ? QStringLiteral("-") + MoneyFormatter::formatUsd(record.discountAmount)
                                         : MoneyFormatter::formatUsd(0);
    row.cells[tax] = MoneyFormatter::formatUsd(record.taxAmount);
    row.cells[total] = MoneyFormatter::formatUsd(record.totalAmount);
    row.cells[payment] = d::paymentText(record);
    const QString state = d::statusText(record);
    if (!state.isEmpty()) row.statusBadge = reportStatusLook(state);
    row.cells[status] = row.statusBadge ? row.statusBadge->text : d::kDash;
    return row;
}

void SalesReportTableModel::setRecords(const QList<SalesReportRecord> &records) {
    beginResetModel();
    records_ = records;
    rows_.assign(size_t(records.size()), std::nullopt);
    endResetModel();
}

void SalesReportTableModel::retranslate() {
    // Dates follow the interface language: every row is made again when next shown.
    std::fill(rows_.begin(), rows_.end(), std::nullopt);
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount_ - 1);
    if (!rows_.empty()) Q_EMIT dataChanged(index(0, 0), index(int(rows_.size()) - 1, columnCount_ - 1));
}

std::optional<ReportBadgeLook> SalesReportTableModel::badgeAt(int row, int column) const {
    if (row < 0 || row >= records_.size()) return std::nullopt;
    if (column == channel) return rowAt(row).channelBadge;
    if (column == status) return rowAt(row).statusBadge;
    return std::nullopt;
}

bool SalesReportTableModel::isDiscounted(int row) const {
    return row >= 0 && row < records_.size() && records_.at(row).discountAmount > 0;
}

QVector<int> SalesReportTableModel::contentWidths(const QFont &font) const {
    namespace d = sales_report_tab_detail;
    QVector<int> widths(columnCount_, 0);
    const int count = int(records_.size());
    if (count == 0) return widths;
    const QFontMetrics plain(font);
    const QFontMetrics small(d::smallFont(font));
    const QFontMetrics medium(d::mediumFont(font));
    const QFontMetrics bold(d::boldFont(font));
    const QFont badgeFont = reportBadgeFont(font);
    // Measuring every row would shape every text: the first rows and the longest texts stand
    // for the others (the two capped columns elide what does not fit).
    const auto widest = [&](const QFontMetrics &metrics, auto textOf, int cap) {
        std::vector<std::pair<qsizetype, int>> longest;  // length, row
        for (int i = 0; i < count; ++i) {
            const qsizetype length = textOf(records_.at(i)).size();
            if (longest.size() < d::kMeasuredLongest || length > longest.back().first) {
                if (longest.size() == d::kMeasuredLongest) longest.pop_back();
                longest.insert(std::upper_bound(longest.begin(), longest.end(), std::pair{length, i},
                                                [](const auto &a, const auto &b) { return a.first > b.first; }),
                               {length, i});
            }
        }
        int width = 0;
        for (const auto &[length, i] : longest) width = std::max(width, metrics.horizontalAdvance(textOf(records_.at(i))));
        for (int i = 0; i < std::min(count, d::kMeasuredFirst); ++i)
            width = std::max(width, metrics.horizontalAdvance(textOf(records_.at(i))));
        return std::min(width, cap);
    };
    widths[reference] = widest(
        medium, [](const SalesReportRecord &r) { return r.referenceNumber.isEmpty() ? r.transactionId : r.referenceNumber; },
        d::kReferenceMaxWidth);
    widths[payment] = widest(small, d::paymentText, d::kPaymentMaxWidth);
    // Badges: each distinct text once.
    QSet<QString> channels;
    QSet<QString> statuses;
    for (const auto &record : records_) {
        channels.insert(record.channel);
        statuses.insert(d::statusText(record));
    }
    for (const QString &value : channels)
        widths[channel] = std::max(widths[channel], reportBadgeSize(reportChannelLook(value), badgeFont).width());
    for (const QString &value : statuses)
        widths[status] = std::max(widths[status], value.isEmpty() ? small.horizontalAdvance(d::kDash)
                                                                  : reportBadgeSize(reportStatusLook(value), badgeFont).width());
    // Dates share one pattern: the widest month of a late day and hour stands for them all.
    const QLocale locale = d::interfaceLocale();
    for (int month = 1; month <= 12; ++month)
        widths[date] = std::max(widths[date], small.horizontalAdvance(locale.toString(QDateTime(QDate(2028, month, 28), QTime(23, 58)),
                                                                                      d::kDateFormat)));
    for (int i = 0; i < std::min(count, d::kMeasuredFirst); ++i)
        widths[date] = std::max(widths[date], small.horizontalAdvance(rowAt(i).cells[date]));
    // Amounts: the largest and the smallest value of each column are the widest texts.
    for (const int column : {int(subtotal), int(discount), int(tax), int(total)}) {
        const auto value = [column](const SalesReportRecord &r) {
            return column == subtotal ? r.subtotal : column == discount ? r.discountAmount : column == tax ? r.taxAmount : r.totalAmount;
        };
        int low = 0;
        int high = 0;
        for (int i = 1; i < count; ++i) {
            if (value(records_.at(i)) < value(records_.at(low))) low = i;
            if (value(records_.at(i)) > value(records_.at(high))) high = i;
        }
        const QFontMetrics &metrics = column == total ? bold : plain;
        for (const int i : {low, high}) widths[column] = std::max(widths[column], metrics.horizontalAdvance(rowAt(i).cells[column]));
    }
    return widths;
}

int SalesReportTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(records_.size()); }

int SalesReportTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : columnCount_; }

QVariant SalesReportTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= records_.size()) return {};
    const Row &row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.cells[index.column()];
    case Qt::ToolTipRole:
        return index.column() == reference || index.column() == payment ? QVariant(row.cells[index.column()]) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment((isNumeric(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    case Qt::ForegroundRole:
        if (index.column() == discount && row.discounted) return sales_report_tab_detail::kDiscountInk;
        return {};
    default:
        return {};
    }
}

QVariant SalesReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount_) return {};
    if (role == Qt::DisplayRole) return i18n(QString::fromLatin1(sales_report_tab_detail::kColumnKeys[section]));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment((isNumeric(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

// --- the tab ---

SalesReportTab::SalesReportTab(std::shared_ptr<SalesReportCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), controller_(new EasyRefreshController(this)),
      periodKey_(monthKey(reportToday())) {
    setObjectName(QStringLiteral("salesReportTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildFilterPanel());
    column->addWidget(buildSummaryStrip());
    // The strip's figures are not the Financial tab's statement: it says what it counts.
    basisNote_ = makeReportBasisNote(this, QStringLiteral("salesBasisNote"), QStringLiteral("reports.sales.basis_note"));
    basisNote_->setContentsMargins(16, 2, 16, 6);
    column->addWidget(basisNote_);
    column->addWidget(buildContent(), 1);
    bar_ = new ReportBottomBar(this);
    column->addWidget(bar_);
    connect(bar_, &ReportBottomBar::exportRequested, this, &SalesReportTab::openExport);
    connect(bar_, &ReportBottomBar::cancelExportRequested, this, [this] { cubit_->cancelExport(); });

    cubit_->listen(this, [this](const SalesReportState &previous, const SalesReportState &now) {
        render(now, previous.records != now.records);
        announce(now);
    });
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
    detached(cubit_->load(SalesReportFilter::currentMonth(reportToday())), "[SalesReportTab]");
}

SalesReportTab::~SalesReportTab() { controller_->dispose(); }

QWidget *SalesReportTab::buildFilterPanel() {
    namespace d = sales_report_tab_detail;
    const auto &c = reportTabColors();
    const auto parts = makeReportFilterPanel(this, QStringLiteral("sales"), 0, [&](QHBoxLayout *row, QWidget *header) {
        dot_ = new QLabel(header);
        dot_->setObjectName(QStringLiteral("salesFilterCountDot"));
        dot_->setAlignment(Qt::AlignCenter);
        dot_->setFixedSize(20, 20);
        QFont dotFont = d::smallFont(dot_->font());
        dotFont.setBold(true);
        dot_->setFont(dotFont);
        dot_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; }")
                                .arg(c.primary.name(), c.onPrimary.name()));
        dot_->hide();
        row->addWidget(dot_);
        row->addStretch(1);
    });
    auto *panel = parts.panel;
    auto *column = parts.column;
    chevron_ = parts.chevron;
    header_ = parts.header;
    connect(header_, &QPushButton::clicked, this, &SalesReportTab::toggleFilters);

    body_ = new QWidget(panel);
    body_->setObjectName(QStringLiteral("salesFilterBody"));
    auto *bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 4, 0, 4);
    bodyColumn->setSpacing(8);
    const QFont small = d::smallFont(font());
    const QString muted = QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name());

    auto *channelLabel = new QLabel(body_);
    channelLabel->setFont(small);
    channelLabel->setStyleSheet(muted);
    setTranslatedText(channelLabel, QStringLiteral("reports.sales.channel_label"));
    bodyColumn->addWidget(channelLabel);
    auto *segmentRow = new QHBoxLayout;
    segmentRow->setSpacing(0);
    segments_ = new QButtonGroup(this);
    segments_->setExclusive(true);
    const struct {
        SalesChannelFilter channel;
        const char *key;
        const char *name;
        const char *corners;
    } segmentKinds[] = {
        {SalesChannelFilter::all, "reports.sales.channel_all", "salesChannelAll", "border-top-left-radius: 8px; border-bottom-left-radius: 8px;"},
        {SalesChannelFilter::online, "reports.sales.channel_online", "salesChannelOnline", "border-left: none;"},
        {SalesChannelFilter::pos, "reports.sales.channel_pos", "salesChannelPos",
         "border-left: none; border-top-right-radius: 8px; border-bottom-right-radius: 8px;"},
    };
    for (const auto &kind : segmentKinds) {
        auto *segment = new QPushButton(body_);
        segment->setObjectName(QLatin1String(kind.name));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setMinimumWidth(110);
        segment->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                              "padding: 6px 16px; %3 } QPushButton:checked { background: %4; color: %5; }")
                                   .arg(c.onSurface.name(), c.outline.name(), QLatin1String(kind.corners),
                                        c.secondaryContainer.name(), c.onSecondaryContainer.name()));
        setTranslatedText(segment, QLatin1String(kind.key));
        segments_->addButton(segment, int(kind.channel));
        segmentRow->addWidget(segment);
    }
    segmentRow->addStretch(1);
    bodyColumn->addLayout(segmentRow);
    connect(segments_, &QButtonGroup::idClicked, this, [this](int id) { setChannel(SalesChannelFilter(id)); });

    auto *periodRow = new QHBoxLayout;
    periodRow->setSpacing(8);
    auto *periodLabelText = new QLabel(body_);
    periodLabelText->setFont(small);
    periodLabelText->setStyleSheet(muted);
    setTranslatedText(periodLabelText, QStringLiteral("reports.sales.period_label"));
    period_ = new QComboBox(body_);
    period_->setObjectName(QStringLiteral("salesPeriodBox"));
    period_->setMinimumWidth(200);
    auto *periodColumn = new QVBoxLayout;
    periodColumn->setSpacing(2);
    periodColumn->addWidget(periodLabelText);
    periodColumn->addWidget(period_);
    periodRow->addLayout(periodColumn);
    periodRow->addStretch(1);
    bodyColumn->addLayout(periodRow);
    connect(period_, &QComboBox::activated, this, [this](int index) { choosePeriod(period_->itemData(index).toString()); });

    rangeLine_ = new QWidget(body_);
    rangeLine_->setObjectName(QStringLiteral("salesCustomRangeLine"));
    auto *rangeRow = new QHBoxLayout(rangeLine_);
    rangeRow->setContentsMargins(0, 0, 0, 0);
    rangeText_ = new QLabel(rangeLine_);
    rangeText_->setObjectName(QStringLiteral("salesCustomRangeText"));
    editRange_ = d::textButton(rangeLine_);
    editRange_->setObjectName(QStringLiteral("salesEditRange"));
    editRange_->setIcon(materialGlyphIcon(d::kCalendarGlyph, c.primary, 18));
    setTranslatedText(editRange_, QStringLiteral("reports.sales.edit_range"));
    rangeRow->addWidget(rangeText_);
    rangeRow->addWidget(editRange_);
    rangeRow->addStretch(1);
    bodyColumn->addWidget(rangeLine_);
    connect(editRange_, &QPushButton::clicked, this,
            [self = QPointer<SalesReportTab>(this)] { detached(d::runPick(self), "[SalesReportTab]"); });

    // The status drop-downs of each channel.
    const auto labelled = [&](QComboBox *box, const char *key, QWidget *parent) {
        auto *holder = new QWidget(parent);
        auto *holderColumn = new QVBoxLayout(holder);
        holderColumn->setContentsMargins(0, 0, 0, 0);
        holderColumn->setSpacing(2);
        auto *caption = new QLabel(holder);
        caption->setFont(small);
        caption->setStyleSheet(muted);
        setTranslatedText(caption, QLatin1String(key));
        box->setParent(holder);
        holderColumn->addWidget(caption);
        holderColumn->addWidget(box);
        return holder;
    };
    onlineStatuses_ = new QWidget(body_);
    auto *onlineRow = new QHBoxLayout(onlineStatuses_);
    onlineRow->setContentsMargins(0, 0, 0, 0);
    onlineRow->setSpacing(12);
    orderBox_ = d::statusBox(onlineStatuses_, "order_status");
    paymentBox_ = d::statusBox(onlineStatuses_, "payment_status");
    onlineRow->addWidget(labelled(orderBox_, "reports.sales.order_status", onlineStatuses_), 1);
    onlineRow->addWidget(labelled(paymentBox_, "reports.sales.payment_status", onlineStatuses_), 1);
    bodyColumn->addWidget(onlineStatuses_);
    posStatuses_ = new QWidget(body_);
    auto *posRow = new QHBoxLayout(posStatuses_);
    posRow->setContentsMargins(0, 0, 0, 0);
    posBox_ = d::statusBox(posStatuses_, "pos_status");
    posRow->addWidget(labelled(posBox_, "reports.sales.pos_status", posStatuses_), 1);
    posRow->addStretch(1);
    bodyColumn->addWidget(posStatuses_);
    hint_ = new QWidget(body_);
    hint_->setObjectName(QStringLiteral("salesStatusHint"));
    auto *hintRow = new QHBoxLayout(hint_);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->addWidget(reportGlyphLabel(d::kInfoGlyph, c.onSurfaceVariant, 18, hint_));
    auto *hintText = new QLabel(hint_);
    hintText->setFont(small);
    hintText->setStyleSheet(muted);
    hintText->setWordWrap(true);
    setTranslatedText(hintText, QStringLiteral("reports.sales.status_channel_hint"));
    hintRow->addWidget(hintText, 1);
    bodyColumn->addWidget(hint_);
    connect(orderBox_, &QComboBox::activated, this, [this](int index) {
        orderStatus_ = d::statusOf(orderBox_, index);
        renderPanel();
    });
    connect(paymentBox_, &QComboBox::activated, this, [this](int index) {
        paymentStatus_ = d::statusOf(paymentBox_, index);
        renderPanel();
    });
    connect(posBox_, &QComboBox::activated, this, [this](int index) {
        posStatus_ = d::statusOf(posBox_, index);
        renderPanel();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    clear_ = makeReportClearButton(body_);
    clear_->setObjectName(QStringLiteral("salesClear"));
    clear_->setCursor(Qt::PointingHandCursor);
    apply_ = makeReportApplyButton(body_);
    apply_->setObjectName(QStringLiteral("salesApply"));
    apply_->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(clear_);
    buttons->addWidget(apply_);
    bodyColumn->addLayout(buttons);
    column->addWidget(body_);
    connect(apply_, &QPushButton::clicked, this, &SalesReportTab::applyFilter);
    connect(clear_, &QPushButton::clicked, this, &SalesReportTab::clearFilter);

    bodyAnimation_ = makeReportFoldAnimation(this, body_, kFilterAnimationMs, [this] { return expanded_; });
    return panel;
}

QWidget *SalesReportTab::buildSummaryStrip() {
    namespace d = sales_report_tab_detail;
    const auto &c = reportTabColors();
    strip_ = new QScrollArea(this);
    strip_->setObjectName(QStringLiteral("salesSummaryStrip"));
    strip_->setFrameShape(QFrame::NoFrame);
    strip_->setWidgetResizable(true);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    stripRow_ = new QWidget(strip_);
    stripRow_->setObjectName(QStringLiteral("salesSummaryRow"));
    strip_->setStyleSheet(QStringLiteral("#salesSummaryStrip, #salesSummaryRow { background: %1; }").arg(c.surfaceContainerLow.name()));
    auto *row = new QHBoxLayout(stripRow_);
    row->setContentsMargins(d::kStripMarginX, d::kStripMarginY, d::kStripMarginX, d::kStripMarginY);
    row->setSpacing(d::kCardGap);
    // Records, revenue, net, average, discounts; green 600, teal 600, indigo 400, orange 700.
    const QColor accents[] = {c.primary, QColor(0x43, 0xA0, 0x47), QColor(0x00, 0x89, 0x7B), QColor(0x5C, 0x6B, 0xC0),
                              QColor(0xF5, 0x7C, 0x00)};
    for (const QColor &accent : accents) {
        QLabel *label = nullptr;
        QLabel *value = nullptr;
        auto *card = d::statCard(accent, label, value, stripRow_);
        cards_ << card;
        cardLabels_ << label;
        cardValues_ << value;
        row->addWidget(card);
    }
    row->addStretch(0);
    strip_->setWidget(stripRow_);
    strip_->installEventFilter(this);
    sharing_ = true;  // so the first layout sets the narrow form up when it applies
    layoutStrip();
    return strip_;
}

QWidget *SalesReportTab::buildContent() {
    namespace d = sales_report_tab_detail;
    const auto &c = reportTabColors();
    stack_ = new QStackedWidget(this);

    loadingPage_ = makeReportLoadingPage(stack_);
    const auto error = makeReportErrorPage(stack_);
    errorPage_ = error.page;
    errorMessage_ = error.message;
    errorMessage_->setObjectName(QStringLiteral("salesErrorMessage"));
    retry_ = error.retry;
    retry_->setObjectName(QStringLiteral("salesRetry"));
    retry_->setCursor(Qt::PointingHandCursor);
    connect(retry_, &QPushButton::clicked, this, [this] { detached(cubit_->load(cubit_->state().filter), "[SalesReportTab]"); });
    emptyPage_ = makeReportEmptyPage(stack_, d::kReceiptGlyph, QStringLiteral("salesEmptyTitle"),
                                     QStringLiteral("reports.sales.empty_title"),
                                     QStringLiteral("reports.sales.empty_subtitle"), true);

    model_ = new SalesReportTableModel(this);
    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("salesTable"));
    table_->setModel(model_);
    table_->setItemDelegate(new d::SalesCellDelegate(table_));
    styleReportTable(table_, false);
    table_->setFrameShape(QFrame::NoFrame);
    // One height for every row: two lines of the reference fit, and no row is measured.
    const int lineHeight = QFontMetrics(d::mediumFont(font())).lineSpacing();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(std::max(44, 2 * lineHeight + 14));
    auto *heading = table_->horizontalHeader();
    heading->setSectionResizeMode(QHeaderView::Interactive);
    heading->setStretchLastSection(true);
    heading->setSectionsClickable(false);
    heading->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; color: %2; border: none; padding: 8px; "
                                          "font-weight: 600; }")
                               .arg(c.surfaceContainerHigh.name(), c.onSurface.name()));

    EasyRefresher::Options options;
    options.enableRefresh = true;
    options.hasMore = false;
    options.headerExtent = 72;
    options.triggerDistance = 68;
    refresher_ = new EasyRefresher(controller_, table_, options, stack_);
    refresher_->setOnRefresh([self = QPointer<SalesReportTab>(this)] {
        if (self) detached(self->refresh(), "[SalesReportTab]");
    });

    stack_->addWidget(loadingPage_);
    stack_->addWidget(errorPage_);
    stack_->addWidget(emptyPage_);
    stack_->addWidget(refresher_);
    return stack_;
}

bool SalesReportTab::eventFilter(QObject *watched, QEvent *event) {
    if (watched == strip_ && event->type() == QEvent::Resize) layoutStrip();
    return QWidget::eventFilter(watched, event);
}

// From 720 points the cards share the width; below it they keep their width and scroll.
void SalesReportTab::layoutStrip() {
    namespace d = sales_report_tab_detail;
    const bool share = strip_->width() >= kShareWidth;
    auto *row = static_cast<QHBoxLayout *>(stripRow_->layout());
    if (share != sharing_) {
        sharing_ = share;
        for (int i = 0; i < cards_.size(); ++i) {
            cards_[i]->setMinimumWidth(share ? 0 : d::kCardNaturalWidth);
            cards_[i]->setSizePolicy(share ? QSizePolicy::Ignored : QSizePolicy::Fixed, QSizePolicy::Preferred);
            row->setStretch(i, share ? 1 : 0);
        }
        row->setStretch(int(cards_.size()), share ? 0 : 1);
        strip_->setHorizontalScrollBarPolicy(share ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        row->invalidate();
    }
    const bool scrolls = !share && row->minimumSize().width() > strip_->width();
    const int bar = scrolls ? strip_->horizontalScrollBar()->sizeHint().height() : 0;
    const int height = row->sizeHint().height() + bar;
    if (strip_->height() != height) strip_->setFixedHeight(height);
}

void SalesReportTab::retranslate() {
    namespace d = sales_report_tab_detail;
    const char *labelKeys[] = {"reports.sales.summary_records", "reports.sales.summary_revenue", "reports.sales.summary_net",
                               "reports.sales.summary_avg", "reports.sales.summary_discounts"};
    for (int i = 0; i < cardLabels_.size(); ++i) cardLabels_[i]->setText(i18n(QString::fromLatin1(labelKeys[i])));
    d::fillStatusBox(orderBox_, {"draft", "approved", "posted", "partially_shipped", "completed", "cancelled"});
    d::fillStatusBox(paymentBox_, {"pending", "partially_paid", "paid", "refunded", "cancelled"});
    d::fillStatusBox(posBox_, {"completed", "voided", "refunded"});
    model_->retranslate();
    showRows(cubit_->state().records);
    renderPeriods();
    renderPanel();
    render(cubit_->state(), false);
}

void SalesReportTab::renderPeriods() {
    const QSignalBlocker blocker(period_);
    period_->clear();
    for (const QString &key : monthPeriodKeys(reportToday())) period_->addItem(periodLabel(key), key);
}

void SalesReportTab::renderPanel() {
    namespace d = sales_report_tab_detail;
    if (auto *segment = segments_->button(int(channel_))) segment->setChecked(true);
    {
        const QSignalBlocker blocker(period_);
        int index = period_->findData(periodKey_);
        if (index < 0) {  // a key the list does not offer is shown as it stands
            period_->addItem(periodLabel(periodKey_), periodKey_);
            index = period_->count() - 1;
        }
        period_->setCurrentIndex(index);
    }
    const bool custom = periodKey_ == kCustomPeriodKey;
    rangeLine_->setVisible(custom);
    if (custom) rangeText_->setText(rangeLongText(effectiveRange()));
    onlineStatuses_->setVisible(channel_ == SalesChannelFilter::online);
    posStatuses_->setVisible(channel_ == SalesChannelFilter::pos);
    hint_->setVisible(channel_ == SalesChannelFilter::all);
    d::selectStatus(orderBox_, orderStatus_);
    d::selectStatus(paymentBox_, paymentStatus_);
    d::selectStatus(posBox_, posStatus_);
    const int count = activeFilterCount();
    dot_->setText(QString::number(count));
    dot_->setVisible(!expanded_ && count > 0);
}

DateRange SalesReportTab::effectiveRange() const { return reports::effectiveRange(periodKey_, customRange_, reportToday()); }

int SalesReportTab::activeFilterCount() const {
    int count = 0;
    if (periodKey_ != monthKey(reportToday())) ++count;
    if (channel_ != SalesChannelFilter::all) ++count;
    if (channel_ == SalesChannelFilter::online) count += int(orderStatus_.has_value()) + int(paymentStatus_.has_value());
    if (channel_ == SalesChannelFilter::pos) count += int(posStatus_.has_value());
    return count;
}

SalesReportFilter SalesReportTab::buildFilter() const {
    const DateRange range = effectiveRange();
    SalesReportFilter filter;
    filter.channel = channel_;
    filter.dateFrom = filterDay(range.first);
    filter.dateTo = filterDay(range.last);
    if (channel_ == SalesChannelFilter::online) {
        filter.orderStatus = orderStatus_;
        filter.paymentStatus = paymentStatus_;
    }
    if (channel_ == SalesChannelFilter::pos) filter.posStatus = posStatus_;
    filter.fetchAll = true;
    filter.page = 1;
    filter.limit = 20;
    return filter;
}

QAbstractButton *SalesReportTab::channelSegment(SalesChannelFilter channel) const { return segments_->button(int(channel)); }

QComboBox *SalesReportTab::statusBox(const QString &controlKey) const {
    if (controlKey == QLatin1String("order_status")) return orderBox_;
    if (controlKey == QLatin1String("payment_status")) return paymentBox_;
    if (controlKey == QLatin1String("pos_status")) return posBox_;
    return nullptr;
}

QString SalesReportTab::statValue(int index) const { return index >= 0 && index < cardValues_.size() ? cardValues_[index]->text() : QString(); }

void SalesReportTab::toggleFilters() {
    expanded_ = !expanded_;
    foldReportBody(expanded_, chevron_, body_, bodyAnimation_);
    renderPanel();
}

void SalesReportTab::setChannel(SalesChannelFilter channel) {
    channel_ = channel;
    if (channel != SalesChannelFilter::online) {
        orderStatus_.reset();
        paymentStatus_.reset();
    }
    if (channel != SalesChannelFilter::pos) posStatus_.reset();
    renderPanel();
}

void SalesReportTab::choosePeriod(const QString &key) {
    if (key.isEmpty()) return;
    if (key == kCustomPeriodKey) {
        detached(sales_report_tab_detail::runPick(QPointer<SalesReportTab>(this)), "[SalesReportTab]");
        renderPanel();  // the drop-down shows the period in force until a range is picked
        return;
    }
    periodKey_ = key;
    renderPanel();
}

QCoro::Task<> SalesReportTab::pickDateRange() {
    QPointer<SalesReportTab> self(this);
    const QDate today = reportToday();
    DateRange initial = customRange_ ? *customRange_ : effectiveRange();
    // The current month runs past today, the picker's last day: offer its days so far.
    if (initial.last > today && initial.first <= today) initial.last = today;
    auto picking = showDateRangePicker(this, i18n(QStringLiteral("reports.sales.date_range")), reportPickerFirstDay(), today,
                                       initial);
    const auto picked = co_await std::move(picking);
    if (!self) co_return;
    if (picked) {
        customRange_ = *picked;
        periodKey_ = kCustomPeriodKey;
    }
    renderPanel();
}

void SalesReportTab::applyFilter() { detached(cubit_->applyFilter(buildFilter()), "[SalesReportTab]"); }

void SalesReportTab::clearFilter() {
    channel_ = SalesChannelFilter::all;
    periodKey_ = monthKey(reportToday());
    customRange_.reset();
    orderStatus_.reset();
    paymentStatus_.reset();
    posStatus_.reset();
    renderPanel();
    detached(cubit_->load(SalesReportFilter::currentMonth(reportToday())), "[SalesReportTab]");
}

QCoro::Task<> SalesReportTab::refresh() {
    return runReportRefresh(QPointer<SalesReportTab>(this), cubit_, QPointer<EasyRefreshController>(controller_),
                            cubit_->state().filter);
}

void SalesReportTab::openExport() {
    openReportExport(this, QStringLiteral("sales_report"), cubit_);
}

SalesReportTab::Content SalesReportTab::content() const {
    if (stack_->currentWidget() == loadingPage_) return Content::loading;
    if (stack_->currentWidget() == errorPage_) return Content::error;
    if (stack_->currentWidget() == emptyPage_) return Content::empty;
    return Content::table;
}

void SalesReportTab::render(const SalesReportState &state, bool rowsChanged) {
    const auto status = state.status;
    const bool hasRows = !state.records.isEmpty();

    stack_->setCurrentWidget(reportContentPage(status, hasRows, loadingPage_, errorPage_, emptyPage_, refresher_));
    errorMessage_->setText(state.errorMessage.value_or(i18n(QStringLiteral("reports.common.error_loading"))));

    const bool framed = hasRows && reportListFramed(status);
    strip_->setVisible(framed);
    basisNote_->setVisible(framed);
    bar_->setVisible(framed);
    apply_->setEnabled(status != ReportStatus::loading);

    if (rowsChanged) showRows(state.records);
    cardValues_[0]->setText(QString::number(state.total));

    ReportBottomBarInputs inputs;
    inputs.shownCount = int(state.records.size());
    inputs.totalCount = state.total;
    inputs.hasMore = false;
    inputs.isLoadingMore = false;
    inputs.isExporting = status == ReportStatus::exporting;
    inputs.exportDisabled = !hasRows || status == ReportStatus::exporting;
    inputs.exportRead = state.exportProgress.read;
    inputs.exportTotal = state.exportProgress.total;
    inputs.exportBuilding = state.exportProgress.building;
    bar_->setInputs(inputs);
}

void SalesReportTab::announce(const SalesReportState &state) {
    announceReportOutcome(this, state);
}

// The table and the accounting figures of a new list of rows.
void SalesReportTab::showRows(const QList<SalesReportRecord> &records) {
    model_->setRecords(records);
    const QVector<int> widths = model_->contentWidths(table_->font());
    QFont headingFont = table_->horizontalHeader()->font();
    headingFont.setWeight(QFont::DemiBold);
    const QFontMetrics heading(headingFont);
    auto *header = table_->horizontalHeader();
    for (int column = 0; column < SalesReportTableModel::columnCount_; ++column) {
        const int title = heading.horizontalAdvance(model_->headerData(column, Qt::Horizontal).toString()) + 2 * 8 + 4;
        // A few points beyond the measured text: drawn advances round differently from measured ones.
        header->resizeSection(column, std::max(widths[column] + 2 * sales_report_tab_detail::kCellPadding + 6, title));
    }

    const auto summary = SalesFinancialSummary::fromRecords(records);
    cardValues_[1]->setText(MoneyFormatter::formatUsd(summary.recognizedIncome));
    cardValues_[2]->setText(MoneyFormatter::formatUsd(summary.netRevenue));
    cardValues_[3]->setText(MoneyFormatter::formatUsd(summary.averageOrderValue()));
    cardValues_[4]->setText(MoneyFormatter::formatUsd(summary.discounts));
}

} // namespace reports
