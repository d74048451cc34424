/*
 * Builds a read-only sheet from one shift record: a title, a line naming terminal and cashier, and
 * rows of times and amounts set apart by thin rules. The constructor fills it all in once from its
 * own copy of the record. Every row comes from addRow, which names the value label after the
 * translation key, and valueLabel later finds the label by that name. The static show makes the
 * sheet and hands it to ModalSheet.
 */
#include "feature/reports/presentation/shift_detail_sheet.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/utils/date_helpers.h"
#include "core/utils/json.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/retranslate.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace reports {

namespace shift_detail_sheet_detail {

// Made on the first call and shared afterwards. It is the light scheme in each case, so the sheet
// does not follow another theme.
const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

QFrame *divider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colors().outlineVariant.name()));
    return line;
}

// The label on the left, the value on the right in medium weight, or bold.
void addRow(QVBoxLayout *column, const QString &labelKey, const QString &value, bool bold, QWidget *parent) {
    const auto &c = colors();
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(16);
    auto *label = new QLabel(parent);
    // Plain text keeps Qt from reading a text with angle brackets as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    // The caption is bound to its key rather than given a finished text, while the value beside it
    // is set once.
    setTranslatedText(label, labelKey);
    auto *shown = new QLabel(value, parent);
    shown->setObjectName(labelKey);
    shown->setTextFormat(Qt::PlainText);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shown->setStyleSheet(QStringLiteral("color: %1; font-weight: %2;").arg(c.onSurface.name(), bold ? QStringLiteral("700")
                                                                                                   : QStringLiteral("500")));
    // The stretch gives the caption the spare width, which pushes the value to the right edge.
    row->addWidget(label, 1);
    row->addWidget(shown);
    // The row layout was made without a parent; the column takes ownership of it here.
    column->addLayout(row);
}

} // namespace shift_detail_sheet_detail

// Returns a dash in both failing cases, so callers can show the result without a test. The opening
// and closing rows use it alike, and a shift that has no closing time shows the dash there.
QString shiftDetailTime(const std::optional<QString> &apiTime) {
    if (!apiTime) return QStringLiteral("—");
    const auto parsed = parseApiDateTime(Json(apiTime->toStdString()));
    if (!parsed) return QStringLiteral("—");
    return QLocale(Localization::instance().languageCode()).toString(parsed->toLocalTime(), QStringLiteral("dd MMM yyyy, HH:mm"));
}

// The argument is moved into record_, so the body has to read record_; the parameter is left
// without usable contents.
ShiftDetailSheet::ShiftDetailSheet(ShiftReportRecord record, QWidget *parent) : QWidget(parent), record_(std::move(record)) {
    namespace d = shift_detail_sheet_detail;
    const auto &c = d::colors();
    setObjectName(QStringLiteral("ShiftDetailSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(6);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("shiftDetailTitle"));
    title_->setProperty("textRole", AppTheme::textRoleName(TextRole::titleLarge));
    title_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(c.onSurface.name()));
    setTranslatedText(title_, QStringLiteral("reports.shifts.detail_title"));
    column->addWidget(title_);

    // An empty terminal name counts as missing, and the terminal id takes its place.
    const QString terminal = record_.terminalName && !record_.terminalName->isEmpty() ? *record_.terminalName : record_.terminalId;
    subtitle_ = new QLabel(terminal + QStringLiteral(" · ") + record_.cashierName.value_or(QString()), this);
    subtitle_->setObjectName(QStringLiteral("shiftDetailSubtitle"));
    // The names come from the record, so they are shown literally and not as rich text.
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setProperty("textRole", AppTheme::textRoleName(TextRole::bodySmall));
    subtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    column->addWidget(subtitle_);

    const auto money = [](double amount) { return MoneyFormatter::formatUsd(amount); };
    column->addSpacing(6);
    column->addWidget(d::divider(this));
    d::addRow(column, QStringLiteral("reports.shifts.opened"), shiftDetailTime(record_.openedAt), false, this);
    d::addRow(column, QStringLiteral("reports.shifts.closed"), shiftDetailTime(record_.closedAt), false, this);
    column->addWidget(d::divider(this));
    d::addRow(column, QStringLiteral("reports.shifts.opening_float"), money(record_.openingFloat), false, this);
    d::addRow(column, QStringLiteral("reports.shifts.cash_sales"), money(record_.cashSales), false, this);
    d::addRow(column, QStringLiteral("reports.shifts.expected_cash"), money(record_.expectedCash), false, this);
    d::addRow(column, QStringLiteral("reports.shifts.closing_cash"), money(record_.closingCash), false, this);
    // The variance and the revenue below are passed as bold, which sets these two results apart
    // from the amounts before them.
    d::addRow(column, QStringLiteral("reports.shifts.col_variance"), money(record_.cashVariance), true, this);
    column->addWidget(d::divider(this));
    d::addRow(column, QStringLiteral("reports.shifts.card_sales"), money(record_.cardSales), false, this);
    d::addRow(column, QStringLiteral("reports.shifts.qr_sales"), money(record_.qrSales), false, this);
    d::addRow(column, QStringLiteral("reports.sales.col_discount"), money(record_.totalDiscounts), false, this);
    d::addRow(column, QStringLiteral("reports.sales.col_tax"), money(record_.totalTax), false, this);
    d::addRow(column, QStringLiteral("reports.shifts.col_revenue"), money(record_.totalRevenue), true, this);
}

// Shares its name with QWidget::show and would hide it, which is why the class brings the
// inherited one back with a using declaration. The record is taken by value and moved on, so the
// sheet does not depend on the caller's list.
ModalSheet *ShiftDetailSheet::show(QWidget *context, ShiftReportRecord record) {
    return ModalSheet::show(context, new ShiftDetailSheet(std::move(record)), {.showDragHandle = true, .scrollControlled = true});
}

// The key doubles as the object name given in addRow. Captions have no object name, so the search
// returns the value and not the caption.
QLabel *ShiftDetailSheet::valueLabel(const QString &labelKey) const {
    return findChild<QLabel *>(labelKey, Qt::FindDirectChildrenOnly);
}

} // namespace reports
