/*
 * Builds the page on which a cashier counts the drawer and closes the shift held in the auth
 * service. The report cubit's state drives the summary area at the top, which is rebuilt on each
 * state change, while the form below it is built once, so a typed count and notes survive a
 * reload. The counted cash and the loaded report meet in drawerDifference(), which feeds both the
 * line under the amount field and the choice submit() makes between closing at once and asking
 * first. closeShift() then sends the count, and the held session is cleared only after the
 * repository call has succeeded. That call may outlast the page, so the page is reached through a
 * guarded pointer once the wait is over.
 */
#include "feature/pos/presentation/shift/shift_close_screen.h"

#include "core/di/service_locator.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/modal_sheet.h"
#include "feature/pos/domain/pos_repository.h"
#include "feature/pos/presentation/selling/currency_amount_field.h"
#include "feature/pos/presentation/settings/currency_cubit.h"
#include "feature/pos/presentation/shift/shift_report_cubit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace pos {

namespace shift_close {

// Rounds first and picks the sign from the rounded value, then formats the magnitude, so the minus
// always stands in front of the whole amount. A variance of -12.5 becomes "-" plus the format of
// 12.5, and an exact match is shown with a plus.
QString varianceText(double variance) {
    const double cents = MoneyFormatter::roundToCents(variance);
    if (cents < 0) return QStringLiteral("-") + MoneyFormatter::formatUsd(-cents);
    return QStringLiteral("+") + MoneyFormatter::formatUsd(cents);
}

} // namespace shift_close

namespace {

// Fixed accents that also go into style sheets through name(), so they do not follow the palette.
// Red serves both the failed summary and any difference other than zero.
const QColor kCloseBlue(0x1E, 0x88, 0xE5);
const QColor kCloseGreen(0x2E, 0x7D, 0x32);
const QColor kCloseOrange(0xEF, 0x6C, 0x00);
const QColor kCloseRed(0xC6, 0x28, 0x28);

QLabel *closeLabel(const QString &text, const char *role, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setProperty("textRole", QString::fromLatin1(role));
    return label;
}

QFrame *closeCard(QWidget *parent) {
    auto *frame = new QFrame(parent);
    frame->setProperty("card", QStringLiteral("true"));
    return frame;
}

// One figure of the summary: icon, the value in bold in its colour, the label under it.
QWidget *closeStatCard(const QString &icon, const QString &value, const QString &labelKey, const QColor &color,
                  const char *tone, QWidget *parent) {
    auto *frame = closeCard(parent);
    frame->setObjectName(QStringLiteral("statCard"));
    // Keeps the untranslated key on the widget, so a card can be told apart from its siblings
    // whatever language is shown.
    frame->setProperty("labelKey", labelKey);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    column->addWidget(closeLabel(icon, "titleLarge", frame));
    auto *shown = closeLabel(value, "titleLarge", frame);
    shown->setObjectName(QStringLiteral("statValue"));
    shown->setProperty("tone", QString::fromLatin1(tone));
    shown->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 700; }").arg(color.name()));
    column->addWidget(shown);
    column->addWidget(closeLabel(i18n(labelKey), "bodySmall", frame));
    return frame;
}

// The label takes all the spare width, which pushes the amounts to the right edge so that they
// line up from row to row.
QWidget *closePaymentRow(const QString &icon, const QString &labelKey, double amount, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("paymentRow"));
    row->setProperty("labelKey", labelKey);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->addWidget(closeLabel(icon, "titleMedium", row));
    line->addWidget(closeLabel(i18n(labelKey), "bodyMedium", row), 1);
    auto *value = closeLabel(MoneyFormatter::formatUsd(amount), "titleSmall", row);
    value->setObjectName(QStringLiteral("paymentAmount"));
    line->addWidget(value);
    return row;
}

// Float plus the cash taken: what the drawer should hold.
double expectedDrawer(const PosZReportEntity &report) {
    // Only cash sales count here, since card and QR takings never reach the drawer. A float of 100
    // with 250.50 in cash sales gives 350.50.
    return MoneyFormatter::roundToCents(report.openingFloat + report.cashSales);
}

} // namespace

// Takes the hours once and plays a single growth animation. Each rebuilt summary creates a new
// chart, so the bars grow again after every reload.
ShiftHourlyChart::ShiftHourlyChart(QList<PosHourlySaleEntity> hours, QWidget *parent)
    : QWidget(parent), hours_(std::move(hours)) {
    setObjectName(QStringLiteral("hourlyChart"));
    setFixedSize(160, 120);
    growth_ = new QVariantAnimation(this);
    growth_->setDuration(150);
    growth_->setEasingCurve(QEasingCurve::Linear);
    growth_->setStartValue(0.0);
    growth_->setEndValue(1.0);
    // Each animation step stores the fraction reached and asks for a repaint; paintEvent()
    // multiplies every bar height by it.
    connect(growth_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        grown_ = value.toDouble();
        update();
    });
    // Starts flat, so a paint that comes before the first animation step does not flash bars at
    // another height.
    grown_ = 0.0;
    growth_->start();
}

// Leaves headroom above the tallest bar: a best hour of 50 gives a top of 60, so that bar fills
// about 83% of the plot. With no revenue at all the top is 10, which keeps the division in
// paintEvent() away from zero.
double ShiftHourlyChart::scaleTop() const {
    double best = 0.0;
    for (const auto &hour : hours_) best = std::max(best, hour.revenue);
    return best > 0.0 ? best * 1.2 : 10.0;
}

// Places bars by hour rather than by list position, so an hour missing from the list leaves a gap.
// The label strip is taken off the plot height first, and the bars share what remains.
void ShiftHourlyChart::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont small = painter.font();
    small.setPointSize(8);
    painter.setFont(small);
    const int labelHeight = painter.fontMetrics().height() + 2;
    const QRectF plot(4, 4, width() - 8, height() - 8 - labelHeight);
    // Starting values beyond both ends of the day, so the first hour read replaces them.
    qint64 first = 24, last = 0;
    for (const auto &hour : hours_) {
        first = std::min(first, hour.hour);
        last = std::max(last, hour.hour);
    }
    if (hours_.isEmpty()) return;
    // At least 1, so a lone hour does not divide by zero and sits at the left edge of the plot.
    const double span = std::max<double>(1.0, double(last - first));
    const double top = scaleTop();
    const QColor primary = AppColorScheme::light().primary;
    for (const auto &hour : hours_) {
        // The 3 pixel inset is half a bar, which keeps the outer bars inside the plot. With hours
        // 9 to 17 the span is 8, so hour 13 falls at 4/8, the middle: 4 + 3 + 146 * 0.5 = 80 in
        // the 160 pixel widget.
        const double x = plot.left() + 3 + (plot.width() - 6) * double(hour.hour - first) / span;
        // The clamp draws an hour with negative revenue as an empty bar instead of one hanging
        // below the base line.
        const double height = plot.height() * std::clamp(hour.revenue / top, 0.0, 1.0) * grown_;
        QPainterPath bar;
        // The bar reaches 3 pixels below the base line, as far as its corner radius, and the clip
        // cuts that part off. The top stays rounded, the foot is flat, and a bar of height zero
        // shows nothing.
        bar.addRoundedRect(QRectF(x - 3, plot.bottom() - height, 6, height + 3), 3, 3);
        painter.save();
        painter.setClipRect(QRectF(plot.left() - 4, plot.top(), plot.width() + 8, plot.height()));
        painter.fillPath(bar, primary);
        // The clip has to be lifted before the label is drawn, because the label lies below the
        // plot and would be cut away.
        painter.restore();
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(x - 14, plot.bottom() + 2, 28, labelHeight), Qt::AlignCenter,
                         QString::number(hour.hour) + QStringLiteral("h"));
    }
}

// The form is built before either listener is attached, since both callbacks use its widgets.
// Loading starts only after the matching listener is in place.
ShiftCloseScreen::ShiftCloseScreen(std::shared_ptr<ShiftReportCubit> report, QWidget *parent)
    : QWidget(parent),
      report_(std::move(report)),
      currency_(sl.get<CurrencyCubit>()),
      repository_(sl.get<PosRepository>()),
      auth_(sl.get<AuthService>()) {
    setObjectName(QStringLiteral("ShiftCloseScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CustomAppBar(i18n(QStringLiteral("common.close_shift")), {}, nullptr, this));
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("divider", QStringLiteral("true"));
    column->addWidget(divider);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(16);
    // A slot of its own above the form, so a rebuilt summary returns to the same place instead of
    // being added at the end.
    summaryHolder_ = new QVBoxLayout;
    body->addLayout(summaryHolder_);
    body->addWidget(buildForm());
    body->addStretch();
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    // A change of currency settings redraws the field from the stored USD count, so the amount
    // already entered is kept.
    currency_->listen(this, [this](const CurrencyState &, const CurrencyState &now) {
        amount_->update(countedCash_, now.settings);
    });
    detached(currency_->loadSettings(), "[ShiftCloseScreen]");

    report_->listen(this, [this](const ShiftReportState &, const ShiftReportState &now) { renderSummary(now); });
    // Shows the state the cubit already holds, without waiting for its next change.
    renderSummary(report_->state());
    // With a blank shift id no report is requested here. The page can still be submitted, and
    // while no report is loaded the cashier is asked to confirm an unweighed drawer.
    const auto &shift = auth_->posShift();
    if (shift && !shift->id.trimmed().isEmpty())
        detached(report_->loadShiftSummary(shift->id.trimmed()), "[ShiftCloseScreen]");
}

// The page closes the currency cubit it fetched for itself. The report cubit was handed in and is
// left open for its other holders.
ShiftCloseScreen::~ShiftCloseScreen() { currency_->close(); }

// Called once from the constructor. It fills the member pointers that renderSummary(),
// showDifference(), submit() and closeShift() rely on.
QWidget *ShiftCloseScreen::buildForm() {
    auto *form = closeCard(this);
    form->setObjectName(QStringLiteral("shiftCloseForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(closeLabel(i18n(QStringLiteral("pos.shift_close.form_title")), "titleMedium", form));
    // The field reports its value in USD whatever currency settings it shows, and countedCash_ is
    // the one copy the rest of the page reads. Each report also refreshes the difference line.
    amount_ = new CurrencyAmountField(
        countedCash_, currency_->state().settings,
        [this](double usd) {
            countedCash_ = usd;
            showDifference();
        },
        {.labelKey = QStringLiteral("pos.shift_close.closing_cash_label")},
        form);
    column->addWidget(amount_);
    difference_ = closeLabel(QString(), "bodyMedium", form);
    difference_->setObjectName(QStringLiteral("shiftCloseDifference"));
    // Hidden until there is a report to compare with; showDifference() decides from then on.
    difference_->hide();
    column->addWidget(difference_);
    column->addWidget(
        closeLabel(QStringLiteral("📝 ") + i18n(QStringLiteral("pos.shift_close.notes_optional")), "labelMedium", form));
    notes_ = new QPlainTextEdit(form);
    notes_->setObjectName(QStringLiteral("shiftCloseNotes"));
    notes_->setAccessibleName(i18n(QStringLiteral("pos.shift_close.notes_optional")));
    notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 3 + 16);
    column->addWidget(notes_);
    button_ = CustomButtons::primaryElevatedButton(i18n(QStringLiteral("pos.shift_close.button")), [this] { submit(); },
                                                   false, 0, form);
    button_->setObjectName(QStringLiteral("shiftCloseButton"));
    button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(button_);
    return form;
}

// Swaps the old summary widget for one that matches the state. A state that fits none of the
// branches leaves the slot empty.
void ShiftCloseScreen::renderSummary(const ShiftReportState &state) {
    if (summary_) {
        // Deletion waits for the event loop, because the old card may hold the retry button whose
        // click led here. Hiding it at once keeps the old and new summaries from showing together
        // meanwhile.
        summary_->hide();
        summary_->deleteLater();
    }
    summary_.clear();
    if (state.status == ShiftReportStatus::loaded && state.report) {
        summary_ = buildSummary(*state.report);
    } else if (state.status == ShiftReportStatus::error) {
        summary_ = buildSummaryFailure(state.errorMessage.value_or(QString()));
    } else if (state.status == ShiftReportStatus::loading) {
        auto *bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("shiftSummaryLoading"));
        // An empty range turns the bar into a busy indicator, as the load reports no progress.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedSize(48, 6);
        auto *holder = new QWidget(this);
        auto *line = new QHBoxLayout(holder);
        line->addWidget(bar, 0, Qt::AlignCenter);
        summary_ = holder;
    }
    if (summary_) summaryHolder_->addWidget(summary_);
    // The expected drawer may have changed or gone with the new state, so the line under the field
    // is worked out again even though the count is the same.
    showDifference();
}

// Without the summary the count cannot be weighed: the page says so and offers to ask again.
QWidget *ShiftCloseScreen::buildSummaryFailure(const QString &message) {
    auto *card = closeCard(this);
    card->setObjectName(QStringLiteral("shiftSummaryError"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    auto *text = closeLabel(i18n(QStringLiteral("pos.shift_close.summary_failed"), {{QStringLiteral("message"), message}}),
                            "bodyMedium", card);
    text->setObjectName(QStringLiteral("shiftSummaryErrorText"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(kCloseRed.name()));
    column->addWidget(text);
    auto *retry = new QPushButton(i18n(QStringLiteral("common.retry")), card);
    retry->setObjectName(QStringLiteral("shiftSummaryRetry"));
    QPointer<ShiftCloseScreen> self(this);
    connect(retry, &QPushButton::clicked, this, [self] {
        if (!self) return;
        // Reads the held shift at the moment of the click, so a retry follows the current session
        // rather than the one seen when the card was built.
        const auto &shift = self->auth_->posShift();
        if (shift && !shift->id.trimmed().isEmpty())
            detached(self->report_->loadShiftSummary(shift->id.trimmed()), "[ShiftCloseScreen]");
    });
    column->addWidget(retry, 0, Qt::AlignLeft);
    return card;
}

// Counted less the drawer the report expects (float plus cash taken); none before the report is in.
std::optional<double> ShiftCloseScreen::drawerDifference() const {
    // No value means the drawer could not be weighed, which differs from a difference of zero. A
    // count of 340 against 350.50 gives -10.50, so negative is short and positive is over. The
    // rounding removes binary residue such as that of 0.1 + 0.2 - 0.3, which lets callers compare
    // with exactly 0.0.
    const auto &state = report_->state();
    if (state.status != ShiftReportStatus::loaded || !state.report) return std::nullopt;
    return MoneyFormatter::roundToCents(countedCash_ - expectedDrawer(*state.report));
}

void ShiftCloseScreen::showDifference() {
    // The amount field is created before this label, so a callback from it during construction
    // would find no label yet.
    if (!difference_) return;
    const auto difference = drawerDifference();
    difference_->setVisible(difference.has_value());
    if (!difference) return;
    difference_->setText(i18n(QStringLiteral("pos.shift_close.difference"),
                              {{QStringLiteral("amount"), shift_close::varianceText(*difference)}}));
    const QColor colour = *difference == 0.0 ? kCloseGreen : kCloseRed;
    difference_->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

// Builds the figures from one loaded report and keeps no reference to it; a later report gets a
// whole new widget.
QWidget *ShiftCloseScreen::buildSummary(const PosZReportEntity &report) {
    auto *summary = new QWidget(this);
    summary->setObjectName(QStringLiteral("shiftSummary"));
    auto *column = new QVBoxLayout(summary);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(closeLabel(i18n(QStringLiteral("pos.shift_close.daily_summary")), "titleMedium", summary));

    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    cards->addWidget(closeStatCard(QStringLiteral("🧾"), MoneyFormatter::formatNumber(double(report.totalSalesCount), 0),
                              QStringLiteral("pos.shift_close.total_sales"), kCloseBlue, "blue", summary));
    cards->addWidget(closeStatCard(QStringLiteral("💰"), MoneyFormatter::formatUsd(report.totalRevenue),
                              QStringLiteral("pos.shift_close.revenue"), kCloseGreen, "green", summary));
    cards->addWidget(closeStatCard(QStringLiteral("🏷"), MoneyFormatter::formatUsd(report.totalDiscountsGiven),
                              QStringLiteral("pos.shift_close.discounts"), kCloseOrange, "orange", summary));
    // The drawer the count is weighed against; the one variance shown is the count's, under the field.
    cards->addWidget(closeStatCard(QStringLiteral("⚖"), MoneyFormatter::formatUsd(expectedDrawer(report)),
                              QStringLiteral("pos.shift_close.expected_drawer"), kCloseBlue, "blue", summary));
    column->addLayout(cards);

    auto *payments = closeCard(summary);
    payments->setObjectName(QStringLiteral("paymentBreakdown"));
    auto *paymentsColumn = new QVBoxLayout(payments);
    paymentsColumn->setContentsMargins(16, 12, 16, 12);
    paymentsColumn->addWidget(closeLabel(i18n(QStringLiteral("pos.shift_close.payment_breakdown")), "titleSmall", payments));
    auto *split = new QHBoxLayout;
    auto *rows = new QVBoxLayout;
    rows->addWidget(closePaymentRow(QStringLiteral("💵"), QStringLiteral("pos.payment.cash"), report.cashSales, payments));
    rows->addWidget(closePaymentRow(QStringLiteral("💳"), QStringLiteral("pos.payment.card"), report.cardSales, payments));
    rows->addWidget(closePaymentRow(QStringLiteral("▦"), QStringLiteral("pos.payment.qr"), report.qrSales, payments));
    split->addLayout(rows, 1);
    // Without hourly figures the chart is left out and the payment rows take the full width.
    if (!report.hourlySales.isEmpty()) {
        split->addSpacing(16);
        split->addWidget(new ShiftHourlyChart(report.hourlySales, payments), 0, Qt::AlignVCenter);
    }
    paymentsColumn->addLayout(split);
    column->addWidget(payments);
    return summary;
}

// Runs the checks in order and stops at the first that fails: a close under way, an invalid
// amount, a missing terminal. A drawer that matches exactly is closed at once, any other outcome
// goes through the confirmation.
void ShiftCloseScreen::submit() {
    if (busy_) return;
    // Counted cash that is no amount stays with its message; nothing is sent.
    if (amount_ && !amount_->check()) return;
    // A held shift without its counter cannot be closed: nothing to ask about.
    const auto &held = auth_->posShift();
    if (!held || held->terminalId.trimmed().isEmpty()) {
        AppMessage::error(this, i18n(QStringLiteral("pos.shift_close.failed")));
        return;
    }
    const auto difference = drawerDifference();
    if (difference && *difference == 0.0) {
        detached(closeShift(), "[ShiftCloseScreen]");
        return;
    }
    // A drawer short or over, or one that could not be weighed, is closed only once the cashier says so.
    const QString key = !difference       ? QStringLiteral("pos.shift_close.confirm_unchecked")
                        : *difference < 0 ? QStringLiteral("pos.shift_close.confirm_short")
                                          : QStringLiteral("pos.shift_close.confirm_over");
    // The message already says short or over, so the amount is given without its sign: -10.50 is
    // shown as 10.50 short. An unweighed drawer has no difference, so the counted cash is named
    // instead.
    const QString amount = MoneyFormatter::formatUsd(difference ? std::abs(*difference) : countedCash_);
    const AppColorScheme colors = AppColorScheme::light();
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("shiftCloseConfirm"),
               .title = [](QWidget *parent) { return new QLabel(i18n(QStringLiteral("pos.shift_close.button")), parent); },
               .message = [key, amount](QWidget *parent) {
                   auto *label = new QLabel(i18n(key, {{QStringLiteral("amount"), amount}}), parent);
                   label->setWordWrap(true);
                   return label;
               },
               .cancelText = i18n(QStringLiteral("common.cancel")),
               .confirmText = i18n(QStringLiteral("pos.shift_close.button")),
               .cancelName = QStringLiteral("shiftCloseConfirmCancel"),
               .confirmName = QStringLiteral("shiftCloseConfirmOk"),
               .confirmColor = colors.error,
               .onConfirmColor = colors.onError});
    if (!dialog) return;
    QPointer<ShiftCloseScreen> self(this);
    // Only a result that reads as true closes the shift; cancelling leaves the count and notes as
    // they were. The guard covers a page destroyed while the dialog was open.
    connect(dialog, &ModalSheet::closed, this, [self](const QVariant &result) {
        if (self && result.toBool()) detached(self->closeShift(), "[ShiftCloseScreen]");
    });
}

// Reads everything it needs from the page before the wait, then touches the page again only after
// checking that it still exists.
QCoro::Task<> ShiftCloseScreen::closeShift() {
    // Checked here as well as in submit(), because time passes between the two while the
    // confirmation is open.
    if (busy_) co_return;
    QPointer<ShiftCloseScreen> self(this);
    const double closingCash = countedCash_;
    const QString typed = notes_->toPlainText().trimmed();
    // Blank notes are sent as no value rather than as an empty string.
    const std::optional<QString> notes = typed.isEmpty() ? std::nullopt : std::optional<QString>(typed);
    const auto &shift = auth_->posShift();
    const QString terminalId = shift ? shift->terminalId.trimmed() : QString();
    // The session may have changed while the confirmation was open, so the shift and its terminal
    // are checked again before sending.
    if (!shift || terminalId.isEmpty()) {
        AppMessage::error(this, i18n(QStringLiteral("pos.shift_close.failed")));
        co_return;
    }
    busy_ = true;
    button_->setLoading(true);
    // Local copies live in the coroutine frame, so the service and repository can still be reached
    // if the page is destroyed during the wait.
    auto auth = auth_;
    auto repository = repository_;
    std::exception_ptr failure;
    try {
        auto closing = repository->closeShift(notes, terminalId, closingCash);
        co_await std::move(closing);
    } catch (...) {
        // Keeps the error so that both outcomes are handled after the try block, and an exception
        // from a later step is not taken for a failed close.
        failure = std::current_exception();
    }
    if (!failure) {
        // Closed on the server: the held shift goes even when the page has gone meanwhile.
        auth->clearPosSession();
        // Must come before any use of a member or of this, since the page may have gone during the
        // wait or while the session was cleared.
        if (!self) co_return;
        QPointer<Navigator> navigator = Navigator::of(this);
        // The success message is attached to the navigator, or to the window without one, because
        // the page itself is about to be popped. Both are looked up before the pop, while the page
        // is still in the widget tree.
        QWidget *messages = navigator ? static_cast<QWidget *>(navigator.data()) : window();
        if (navigator) navigator->pop();
        AppMessage::success(messages, i18n(QStringLiteral("pos.shift_close.success")));
        // busy_ stays set on this path, so a page on its way out cannot send a second close.
        co_return;
    }
    if (!self) co_return;
    AppMessage::error(this, errorMessage(failure));
    // Only a failure unlocks the page. The session, count and notes are untouched, so the cashier
    // can try again.
    busy_ = false;
    button_->setLoading(false);
}

} // namespace pos

#include "moc_shift_close_screen.cpp"
