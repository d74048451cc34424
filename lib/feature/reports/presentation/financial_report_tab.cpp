#include "feature/reports/presentation/financial_report_tab.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/permission_guard.h"
#include "core/widgets/retranslate.h"
#include "feature/reports/data/services/report_export_texts.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "feature/reports/presentation/financial_report_cubit.h"
#include "feature/reports/presentation/report_controls.h"
#include "feature/reports/presentation/report_periods.h"
#include "feature/reports/presentation/report_tab_tasks.h"
#include "shared/date_range_picker.h"
#include "shared/ring_chart.h"
#include "shared/ring_geometry.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace reports {

namespace financial_report_tab_detail {

constexpr QChar kAllGlyph{0xEB3D};          // all_inclusive
constexpr QChar kOnlineGlyph{0xF1CC};       // shopping_bag
constexpr QChar kPosGlyph{0xF17E};          // point_of_sale
constexpr QChar kBankGlyph{0xE84F};         // account_balance
constexpr QChar kInfoGlyph{0xE88E};         // info
constexpr QChar kWarningGlyph{0xE002};      // warning
constexpr QChar kUpGlyph{0xE5D8};           // arrow_upward
constexpr QChar kDownGlyph{0xE5DB};         // arrow_downward
constexpr QChar kDownloadGlyph{0xE2C4};     // file_download
constexpr QChar kCalendarGlyph{0xE935};     // calendar_today
constexpr QChar kErrorGlyph{0xE000};        // error

const QColor kDeduction(0xEF, 0x6C, 0x00);
const QColor kGain(0x38, 0x8E, 0x3C);
const QColor kLoss(0xE5, 0x39, 0x35);
const QColor kErrorInk(0xE5, 0x73, 0x73);
const QColor kOnlineInk(0x5C, 0x6B, 0xC0);
const QColor kPosInk(0x00, 0x96, 0x88);
const QColor kAmber(0xFF, 0xC1, 0x07);
const QColor kDarkAmber(0xFF, 0xA0, 0x00);
const QColor kDeepAmber(0xFF, 0x8F, 0x00);
const std::array<QColor, 4> kPieColors{QColor(0xEF, 0x6C, 0x00), QColor(0x5C, 0x6B, 0xC0), QColor(0x26, 0xA6, 0x9A),
                                       QColor(0x8D, 0x6E, 0x63)};
constexpr double kTitledShare = 0.08;
constexpr int kListMaxWidth = 1080;

const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppTheme::light().colors();
    return scheme;
}

QString rgba(QColor color, double alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

QString money(double value) { return MoneyFormatter::formatUsd(value); }

// The figures the statement is about; discounts, refunds, net sales, gross profit and tax aside.
bool hasData(const FinancialReport &report) {
    const auto &s = report.summary;
    return s.grossSales != 0 || s.netRevenue != 0 || s.cogs != 0 || s.operatingExpenses != 0 || s.netProfit != 0;
}

QLabel *text(const QString &shown, const QString &style, const QString &name, QWidget *parent) {
    auto *label = new QLabel(shown, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style + QStringLiteral(" background: transparent; border: none;"));
    return label;
}

QLabel *glyph(QChar code, const QColor &color, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(materialGlyphIcon(code, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return label;
}

QFrame *card(const QString &name, QWidget *parent) {
    const auto &c = colors();
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(name, c.surface.name(), c.outlineVariant.name()));
    return frame;
}

QFrame *rule(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colors().outlineVariant.name()));
    return line;
}

// Items in rows that wrap, `spacing` apart in both directions. With `lastToEnd` the last item,
// when it shares a row with others, sits at the row's end.
class WrapLayout final : public QLayout {
public:
    WrapLayout(QWidget *parent, int spacing, bool lastToEnd = false)
        : QLayout(parent), gap_(spacing), lastToEnd_(lastToEnd) {
        setContentsMargins(0, 0, 0, 0);
    }
    ~WrapLayout() override {
        while (QLayoutItem *item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem *item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    QSize sizeHint() const override {
        QSize size;
        for (const auto *item : items_) size.setWidth(size.width() + item->sizeHint().width() + gap_);
        for (const auto *item : items_) size.setHeight(std::max(size.height(), item->sizeHint().height()));
        return size;
    }
    QSize minimumSize() const override {
        QSize size;
        for (const auto *item : items_) size = size.expandedTo(item->minimumSize());
        return size;
    }

private:
    int arrange(const QRect &rect, bool place) const {
        int x = rect.x();
        int y = rect.y();
        int rowHeight = 0;
        for (qsizetype i = 0; i < items_.size(); ++i) {
            auto *item = items_.at(i);
            QSize hint = item->sizeHint();
            hint.setWidth(std::min(hint.width(), std::max(rect.width(), item->minimumSize().width())));
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                x = rect.x();
                y += rowHeight + gap_;
                rowHeight = 0;
            }
            int left = x;
            if (lastToEnd_ && i == items_.size() - 1 && x > rect.x()) left = std::max(x, rect.right() + 1 - hint.width());
            if (place) item->setGeometry(QRect(QPoint(left, y), hint));
            x += hint.width() + gap_;
            rowHeight = std::max(rowHeight, hint.height());
        }
        return y + rowHeight - rect.y();
    }

    QList<QLayoutItem *> items_;
    int gap_;
    bool lastToEnd_;
};

// One statement row: label left, amount right. The amount's colour is kept in "ink" for tests.
QWidget *statementRow(const QString &key, const QString &label, const QString &amount, const QString &labelStyle,
                      const QString &amountStyle, const QColor &ink, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("statement_") + key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *name = text(label, labelStyle, QStringLiteral("statementLabel"), row);
    name->setWordWrap(true);
    layout->addWidget(name, 1);
    auto *value = text(amount, amountStyle + QStringLiteral(" color: %1;").arg(ink.name()), QStringLiteral("statementAmount"),
                       row);
    value->setProperty("ink", ink.name());
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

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
        case Kind::subtotal:
            column->addWidget(rule(frame));
            column->addWidget(statementRow(key, label, money(row.amount), bold,
                                           QStringLiteral("font-size: 14px; font-weight: 800;"), c.onSurface, frame));
            break;
        case Kind::emphasised: {
            auto *divider = rule(frame);
            divider->setFixedHeight(2);
            column->addSpacing(4);
            column->addWidget(divider);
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
    memo->addWidget(glyph(kInfoGlyph, c.onSurfaceVariant, 14, frame), 0, Qt::AlignTop);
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

QWidget *channelCard(const QString &name, const char *titleKey, QChar icon, const QColor &ink, const FinancialTotals &totals,
                     QWidget *parent) {
    auto *frame = card(name, parent);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *square = glyph(icon, ink, 20, frame);
    square->setFixedSize(34, 34);
    square->setAlignment(Qt::AlignCenter);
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

QString segmentLabel(const FinancialPieSegment &segment) {
    if (segment.key == QLatin1String("cogs") || segment.key == QLatin1String("operating_expenses") ||
        segment.key == QLatin1String("net_profit"))
        return i18n(QStringLiteral("reports.financial.") + segment.key);
    return segment.label;
}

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
    bool negative = report.pieBasisAmount <= 0;
    for (const auto &segment : report.pieSegments) {
        if (segment.amount < 0) negative = true;
        if (segment.key != QLatin1String("net_profit")) costs += segment.amount;
    }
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
    legend->addStretch(1);
    chart->setSections(sections);
    if (loss) chart->hide();
    else row->addWidget(chart, 0, Qt::AlignTop);
    row->addLayout(legend, 1);
    column->addLayout(row);
    return frame;
}

// The change of one figure: a per-cent with its arrow; "new" without one when the previous period
// had none of it, "—" in grey when neither period had any.
QWidget *deltaChip(const QString &key, const FinancialComparison &comparison, QWidget *parent) {
    const auto change = export_texts::changeOf(comparison, key);
    // As shown, to one decimal: a fall that reads 0.0% is no fall.
    const double delta = MoneyFormatter::roundTo(comparison.delta(key), 1);
    const bool up = change == export_texts::FigureChange::percent ? delta >= 0
                                                                  : export_texts::metricOf(comparison.current.summary, key) >= 0;
    const QColor ink = change == export_texts::FigureChange::none ? colors().onSurfaceVariant : up ? kGain : kLoss;
    auto *chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("delta_") + key);
    chip->setProperty("up", up);
    chip->setStyleSheet(QStringLiteral("QFrame#delta_%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                            .arg(key, rgba(ink, 0.10), rgba(ink, 0.35)));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 12, 4);
    row->setSpacing(2);
    row->addWidget(text(i18n(QStringLiteral("reports.financial.") + key) + QStringLiteral(" "),
                        QStringLiteral("font-size: 12px; color: %1;").arg(colors().onSurface.name()), QStringLiteral("deltaLabel"),
                        chip));
    QString shown;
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

QWidget *comparisonStrip(const FinancialComparison &comparison, QWidget *parent) {
    auto *strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("financialComparison"));
    auto *column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(text(i18n(QStringLiteral("reports.financial.vs_previous")),
                           QStringLiteral("font-size: 12px; color: %1;").arg(colors().onSurfaceVariant.name()),
                           QStringLiteral("comparisonCaption"), strip));
    auto *chips = new QWidget(strip);
    auto *wrap = new WrapLayout(chips, 8);
    for (const char *key : {"net_revenue", "gross_profit", "net_profit"}) {
        const QString name = QString::fromLatin1(key);
        wrap->addWidget(deltaChip(name, comparison, chips));
    }
    column->addWidget(chips);
    return strip;
}

QWidget *dataQualityBanner(int missing, QWidget *parent) {
    auto *banner = new QFrame(parent);
    banner->setObjectName(QStringLiteral("financialDataQuality"));
    banner->setStyleSheet(QStringLiteral("QFrame#financialDataQuality { background: %1; border: 1px solid %2; border-radius: 10px; }")
                              .arg(rgba(kAmber, 0.14), rgba(kDarkAmber, 0.40)));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(glyph(kWarningGlyph, kDeepAmber, 20, banner), 0, Qt::AlignTop);
    auto *message = text(i18n(QStringLiteral("reports.financial.missing_cost_lines"), {{QStringLiteral("count"), missing}}),
                         QStringLiteral("font-size: 13px; color: %1;").arg(colors().onSurface.name()),
                         QStringLiteral("dataQualityText"), banner);
    message->setWordWrap(true);
    row->addWidget(message, 1);
    return banner;
}

QWidget *centred(const QList<QWidget *> &children, QWidget *parent) {
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    for (auto *child : children) {
        child->setParent(page);
        column->addWidget(child, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return page;
}

QPushButton *textButton(const QString &name, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none; padding: 6px 12px;"
                                         " font-weight: 600; }")
                              .arg(colors().primary.name()));
    return button;
}

QCoro::Task<> runRefresh(QPointer<FinancialReportTab> tab, std::shared_ptr<FinancialReportCubit> cubit,
                         QPointer<EasyRefreshController> controller) {
    bool failed = false;
    try {
        co_await cubit->load(cubit->state().filter);
    } catch (...) {
        failed = true;
    }
    if (!tab || !controller) co_return;
    if (failed || cubit->state().status == FinancialStatus::error) controller->refreshFailed();
    else controller->refreshCompleted();
}

constexpr SalesChannelFilter kChannels[3] = {SalesChannelFilter::all, SalesChannelFilter::online, SalesChannelFilter::pos};

} // namespace financial_report_tab_detail

FinancialReportTab::FinancialReportTab(std::shared_ptr<FinancialReportCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), controller_(new EasyRefreshController(this)),
      periodKey_(monthKey(reportToday())) {
    setObjectName(QStringLiteral("financialReportTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildFilterPanel());
    column->addWidget(buildContent(), 1);
    column->addWidget(buildExportBar());

    cubit_->listen(this, [this](const FinancialReportState &, const FinancialReportState &now) {
        render(now);
        announce(now);
    });
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
    detached(cubit_->load(FinancialReportFilter::currentMonth(reportToday())), "[FinancialReportTab]");
}

FinancialReportTab::~FinancialReportTab() { controller_->dispose(); }

QWidget *FinancialReportTab::buildFilterPanel() {
    namespace d = financial_report_tab_detail;
    const auto &c = d::colors();
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("financialFilterPanel"));
    panel->setStyleSheet(QStringLiteral("QFrame#financialFilterPanel { background: %1; border-bottom: 1px solid %2; }")
                             .arg(c.surfaceContainerLow.name(), c.outlineVariant.name()));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(8);

    // Channels, then the period; the period moves under the channels where both do not fit.
    auto *rowBox = new QWidget(panel);
    rowBox->setObjectName(QStringLiteral("financialFilterRow"));
    auto *row = new d::WrapLayout(rowBox, 12, true);
    auto *segments = new QWidget(rowBox);
    segments->setObjectName(QStringLiteral("financialChannelSegments"));
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    auto *group = new QButtonGroup(segments);
    group->setExclusive(true);
    const QChar icons[3] = {d::kAllGlyph, d::kOnlineGlyph, d::kPosGlyph};
    const char *names[3] = {"channel_all", "channel_online", "channel_pos"};
    for (int i = 0; i < 3; ++i) {
        auto *segment = new QPushButton(segments);
        segment->setObjectName(QString::fromLatin1(names[i]));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setIcon(materialGlyphIcon(icons[i], c.onSurface, 18));
        segment->setIconSize(QSize(18, 18));
        const QString corners = i == 0   ? QStringLiteral("border-top-left-radius: 18px; border-bottom-left-radius: 18px;")
                                : i == 2 ? QStringLiteral("border-top-right-radius: 18px; border-bottom-right-radius: 18px;")
                                         : QString();
        segment->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; margin: 0px;"
                                              " border-radius: 0px; %4 padding: 7px 12px; min-height: 24px; }"
                                              " QPushButton:checked { background: %5; color: %6; font-weight: 600; }")
                                   .arg(c.surface.name(), c.onSurface.name(), c.outline.name(), corners,
                                        c.secondaryContainer.name(), c.onSecondaryContainer.name()));
        if (i > 0) segment->setStyleSheet(segment->styleSheet() + QStringLiteral(" QPushButton { border-left: none; }"));
        group->addButton(segment, i);
        segmentRow->addWidget(segment);
        segments_[i] = segment;
        const SalesChannelFilter channel = d::kChannels[i];
        connect(segment, &QPushButton::clicked, this, [this, channel] {
            if (channel != channel_) chooseChannel(channel);
        });
    }
    row->addWidget(segments);

    auto *periodBox = new QWidget(rowBox);
    periodBox->setObjectName(QStringLiteral("financialPeriodBox"));
    auto *periodRow = new QHBoxLayout(periodBox);
    periodRow->setContentsMargins(0, 0, 0, 0);
    periodRow->setSpacing(8);
    periodLabel_ = d::text(QString(), QStringLiteral("font-size: 13px; color: %1;").arg(c.onSurfaceVariant.name()),
                           QStringLiteral("financialPeriodLabel"), periodBox);
    periodRow->addWidget(periodLabel_);
    period_ = new QComboBox(periodBox);
    period_->setObjectName(QStringLiteral("financialPeriod"));
    period_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    period_->setMinimumWidth(160);
    period_->setStyleSheet(QStringLiteral("QComboBox { padding: 7px 12px; border-radius: 10px; }"));
    periodLabel_->setBuddy(period_);
    connect(period_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < periodKeys_.size()) choosePeriod(periodKeys_.at(index));
    });
    periodRow->addWidget(period_);
    row->addWidget(periodBox);
    column->addWidget(rowBox);

    customLine_ = new QWidget(panel);
    customLine_->setObjectName(QStringLiteral("financialCustomLine"));
    auto *customRow = new QHBoxLayout(customLine_);
    customRow->setContentsMargins(0, 0, 0, 0);
    customRow->setSpacing(8);
    customText_ = d::text(QString(), QStringLiteral("font-size: 13px; font-weight: 600; color: %1;").arg(c.onSurface.name()),
                          QStringLiteral("financialCustomRange"), customLine_);
    customRow->addWidget(customText_);
    editRange_ = d::textButton(QStringLiteral("financialEditRange"), customLine_);
    editRange_->setIcon(materialGlyphIcon(d::kCalendarGlyph, c.primary, 16));
    setTranslatedText(editRange_, QStringLiteral("reports.sales.edit_range"));
    customRow->addWidget(editRange_);
    customRow->addStretch(1);
    connect(editRange_, &QPushButton::clicked, this, [self = QPointer<FinancialReportTab>(this)] {
        if (self) detached(self->pickDateRange(), "[FinancialReportTab]");
    });
    column->addWidget(customLine_);
    return panel;
}

QWidget *FinancialReportTab::buildContent() {
    namespace d = financial_report_tab_detail;
    const auto &c = d::colors();
    stack_ = new QStackedWidget(this);

    loadingPage_ = d::centred({new BusySpinner(36, c.primary)}, stack_);

    auto *errorIcon = d::glyph(d::kErrorGlyph, d::kErrorInk, 48, nullptr);
    errorText_ = d::text(QString(), QStringLiteral("font-size: 14px; color: %1;").arg(c.onSurface.name()),
                         QStringLiteral("financialErrorText"), nullptr);
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    retry_ = d::textButton(QStringLiteral("financialRetry"), nullptr);
    setTranslatedText(retry_, QStringLiteral("common.retry"));
    errorPage_ = d::centred({errorIcon, errorText_, retry_}, stack_);
    connect(retry_, &QPushButton::clicked, this,
            [this] { detached(cubit_->load(cubit_->state().filter), "[FinancialReportTab]"); });

    messageText_ = d::text(QString(), QStringLiteral("font-size: 14px; color: %1;").arg(c.onSurfaceVariant.name()),
                           QStringLiteral("financialMessageText"), nullptr);
    messageText_->setWordWrap(true);
    messageText_->setAlignment(Qt::AlignCenter);
    setTranslatedText(messageText_, QStringLiteral("reports.common.error_loading"));
    messagePage_ = d::centred({messageText_}, stack_);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("financialList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listBox_ = new QWidget;
    listBox_->setObjectName(QStringLiteral("financialListBox"));
    listBox_->installEventFilter(this);
    listColumn_ = new QVBoxLayout(listBox_);
    listColumn_->setContentsMargins(16, 16, 16, 16);
    listColumn_->setSpacing(14);
    listColumn_->addStretch(1);
    scroll->setWidget(listBox_);

    EasyRefresher::Options options;
    options.enableRefresh = true;
    options.hasMore = false;
    refresher_ = new EasyRefresher(controller_, scroll, options, stack_);
    refresher_->setOnRefresh([self = QPointer<FinancialReportTab>(this)] {
        if (self) detached(self->refresh(), "[FinancialReportTab]");
    });

    for (auto *page : {loadingPage_, errorPage_, messagePage_, static_cast<QWidget *>(refresher_)}) stack_->addWidget(page);
    return stack_;
}

QWidget *FinancialReportTab::buildExportBar() {
    namespace d = financial_report_tab_detail;
    const auto &c = d::colors();
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("financialExportBar"));
    bar->setStyleSheet(QStringLiteral("QFrame#financialExportBar { background: %1; border-top: 1px solid %2; }")
                           .arg(c.surface.name(), c.outlineVariant.name()));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->addStretch(1);

    auto *slot = new QWidget;
    slot->setObjectName(QStringLiteral("financialExportSlot"));
    auto *slotRow = new QHBoxLayout(slot);
    slotRow->setContentsMargins(0, 0, 0, 0);
    export_ = new QPushButton(slot);
    export_->setObjectName(QStringLiteral("financialExport"));
    export_->setProperty("variant", QStringLiteral("filled"));
    export_->setIconSize(QSize(16, 16));
    export_->setCursor(Qt::PointingHandCursor);
    slotRow->addWidget(export_);
    exportSpinner_ = new BusySpinner(20, c.primary, slot);
    exportSpinner_->setObjectName(QStringLiteral("financialExportSpinner"));
    exportSpinner_->hide();
    slotRow->addWidget(exportSpinner_);
    exportGuard_ = new PermissionGuard(slot, QStringLiteral("analytics"), QStringLiteral("export"), PermissionGuardMode::hide, bar);
    exportGuard_->setObjectName(QStringLiteral("financialExportGuard"));
    row->addWidget(exportGuard_);
    connect(export_, &QPushButton::clicked, this, &FinancialReportTab::openExportDialog);
    exportBar_ = bar;
    return bar;
}

void FinancialReportTab::retranslate() {
    periodLabel_->setText(i18n(QStringLiteral("reports.sales.period_label")));
    for (int i = 0; i < 3; ++i)
        segments_[i]->setText(i18n(QStringLiteral("reports.sales.") + segments_[i]->objectName()));
    export_->setText(i18n(QStringLiteral("reports.common.export")));
    periodKeys_.clear();  // the entries are labelled again
    shown_.reset();       // and the report list redrawn
    render(cubit_->state());
}

FinancialReportFilter FinancialReportTab::buildFilter() const {
    const DateRange range = effectiveRange(periodKey_, custom_, reportToday());
    FinancialReportFilter filter;
    filter.channel = channel_;
    filter.dateFrom = filterDay(range.first);
    filter.dateTo = filterDay(range.last);
    return filter;
}

void FinancialReportTab::applyFilter() { detached(cubit_->load(buildFilter()), "[FinancialReportTab]"); }

void FinancialReportTab::chooseChannel(SalesChannelFilter channel) {
    channel_ = channel;
    renderFilters();
    applyFilter();
}

void FinancialReportTab::choosePeriod(const QString &key) {
    if (key == kCustomPeriodKey) {
        renderFilters();  // the drop-down keeps the current period until a range is confirmed
        detached(pickDateRange(), "[FinancialReportTab]");
        return;
    }
    periodKey_ = key;
    renderFilters();
    applyFilter();
}

QCoro::Task<> FinancialReportTab::pickDateRange() {
    QPointer<FinancialReportTab> self(this);
    const QDate today = reportToday();
    // Opened on the shown range as far as it lies within the picker's days (a month runs past today).
    DateRange shown = custom_ ? *custom_ : effectiveRange(periodKey_, custom_, today);
    shown.first = std::max(shown.first, reportPickerFirstDay());
    shown.last = std::min(shown.last, today);
    std::optional<DateRange> start;
    if (shown.first <= shown.last) start = shown;
    auto picking = showDateRangePicker(this, i18n(QStringLiteral("reports.sales.custom_range")), reportPickerFirstDay(),
                                       today, start);
    const auto picked = co_await std::move(picking);
    if (!self || !picked) co_return;  // the tab has gone, or the user cancelled
    custom_ = *picked;
    periodKey_ = kCustomPeriodKey;
    renderFilters();
    applyFilter();
}

QCoro::Task<> FinancialReportTab::refresh() {
    return financial_report_tab_detail::runRefresh(QPointer<FinancialReportTab>(this), cubit_,
                                                   QPointer<EasyRefreshController>(controller_));
}

void FinancialReportTab::openExportDialog() {
    const auto &state = cubit_->state();
    if (!state.report || state.status == FinancialStatus::exporting || !financial_report_tab_detail::hasData(*state.report))
        return;
    openReportExport(this, QStringLiteral("financial_report"), cubit_);
}

bool FinancialReportTab::eventFilter(QObject *watched, QEvent *event) {
    // On wide windows the report keeps a readable width, centred.
    if (watched == listBox_ && event->type() == QEvent::Resize) {
        const int side = std::max(16, (listBox_->width() - financial_report_tab_detail::kListMaxWidth) / 2);
        listColumn_->setContentsMargins(side, 16, side, 16);
    }
    return QWidget::eventFilter(watched, event);
}

FinancialReportTab::Content FinancialReportTab::content() const {
    const QWidget *page = stack_->currentWidget();
    if (page == loadingPage_) return Content::loading;
    if (page == errorPage_) return Content::error;
    if (page == messagePage_) return Content::message;
    return Content::report;
}

QAbstractButton *FinancialReportTab::channelSegment(SalesChannelFilter channel) const {
    return segments_[static_cast<int>(channel)];
}

QWidget *FinancialReportTab::section(const QString &name) const {
    return listBox_->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
}

void FinancialReportTab::renderFilters() {
    for (int i = 0; i < 3; ++i) segments_[i]->setChecked(financial_report_tab_detail::kChannels[i] == channel_);
    const QStringList keys = monthPeriodKeys(reportToday());
    if (keys != periodKeys_) {
        period_->blockSignals(true);
        period_->clear();
        for (const auto &key : keys) period_->addItem(periodLabel(key), key);
        period_->blockSignals(false);
        periodKeys_ = keys;
    }
    period_->blockSignals(true);
    period_->setCurrentIndex(int(periodKeys_.indexOf(periodKey_)));
    period_->blockSignals(false);
    const bool custom = periodKey_ == kCustomPeriodKey;
    customLine_->setVisible(custom);
    if (custom) customText_->setText(rangeLongText(effectiveRange(periodKey_, custom_, reportToday())));
}

void FinancialReportTab::render(const FinancialReportState &state) {
    renderFilters();
    QWidget *page = refresher_;
    if (!state.report) {
        if (state.status == FinancialStatus::loading) page = loadingPage_;
        else if (state.status == FinancialStatus::error) page = errorPage_;
        else page = messagePage_;
    } else {
        renderReport(state);
    }
    errorText_->setText(state.errorMessage.value_or(i18n(QStringLiteral("reports.common.error_loading"))));
    stack_->setCurrentWidget(page);

    const bool exporting = state.status == FinancialStatus::exporting;
    exportBar_->setVisible(state.report.has_value());
    export_->setVisible(!exporting);
    exportSpinner_->setVisible(exporting);
    const bool enabled = state.report && !exporting && financial_report_tab_detail::hasData(*state.report);
    export_->setEnabled(enabled);
    const auto &c = financial_report_tab_detail::colors();
    export_->setIcon(materialGlyphIcon(financial_report_tab_detail::kDownloadGlyph,
                                       enabled ? c.onPrimaryContainer : c.onSurfaceVariant, 16));
}

void FinancialReportTab::renderReport(const FinancialReportState &state) {
    namespace d = financial_report_tab_detail;
    Shown now{*state.report, state.comparison, channel_};
    if (shown_ && *shown_ == now) return;
    shown_ = now;
    setUpdatesEnabled(false);
    while (listColumn_->count() > 1) {
        auto *item = listColumn_->takeAt(0);
        delete item->widget();
        delete item;
    }
    const FinancialReport &report = now.report;
    QList<QWidget *> parts;
    if (report.summary.missingCostLines > 0) parts << d::dataQualityBanner(report.summary.missingCostLines, listBox_);
    if (now.comparison) parts << d::comparisonStrip(*now.comparison, listBox_);
    parts << d::incomeStatementCard(report.summary, listBox_);
    if (d::hasData(report) && !report.pieSegments.isEmpty()) parts << d::pieCard(report, listBox_);
    if (channel_ == SalesChannelFilter::all) {
        auto *cards = new QWidget(listBox_);
        cards->setObjectName(QStringLiteral("financialChannelCards"));
        auto *row = new QHBoxLayout(cards);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(d::channelCard(QStringLiteral("financialChannelOnline"), "reports.sales.channel_online", d::kOnlineGlyph,
                                      d::kOnlineInk, report.online, cards),
                       1);
        row->addWidget(d::channelCard(QStringLiteral("financialChannelPos"), "reports.sales.channel_pos", d::kPosGlyph, d::kPosInk,
                                      report.pos, cards),
                       1);
        parts << cards;
    }
    for (qsizetype i = 0; i < parts.size(); ++i) listColumn_->insertWidget(int(i), parts.at(i));
    setUpdatesEnabled(true);
}

void FinancialReportTab::announce(const FinancialReportState &state) {
    announceReportOutcome(this, state);
}

} // namespace reports
