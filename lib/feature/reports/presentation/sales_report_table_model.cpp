/*
 * Turns sales records into display texts and paints them as table cells. setRecords stores the
 * records with one empty slot for each; the first request for a row, from data, badgeAt or
 * contentWidths, fills its slot through rowAt, and later requests reuse it. retranslate empties
 * the slots again, because dates are written in the interface language. The delegate reads texts
 * and badges back from the model and keeps two caches of its own, one of shaped texts and one of
 * badge pictures, both with the font in their keys.
 */
#include "feature/reports/presentation/sales_report_table_model.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/utils/date_helpers.h"
#include "core/utils/money_formatter.h"
#include "feature/reports/presentation/report_controls.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QSet>
#include <QTextLayout>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace reports {

// contentWidths measures with this font and the delegate paints with it, so both have to come
// through here for the measured widths to fit the painted texts.
QFont sales_table::smallFont(const QFont &base) { return reportScaledFont(base, 0.85); }

// The font is taken by value, so changing its weight leaves the caller's font alone.
QFont sales_table::mediumFont(QFont base) {
    base.setWeight(QFont::Medium);
    return base;
}

namespace sales_report_table_detail {

using sales_table::kCellPadding;
using sales_table::mediumFont;
using sales_table::smallFont;

// Upper limit of the measured reference width. A longer reference gets no wider column; the
// delegate breaks it over two lines instead.
constexpr int kReferenceMaxWidth = 160;
constexpr int kPaymentMaxWidth = 100;
// widest measures this many of the longest texts, and besides them the first kMeasuredFirst rows,
// since a shorter text with wide letters can still take more room than a longer one.
constexpr size_t kMeasuredLongest = 16;
constexpr int kMeasuredFirst = 32;

const QColor kDiscountInk(0xF5, 0x7C, 0x00);  // orange 700

// Built anew on each call, so a text made after a language change already uses the new language.
QLocale interfaceLocale() { return QLocale(Localization::instance().languageCode()); }

QFont boldFont(QFont base) {
    base.setBold(true);
    return base;
}

// Heading keys in the order of the Column enum. headerData indexes this array by section, so a
// column added or moved in the enum needs the same change here.
const char *const kColumnKeys[SalesReportTableModel::columnCount_] = {
    "reports.sales.col_reference", "reports.sales.col_channel", "reports.sales.col_date",
    "reports.sales.col_subtotal",  "reports.sales.col_discount", "reports.sales.col_tax",
    "reports.sales.col_total",     "reports.sales.col_payment",  "reports.sales.col_status",
};

const QString kDash = QStringLiteral("—");
const QString kDateFormat = QStringLiteral("dd MMM yyyy • HH:mm");

// Folds a missing text and an empty one into the same empty string, so statusText needs a single
// test before it falls back.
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
    // An empty date gives an empty cell and does not reach the parser.
    if (date.isEmpty()) return {};
    const auto parsed = parseApiDateTime(Json(date.toStdString()));
    return parsed ? locale.toString(parsed->toLocalTime(), kDateFormat) : date;
}

// Up to two lines of `text` in `rect`, the second one elided; centred vertically.
void drawTwoLines(QPainter &painter, const QRect &rect, const QFont &font, const QString &text, Qt::Alignment align) {
    const QFontMetrics metrics(font);
    painter.setFont(font);
    // A text that fits takes the short way, without a layout. The rest of the function deals only
    // with texts wider than the rectangle.
    if (metrics.horizontalAdvance(text) <= rect.width()) {
        painter.drawText(rect, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, text);
        return;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks between words where possible and inside a word otherwise, so a long reference without
    // spaces still fills the first line instead of running out of the cell.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(rect.width());
    QTextLine second = layout.createLine();
    // createLine returns an invalid line once no text is left, and such a line must not be given a
    // width.
    if (second.isValid()) second.setLineWidth(rect.width());
    layout.endLayout();
    const QString line1 = text.mid(first.textStart(), first.textLength()).trimmed();
    // Takes all the text from the start of the second line, not just what the layout put on it, so
    // that the ellipsis stands for the whole remainder. Trimming drops the space at which the line
    // was broken.
    const QString line2 = second.isValid() ? metrics.elidedText(text.mid(second.textStart()).trimmed(), Qt::ElideRight, rect.width())
                                           : QString();
    const int lines = line2.isEmpty() ? 1 : 2;
    // Centres the block of lines as a whole. With a height of 40 and a line spacing of 16, two
    // lines start 4 below the top, as (40 - 32) / 2, and the second one at 20; a single line
    // starts at 12.
    const int top = rect.top() + (rect.height() - lines * metrics.lineSpacing()) / 2;
    painter.drawText(QRect(rect.left(), top, rect.width(), metrics.lineSpacing()), int(align | Qt::AlignVCenter), line1);
    if (lines == 2)
        painter.drawText(QRect(rect.left(), top + metrics.lineSpacing(), rect.width(), metrics.lineSpacing()),
                         int(align | Qt::AlignVCenter), line2);
}

} // namespace sales_report_table_detail

// --- the table's model ---

SalesReportTableModel::SalesReportTableModel(QObject *parent) : QAbstractTableModel(parent) {}

// Relies on subtotal, discount, tax and total standing next to each other in the enum, which makes
// them columns 3 to 6. A text column placed between them would be aligned right as well.
bool SalesReportTableModel::isNumeric(int column) { return column >= subtotal && column <= total; }

// Does not check the index: callers pass a row within records_. The slots are filled from const
// methods and without a lock, so the model has to stay on one thread. The returned reference holds
// until setRecords or retranslate empties the slots.
const SalesReportTableModel::Row &SalesReportTableModel::rowAt(int index) const {
    namespace d = sales_report_table_detail;
    auto &slot = rows_[size_t(index)];
    if (slot) return *slot;
    const SalesReportRecord &record = records_.at(index);
    // The slot counts as filled from here on, so the whole row has to be completed before
    // returning; a cell skipped below would stay empty for later calls too.
    Row &row = slot.emplace();
    // A sale without a reference number is shown by its transaction id. contentWidths repeats this
    // choice for measuring, so the two must change together.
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
    // Without any status the badge stays unset, the cell text becomes a dash, and paint draws that
    // dash as plain text because badgeAt returns nothing.
    if (!state.isEmpty()) row.statusBadge = reportStatusLook(state);
    row.cells[status] = row.statusBadge ? row.statusBadge->text : d::kDash;
    return row;
}

void SalesReportTableModel::setRecords(const QList<SalesReportRecord> &records) {
    // The records and their slots change together between the begin and end of the reset, so a
    // view never sees one list with the length of the other.
    beginResetModel();
    records_ = records;
    // One empty slot per record keeps rows_ the same length as records_, which rowAt needs as it
    // uses one index for both. It also drops the texts of the previous list.
    rows_.assign(size_t(records.size()), std::nullopt);
    endResetModel();
}

void SalesReportTableModel::retranslate() {
    // Dates follow the interface language: every row is made again when next shown.
    std::fill(rows_.begin(), rows_.end(), std::nullopt);
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount_ - 1);
    // With no rows there is no valid last index to name, so the signal is left out. With 50 rows
    // it covers the cells from (0, 0) to (49, 8).
    if (!rows_.empty()) Q_EMIT dataChanged(index(0, 0), index(int(rows_.size()) - 1, columnCount_ - 1));
}

std::optional<ReportBadgeLook> SalesReportTableModel::badgeAt(int row, int column) const {
    // The bounds are tested before rowAt, which does not test them itself.
    if (row < 0 || row >= records_.size()) return std::nullopt;
    if (column == channel) return rowAt(row).channelBadge;
    if (column == status) return rowAt(row).statusBadge;
    return std::nullopt;
}

bool SalesReportTableModel::isDiscounted(int row) const {
    return row >= 0 && row < records_.size() && records_.at(row).discountAmount > 0;
}

// The widths cover the contents alone: neither the headings nor the padding the delegate takes
// from both sides is included. An empty list gives zero for each column.
QVector<int> SalesReportTableModel::contentWidths(const QFont &font) const {
    namespace d = sales_report_table_detail;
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
            // Once the list is full, only a text longer than its last entry gets in, and that
            // entry leaves first. If the sixteenth length is 9, another text of 9 is passed over
            // while one of 10 is inserted ahead of the remaining shorter ones.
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
    // The empty status stands for the rows that show a dash, which is measured as plain small text
    // since no badge is painted there.
    for (const QString &value : statuses)
        widths[status] = std::max(widths[status], value.isEmpty() ? small.horizontalAdvance(d::kDash)
                                                                  : reportBadgeSize(reportStatusLook(value), badgeFont).width());
    // Dates share one pattern: the widest month of a late day and hour stands for them all.
    const QLocale locale = d::interfaceLocale();
    // Day 28 exists in every month, so the twelve sample dates are valid and differ only in the
    // month name.
    for (int month = 1; month <= 12; ++month)
        widths[date] = std::max(widths[date], small.horizontalAdvance(locale.toString(QDateTime(QDate(2028, month, 28), QTime(23, 58)),
                                                                                      d::kDateFormat)));
    // The samples above do not cover a date that failed to parse and is shown as received;
    // measuring the first rows takes such texts into account.
    for (int i = 0; i < std::min(count, d::kMeasuredFirst); ++i)
        widths[date] = std::max(widths[date], small.horizontalAdvance(rowAt(i).cells[date]));
    // Amounts: the largest and the smallest value of each column are the widest texts.
    for (const int column : {int(subtotal), int(discount), int(tax), int(total)}) {
        const auto value = [column](const SalesReportRecord &r) {
            return column == subtotal ? r.subtotal : column == discount ? r.discountAmount : column == tax ? r.taxAmount : r.totalAmount;
        };
        int low = 0;
        int high = 0;
        // Starts at 1 because row 0 is already the first candidate for both. Going by value means
        // only two rows of a column need their texts made, and the smallest one matters where a
        // negative amount carries a sign.
        for (int i = 1; i < count; ++i) {
            if (value(records_.at(i)) < value(records_.at(low))) low = i;
            if (value(records_.at(i)) > value(records_.at(high))) high = i;
        }
        // The total is painted bold by the delegate and has to be measured bold too, or its texts
        // could be wider than the column.
        const QFontMetrics &metrics = column == total ? bold : plain;
        for (const int i : {low, high}) widths[column] = std::max(widths[column], metrics.horizontalAdvance(rowAt(i).cells[column]));
    }
    return widths;
}

// A table has no child rows, so a valid parent yields zero, as Qt expects of models that are not
// trees.
int SalesReportTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(records_.size()); }

int SalesReportTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : columnCount_; }

QVariant SalesReportTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= records_.size()) return {};
    const Row &row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.cells[index.column()];
    case Qt::ToolTipRole:
        // Only the reference and the payment have capped widths and may be cut short, so their
        // full text is offered as a tooltip.
        return index.column() == reference || index.column() == payment ? QVariant(row.cells[index.column()]) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment((isNumeric(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    case Qt::ForegroundRole:
        if (index.column() == discount && row.discounted) return sales_report_table_detail::kDiscountInk;
        return {};
    default:
        return {};
    }
}

QVariant SalesReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount_) return {};
    if (role == Qt::DisplayRole) return i18n(QString::fromLatin1(sales_report_table_detail::kColumnKeys[section]));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment((isNumeric(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

void SalesReportCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    namespace d = sales_report_table_detail;
    // The cast is unchecked: the delegate must be set on a view that shows this model directly.
    // With a proxy model in between, index.model() would be another type.
    const auto *model = static_cast<const SalesReportTableModel *>(index.model());
    const auto &c = reportTabColors();
    const QRect cell = option.rect;
    painter->save();
    // The rule under the cell, the pixels a one-point line draws, as a plain fill.
    painter->fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), c.outlineVariant);
    // Leaves 8 free at each side and 2 above and below, so a cell 100 wide has 84 for its text.
    // The height also keeps the text off the rule at the bottom.
    const QRect inner = cell.adjusted(d::kCellPadding, 2, -d::kCellPadding, -2);
    const int column = index.column();
    const QString text = index.data().toString();
    painter->setPen(c.onSurface);
    switch (column) {
    case SalesReportTableModel::channel:
    case SalesReportTableModel::status:
        if (const auto badge = model->badgeAt(index.row(), column)) {
            paintBadge(*painter, inner, *badge, reportBadgeFont(option.font));
        } else {
            painter->setFont(d::smallFont(option.font));
            painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        break;
    case SalesReportTableModel::reference:
    case SalesReportTableModel::payment: {
        const QFont font = column == SalesReportTableModel::reference ? d::mediumFont(option.font) : d::smallFont(option.font);
        // Without an elide mode paintText returns false for a text that is too wide and draws
        // nothing, which leaves the cell free for the two-line version.
        if (!paintText(*painter, inner, font, text, Qt::AlignLeft, std::nullopt))
            d::drawTwoLines(*painter, inner, font, text, Qt::AlignLeft);
        break;
    }
    case SalesReportTableModel::date:
        paintText(*painter, inner, d::smallFont(option.font), text, Qt::AlignLeft, Qt::ElideRight);
        break;
    default: {
        const QFont font = column == SalesReportTableModel::total ? d::boldFont(option.font) : option.font;
        if (column == SalesReportTableModel::discount && model->isDiscounted(index.row())) painter->setPen(d::kDiscountInk);
        // Amounts are elided on the left, so the cents at the right edge stay visible when a
        // column is too narrow.
        paintText(*painter, inner, font, text, Qt::AlignRight, Qt::ElideLeft);
        break;
    }
    }
    painter->restore();
}

bool SalesReportCellDelegate::paintText(QPainter &painter, const QRect &cell, const QFont &font, const QString &text,
                                        Qt::Alignment align, std::optional<Qt::TextElideMode> elide) const {
    painter.setFont(font);
    // The font is part of the key because the same text is shaped differently in another size or
    // weight.
    const QString key = font.key() + u'\n' + text;
    auto found = shaped_.constFind(key);
    if (found == shaped_.constEnd()) {
        // Clearing before the insert bounds the cache and keeps found valid, since it is set again
        // from the insert below.
        if (shaped_.size() >= 4096) shaped_.clear();
        QStaticText shaped(text);
        shaped.setTextFormat(Qt::PlainText);
        // Shapes the text now with the font it will be drawn in, so the size read below belongs to
        // that font.
        shaped.prepare(QTransform(), font);
        found = shaped_.insert(key, shaped);
    }
    const QSizeF size = found->size();
    if (size.width() > cell.width()) {
        if (!elide) return false;
        painter.drawText(cell, int(align | Qt::AlignVCenter), QFontMetrics(font).elidedText(text, *elide, cell.width()));
        return true;
    }
    // Static text is placed by its top left corner and has no alignment of its own. Aligned right,
    // a text 60 wide in a cell starting at 10 with width 84 is drawn from 34.
    const qreal left = align & Qt::AlignRight ? cell.left() + cell.width() - size.width() : cell.left();
    const qreal top = cell.top() + (cell.height() - QFontMetricsF(font).height()) / 2;
    painter.drawStaticText(QPointF(left, top), *found);
    return true;
}

void SalesReportCellDelegate::paintBadge(QPainter &painter, const QRect &cell, const ReportBadgeLook &look,
                                         const QFont &font) const {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The key holds what the picture depends on: text, both colours with their alpha, font, cell
    // size and pixel ratio. Leaving one out would show an old picture after it changes.
    const QString key = look.text + u'\n' + look.fill.name(QColor::HexArgb) + look.ink.name(QColor::HexArgb) + font.key() +
                        QStringLiteral("\n%1x%2@%3").arg(cell.width()).arg(cell.height()).arg(ratio);
    auto found = badges_.constFind(key);
    if (found == badges_.constEnd()) {
        // Resized columns and another language make other pictures; the old ones go in a while.
        if (badges_.size() >= 64) badges_.clear();
        // The picture is made in device pixels and then told its ratio. A cell of 80 by 24 at
        // ratio 2 gets 160 by 48 pixels but is still drawn as 80 by 24, which keeps the badge
        // sharp.
        QPixmap picture(cell.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        // A new pixmap has undefined contents; the transparent fill lets the cell's background
        // show around the badge.
        picture.fill(Qt::transparent);
        QPainter onPicture(&picture);
        paintReportBadge(onPicture, QRect(QPoint(0, 0), cell.size()), look, font);
        // Painting has to end before the picture is copied into the cache.
        onPicture.end();
        found = badges_.insert(key, picture);
    }
    painter.drawPixmap(cell.topLeft(), *found);
}

} // namespace reports
