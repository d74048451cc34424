/*
 * Builds the widgets of the financial report: the income statement, the channel cards, the revenue
 * ring with its legend, the comparison chips and the missing-cost banner. Each builder takes
 * finished figures, turns them into formatted labels and returns a widget owned by the given
 * parent. Nothing keeps a link to the report, so changed figures need newly built widgets. The
 * small helpers at the top supply the shared look, and the builders rely on their rules: style
 * strings end with a semicolon, and a card's object name is also its style sheet selector.
 */
#include "feature/reports/presentation/financial_report_sections.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/one_line_label.h"
#include "feature/reports/data/services/report_export_texts.h"
#include "feature/reports/presentation/report_controls.h"
#include "shared/ring_chart.h"
#include "shared/ring_geometry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace reports::financial_sections {

constexpr QChar kBankGlyph{0xE84F};         // account_balance
constexpr QChar kInfoGlyph{0xE88E};         // info
constexpr QChar kWarningGlyph{0xE002};      // warning
constexpr QChar kUpGlyph{0xE5D8};           // arrow_upward
constexpr QChar kDownGlyph{0xE5DB};         // arrow_downward

const QColor kDeduction(0xEF, 0x6C, 0x00);
const QColor kGain(0x38, 0x8E, 0x3C);
const QColor kLoss(0xE5, 0x39, 0x35);
const QColor kAmber(0xFF, 0xC1, 0x07);
const QColor kDarkAmber(0xFF, 0xA0, 0x00);
const QColor kDeepAmber(0xFF, 0x8F, 0x00);
// Handed out by segment index and reused from the start after the fourth, so a fifth segment gets
// the first colour again.
const std::array<QColor, 4> kPieColors{QColor(0xEF, 0x6C, 0x00), QColor(0x5C, 0x6B, 0xC0), QColor(0x26, 0xA6, 0x9A),
                                       QColor(0x8D, 0x6E, 0x63)};
constexpr double kTitledShare = 0.08;

// Alpha is a fraction from 0 to 1: kAmber with 0.14 gives "rgba(255, 193, 7, 0.14)". The plain %4
// marker writes a decimal point whatever the locale, which a style sheet needs.
QString rgba(QColor color, double alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

QString money(double value) { return MoneyFormatter::formatUsd(value); }

// Built on the first call and kept for the whole run, so the references callers hold stay valid.
// It is the light scheme in every case.
const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

bool hasData(const FinancialReport &report) {
    const auto &s = report.summary;
    return s.grossSales != 0 || s.netRevenue != 0 || s.cogs != 0 || s.operatingExpenses != 0 || s.netProfit != 0;
}

// Base of nearly every label here. Plain text keeps markup characters in a segment's own label
// from being read as rich text. The style must end with a semicolon, because the two resets are
// appended to it; they let the card's background show through and keep borders off the label.
QLabel *text(const QString &shown, const QString &style, const QString &name, QWidget *parent) {
    auto *label = new QLabel(shown, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style + QStringLiteral(" background: transparent; border: none;"));
    return label;
}

// The label is fixed to the glyph's size, so a caller that wants padding around it has to resize
// the label, as channelCard does.
QLabel *glyph(QChar code, const QColor &color, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(materialGlyphIcon(code, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return label;
}

// The selector names this one frame. QLabel derives from QFrame, so a bare rule would put the
// border and the rounding around every label inside the card as well. Renaming the frame later
// would lose its style.
QFrame *card(const QString &name, QWidget *parent) {
    const auto &c = colors();
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(name, c.surface.name(), c.outlineVariant.name()));
    return frame;
}

// One pixel high by default; the caller may set another height afterwards, as the net profit row
// does.
QFrame *rule(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colors().outlineVariant.name()));
    return line;
}

// One statement row: label left, amount right. The amount's colour is kept in "ink" for tests.
QWidget *statementRow(const QString &key, const QString &label, const QString &amount, const QString &labelStyle,
                      const QString &amountStyle, const QColor &ink, QWidget *parent) {
    auto *row = new QWidget(parent);
    // The key makes the row findable: "net_profit" becomes "statement_net_profit". The labels
    // inside carry the same two names in every row, so look them up from the row.
    row->setObjectName(QStringLiteral("statement_") + key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *name = text(label, labelStyle, QStringLiteral("statementLabel"), row);
    name->setWordWrap(true);
    // The stretch gives the label all spare width and lets it wrap, while the amount keeps its
    // natural width on the right.
    layout->addWidget(name, 1);
    // The colour is appended last, so it wins over one in amountStyle; pass the colour as ink
    // instead.
    auto *value = text(amount, amountStyle + QStringLiteral(" color: %1;").arg(ink.name()), QStringLiteral("statementAmount"),
                       row);
    value->setProperty("ink", ink.name());
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

// Prints the totals as they come: subtotals and net profit are not worked out again here, so the
// rows add up only if the given totals do.
QWidget *incomeStatementCard(const FinancialTotals &totals, QWidget *parent) {
    const auto &c = colors();
    auto *frame = card(QStringLiteral("financialIncomeStatement"), parent);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(glyph(kBankGlyph, c.primary, 22, frame));
    header->addWidget(text(i18n(QStringLiteral("reports.financial.income_statement")),
                           QStringLiteral("font-size: 16px; font-weight: 700; color: %1;").arg(c.onSurface.name()),
                           QStringLiteral("statementTitle"), frame),
                      1);
    column->addLayout(header);

    enum class Kind { line, deduction, subtotal, emphasised };
    // Each key serves twice, as the end of the translation key "reports.financial.<key>" and as
    // the end of the row's object name. Renaming one changes both. The array's order is the order
    // on the card.
    const struct {
        const char *key;
        double amount;
        Kind kind;
    } rows[] = {
        {"gross_sales", totals.grossSales, Kind::line},
        {"discounts", totals.discounts, Kind::deduction},
        {"net_sales", totals.netSales, Kind::subtotal},
        {"refunds", totals.refunds, Kind::deduction},
        {"net_revenue", totals.netRevenue, Kind::subtotal},
        {"cogs", totals.cogs, Kind::deduction},
        {"gross_profit", totals.grossProfit, Kind::subtotal},
        {"operating_expenses", totals.operatingExpenses, Kind::deduction},
        {"net_profit", totals.netProfit, Kind::emphasised},
    };
    const QString muted = QStringLiteral("font-size: 14px; color: %1;").arg(c.onSurfaceVariant.name());
    const QString bold = QStringLiteral("font-size: 14px; font-weight: 700; color: %1;").arg(c.onSurface.name());
    for (const auto &row : rows) {
        const QString key = QString::fromLatin1(row.key);
        const QString label = i18n(QStringLiteral("reports.financial.") + key);
        // The kind sets the look alone; the amount changes sign only for a deduction. Discounts
        // stored as 12.50 go to the formatter as -12.50 under a label in parentheses.
        switch (row.kind) {
        case Kind::line:
            column->addWidget(statementRow(key, label, money(row.amount), muted, QStringLiteral("font-size: 14px;"),
                                           c.onSurface, frame));
            break;
        case Kind::deduction:
            // The statement subtracts the stored, positive amount; nothing subtracted reads $0.00.
            column->addWidget(statementRow(key, QStringLiteral("(") + label + QStringLiteral(")"),
                                           money(-row.amount), muted, QStringLiteral("font-size: 14px;"),
                                           kDeduction, frame));
            break;
        // The thin rule above the row closes the rows it sums up.
        case Kind::subtotal:
            column->addWidget(rule(frame));
            column->addWidget(statementRow(key, label, money(row.amount), bold,
                                           QStringLiteral("font-size: 14px; font-weight: 800;"), c.onSurface, frame));
            break;
        case Kind::emphasised: {
            // The last rule is doubled to two pixels and set off by extra space, so the net profit
            // stands apart from the other subtotals.
            auto *divider = rule(frame);
            divider->setFixedHeight(2);
            column->addSpacing(4);
            column->addWidget(divider);
            // Zero counts as a gain and is green; only an amount below zero is red.
            column->addWidget(statementRow(key, label, money(row.amount),
                                           QStringLiteral("font-size: 15px; font-weight: 700; color: %1;").arg(c.onSurface.name()),
                                           QStringLiteral("font-size: 20px; font-weight: 800;"),
                                           row.amount >= 0 ? kGain : kLoss, frame));
            break;
        }
        }
    }

    auto *memo = new QHBoxLayout;
    memo->setSpacing(6);
    // Aligned to the top so that the icon stays beside the first line when the memo wraps.
    memo->addWidget(glyph(kInfoGlyph, c.onSurfaceVariant, 14, frame), 0, Qt::AlignTop);
    // Sales tax appears in this memo only; it has no row in the statement above.
    auto *memoText = text(i18n(QStringLiteral("reports.financial.sales_tax_memo"), {{QStringLiteral("amount"), money(totals.salesTax)}}),
                          QStringLiteral("font-size: 12px; color: %1;").arg(c.onSurfaceVariant.name()),
                          QStringLiteral("salesTaxMemo"), frame);
    memoText->setWordWrap(true);
    memo->addWidget(memoText, 1);
    column->addSpacing(4);
    column->addLayout(memo);
    // The statement is the marketplace's own booking, not the Sales tab's sum: it says what it counts.
    column->addWidget(makeReportBasisNote(frame, QStringLiteral("statementBasisNote"), QStringLiteral("reports.financial.basis_note")));
    return frame;
}

// Uses the same translation keys as the statement rows, so both name a figure alike. The "mini_"
// names repeat in every channel card, so search for a row from its card and not from the whole
// page.
QWidget *miniRow(const QString &key, double amount, bool strong, QWidget *parent) {
    const auto &c = colors();
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("mini_") + key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *label = text(i18n(QStringLiteral("reports.financial.") + key),
                       QStringLiteral("font-size: 13px; color: %1;").arg(c.onSurfaceVariant.name()), QStringLiteral("miniLabel"), row);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    auto *value = text(money(amount),
                       QStringLiteral("font-size: 13px; font-weight: %1; color: %2;")
                           .arg(strong ? QStringLiteral("800") : QStringLiteral("500"), c.onSurface.name()),
                       QStringLiteral("miniAmount"), row);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

// A short form of the statement for one channel: three of the totals, with only net profit in
// heavy type. The ink colours the icon and its tinted square, not the amounts.
QWidget *channelCard(const QString &name, const char *titleKey, QChar icon, const QColor &ink, const FinancialTotals &totals,
                     QWidget *parent) {
    auto *frame = card(name, parent);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *square = glyph(icon, ink, 20, frame);
    // The glyph comes fixed at 20 by 20; the larger size and the centring leave 7 pixels of tint
    // on each side of it.
    square->setFixedSize(34, 34);
    square->setAlignment(Qt::AlignCenter);
    // This replaces the style sheet glyph() had set, so the border reset has to be repeated.
    square->setStyleSheet(QStringLiteral("background: %1; border: none; border-radius: 8px;").arg(rgba(ink, 0.12)));
    header->addWidget(square);
    auto *title = new OneLineLabel(i18n(QString::fromLatin1(titleKey)), frame);
    title->setObjectName(QStringLiteral("channelTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 700; color: %1; background: transparent; border: none;")
                             .arg(colors().onSurface.name()));
    header->addWidget(title, 1);
    column->addLayout(header);
    column->addWidget(miniRow(QStringLiteral("net_revenue"), totals.netRevenue, false, frame));
    column->addWidget(miniRow(QStringLiteral("cogs"), totals.cogs, false, frame));
    column->addWidget(miniRow(QStringLiteral("net_profit"), totals.netProfit, true, frame));
    return frame;
}

// The three known keys are translated; a segment with another key shows the label it came with,
// since no translation key is known for it.
QString segmentLabel(const FinancialPieSegment &segment) {
    if (segment.key == QLatin1String("cogs") || segment.key == QLatin1String("operating_expenses") ||
        segment.key == QLatin1String("net_profit"))
        return i18n(QStringLiteral("reports.financial.") + segment.key);
    return segment.label;
}

// Draws the ring only when the segments can be parts of the revenue; otherwise a sentence takes
// its place. The legend with the amounts is filled in both cases.
QWidget *pieCard(const FinancialReport &report, QWidget *parent) {
    const auto &c = colors();
    auto *frame = card(QStringLiteral("financialPieCard"), parent);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(12);
    column->addWidget(text(i18n(QStringLiteral("reports.financial.net_revenue_breakdown")),
                           QStringLiteral("font-size: 16px; font-weight: 700; color: %1;").arg(c.onSurface.name()),
                           QStringLiteral("pieTitle"), frame));
    auto *row = new QHBoxLayout;
    row->setSpacing(20);
    // A pie holds parts of a whole: when the costs pass the revenue (a loss) there is no whole to
    // share out, so the card says so in words and keeps the amounts.
    double costs = 0;
    // A basis of zero or less leaves nothing to divide, so it counts as a loss before any segment
    // is looked at.
    bool negative = report.pieBasisAmount <= 0;
    for (const auto &segment : report.pieSegments) {
        // A slice cannot have a negative size, so one negative segment rules out the ring.
        if (segment.amount < 0) negative = true;
        // Net profit is what the costs leave over, so it must not be added to them. With a basis
        // of 100, costs of 60 and 30 and a profit of 10, the costs are 90 and the ring is drawn;
        // costs of 70 and 50 make 120 and give the loss note.
        if (segment.key != QLatin1String("net_profit")) costs += segment.amount;
    }
    // Both sides are rounded to cents, or binary residue could pass for a loss: 0.1 + 0.2 comes
    // out slightly above 0.3, yet both are 0.30 in cents.
    const bool loss = negative || MoneyFormatter::roundToCents(costs) > MoneyFormatter::roundToCents(report.pieBasisAmount);
    if (loss) {
        auto *words = text(i18n(QStringLiteral("reports.financial.breakdown_loss"),
                                {{QStringLiteral("costs"), money(costs)}, {QStringLiteral("revenue"), money(report.pieBasisAmount)}}),
                           QStringLiteral("font-size: 13px; color: %1;").arg(c.onSurfaceVariant.name()),
                           QStringLiteral("pieLossNote"), frame);
        words->setWordWrap(true);
        column->addWidget(words);
    }
    auto *chart = new RingChart(frame);
    chart->setObjectName(QStringLiteral("financialRing"));
    chart->setFixedSize(130, 130);
    chart->setHoleRadius(34);
    chart->setSectionGap(2);
    chart->setAnimationDuration(150);
    QList<RingSection> sections;
    auto *legend = new QVBoxLayout;
    legend->setSpacing(8);
    for (qsizetype i = 0; i < report.pieSegments.size(); ++i) {
        const auto &segment = report.pieSegments.at(i);
        const QColor color = kPieColors.at(size_t(i) % kPieColors.size());
        // The ring gets an adapted value and a title made from the segment's share of the basis,
        // while the legend below prints the amount itself. Both use the same colour, which is what
        // ties a slice to its row.
        sections.append({color, ring_geometry::drawnValue(segment.amount),
                         ring_geometry::shareTitle(ring_geometry::shareOf(segment.amount, report.pieBasisAmount), kTitledShare),
                         46});
        auto *entry = new QWidget(frame);
        entry->setObjectName(QStringLiteral("legendRow"));
        auto *line = new QHBoxLayout(entry);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *swatch = new QLabel(entry);
        swatch->setObjectName(QStringLiteral("legendSwatch"));
        swatch->setFixedSize(10, 10);
        swatch->setProperty("ink", color.name());
        swatch->setStyleSheet(QStringLiteral("background: %1; border: none; border-radius: 2px;").arg(color.name()));
        line->addWidget(swatch, 0, Qt::AlignVCenter);
        auto *name = text(segmentLabel(segment), QStringLiteral("font-size: 13px; color: %1;").arg(c.onSurface.name()),
                          QStringLiteral("legendLabel"), entry);
        name->setWordWrap(true);
        line->addWidget(name, 1);
        auto *amount = text(money(segment.amount), QStringLiteral("font-size: 13px; font-weight: 600; color: %1;").arg(c.onSurface.name()),
                            QStringLiteral("legendAmount"), entry);
        line->addWidget(amount, 0, Qt::AlignRight | Qt::AlignVCenter);
        legend->addWidget(entry);
    }
    // Takes up the spare height below the last entry, so the rows stay together at the top beside
    // the taller ring.
    legend->addStretch(1);
    chart->setSections(sections);
    // On a loss the chart is left out of the row, and the legend gets the full width. It must also
    // be hidden: as a child of the frame without a layout place it would otherwise show in the
    // frame's corner.
    if (loss) chart->hide();
    else row->addWidget(chart, 0, Qt::AlignTop);
    row->addLayout(legend, 1);
    column->addLayout(row);
    return frame;
}

// The change of one figure: a per-cent with its arrow; "new" without one when the previous period
// had none of it, "—" in grey when neither period had any.
QWidget *deltaChip(const QString &key, const FinancialComparison &comparison, QWidget *parent) {
    // Decides between three forms: a per-cent, "new" and the dash. The value, the arrow and the
    // colour below all follow from it.
    const auto change = export_texts::changeOf(comparison, key);
    // As shown, to one decimal: a fall that reads 0.0% is no fall.
    const double delta = MoneyFormatter::roundTo(comparison.delta(key), 1);
    // Without a per-cent the sign of the current figure decides. A net profit of -50 after a
    // period without one therefore reads "new" in red, and a positive one in green.
    const bool up = change == export_texts::FigureChange::percent ? delta >= 0
                                                                  : export_texts::metricOf(comparison.current.summary, key) >= 0;
    // Grey goes before the direction: with no figure in either period the chip stays neutral,
    // although its "up" property is still set.
    const QColor ink = change == export_texts::FigureChange::none ? colors().onSurfaceVariant : up ? kGain : kLoss;
    auto *chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("delta_") + key);
    chip->setProperty("up", up);
    // The key becomes part of the selector, so it has to stay a plain identifier such as
    // "net_profit", and must match the object name set above. Fill and border are two strengths of
    // the same ink.
    chip->setStyleSheet(QStringLiteral("QFrame#delta_%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                            .arg(key, rgba(ink, 0.10), rgba(ink, 0.35)));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 12, 4);
    row->setSpacing(2);
    row->addWidget(text(i18n(QStringLiteral("reports.financial.") + key) + QStringLiteral(" "),
                        QStringLiteral("font-size: 12px; color: %1;").arg(colors().onSurface.name()), QStringLiteral("deltaLabel"),
                        chip));
    QString shown;
    // The arrow carries the sign, so the number is shown without it: -12.34 is rounded to -12.3
    // and reads as a down arrow with "12.3%".
    if (change == export_texts::FigureChange::percent) {
        row->addWidget(glyph(up ? kUpGlyph : kDownGlyph, ink, 14, chip));
        shown = MoneyFormatter::formatNumber(std::abs(delta), 1) + QStringLiteral("%");
    } else {
        shown = change == export_texts::FigureChange::fresh ? i18n(QStringLiteral("reports.financial.change_new"))
                                                            : QStringLiteral("—");
    }
    row->addWidget(text(shown,
                        QStringLiteral("font-size: 12px; font-weight: 700; color: %1;").arg(ink.name()), QStringLiteral("deltaValue"),
                        chip));
    return chip;
}

// Puts a caption over one chip per compared figure. It needs an existing comparison; the state's
// is optional, so test that before calling.
QWidget *comparisonStrip(const FinancialComparison &comparison, QWidget *parent) {
    auto *strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("financialComparison"));
    auto *column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(text(i18n(QStringLiteral("reports.financial.vs_previous")),
                           QStringLiteral("font-size: 12px; color: %1;").arg(colors().onSurfaceVariant.name()),
                           QStringLiteral("comparisonCaption"), strip));
    // The chips get a container of their own because the wrapping layout manages a whole widget,
    // while the caption stays in the outer column.
    auto *chips = new QWidget(strip);
    auto *wrap = new WrapLayout(chips, 8);
    // A key added here needs a "reports.financial." translation and must be one that changeOf,
    // delta and metricOf can look up.
    for (const char *key : {"net_revenue", "gross_profit", "net_profit"}) {
        const QString name = QString::fromLatin1(key);
        wrap->addWidget(deltaChip(name, comparison, chips));
    }
    column->addWidget(chips);
    return strip;
}

// Builds the banner for whatever count it is given, zero included; whether one is needed is up to
// the caller.
QWidget *dataQualityBanner(int missing, QWidget *parent) {
    auto *banner = new QFrame(parent);
    banner->setObjectName(QStringLiteral("financialDataQuality"));
    banner->setStyleSheet(QStringLiteral("QFrame#financialDataQuality { background: %1; border: 1px solid %2; border-radius: 10px; }")
                              .arg(rgba(kAmber, 0.14), rgba(kDarkAmber, 0.40)));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    // Top alignment keeps the sign beside the first line when the message wraps.
    row->addWidget(glyph(kWarningGlyph, kDeepAmber, 20, banner), 0, Qt::AlignTop);
    auto *message = text(i18n(QStringLiteral("reports.financial.missing_cost_lines"), {{QStringLiteral("count"), missing}}),
                         QStringLiteral("font-size: 13px; color: %1;").arg(colors().onSurface.name()),
                         QStringLiteral("dataQualityText"), banner);
    message->setWordWrap(true);
    row->addWidget(message, 1);
    return banner;
}

} // namespace reports::financial_sections
