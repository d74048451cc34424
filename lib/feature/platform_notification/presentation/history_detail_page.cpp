/*
 * Lays out one broadcast from top to bottom and, if its status allows, lets the user cancel it.
 * The constructor builds everything from the notification it was given, and later state changes
 * touch only the cancel controls. A press runs cancel(), which asks for confirmation, calls the
 * shared holder and then either shows the error or removes the page. The holder's emits come back
 * through the listener, which redraws the button and notes whether a reload began. That note is
 * how cancel() tells a refused cancel from a reload that failed afterwards.
 */
#include "feature/platform_notification/presentation/history_detail_page.h"

#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/i18n/i18n.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/icon_font.h"
#include "feature/platform_notification/presentation/history_cubit.h"
#include "feature/platform_notification/presentation/notification_display.h"
#include "feature/platform_notification/presentation/notification_preview_card.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace platform_notification {

namespace history_detail_detail {

constexpr const char *kLog = "[HistoryDetailPage]";
constexpr int kMaxWidth = 720;
constexpr QChar kCheckCircle{0xE86C};
constexpr QChar kError{0xE000};
constexpr QChar kCancelSchedule{0xEA39};  // cancel_schedule_send
const QColor kRed(0xE53935);

// Two-way choice: a target other than seller gets the customer app's name.
QString appName(PlatformNotificationTarget target) {
    return target == PlatformNotificationTarget::seller ? QStringLiteral("Orvane Store") : QStringLiteral("Orvane Mall");
}

// The style is joined in front of another declaration, so a non-empty one must end with a
// semicolon, as in "color:#757575;".
QLabel *text(const QString &value, const QString &style, QWidget *parent) {
    auto *label = new QLabel(value, parent);
    label->setStyleSheet(style + QStringLiteral("background:transparent;"));
    return label;
}

} // namespace history_detail_detail

namespace hdd = history_detail_detail;

// The holder may be null: then no listener is attached and cancel() returns at once.
HistoryDetailPage::HistoryDetailPage(PlatformNotification notification, std::shared_ptr<HistoryCubit> cubit, QWidget *parent)
    : QWidget(parent), notification_(std::move(notification)), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("HistoryDetailPage"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new CustomAppBar(QStringLiteral("Notification detail"), {}, nullptr, this));
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("historyDetailScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    auto *centred = new QHBoxLayout(body);
    centred->setContentsMargins(16, 16, 16, 16);
    auto *inner = new QWidget(body);
    // Beyond this width the layout splits the spare room evenly. A 1000 px body has 968 px inside
    // its margins, so 124 px stay free on either side of the 720 px column.
    inner->setMaximumWidth(hdd::kMaxWidth);
    centred->addWidget(inner);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto &n = notification_;

    // 1. How it looks on the phone.
    PreviewContent content{.category = n.category,
                           .appName = hdd::appName(n.targetType),
                           .title = n.title.primary(),
                           .message = n.message.primary(),
                           .imageUrl = n.imageUrl,
                           .buttonLabels = {}};
    // Buttons without primary text are left out of the preview, so it may show fewer than the
    // broadcast carries.
    for (const auto &button : n.actionButtons)
        if (!button.text.primary().isEmpty()) content.buttonLabels << button.text.primary();
    preview_ = new NotificationPreviewCard(content, inner);
    column->addWidget(preview_);

    // 2. Status, target and test badges.
    badges_ = new QWidget(inner);
    badges_->setObjectName(QStringLiteral("detailBadges"));
    auto *badgeRow = new QHBoxLayout(badges_);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(8);
    badgeRow->addWidget(statusBadge(n.status, 11, 10, badges_));
    badgeRow->addWidget(colorPill(PlatformNotificationTargetX::labelEn(n.targetType), QColor(0x1E88E5), badges_));
    if (n.isTest) badgeRow->addWidget(colorPill(QStringLiteral("TEST"), QColor(0x8E24AA), badges_));
    badgeRow->addStretch(1);
    column->addWidget(badges_);
    column->addSpacing(16);

    // 3. The key-value rows.
    rows_ << std::pair{QStringLiteral("Category"), PlatformNotificationCategoryX::label(n.category)};
    // Rows for unset values are skipped, not shown blank. A broadcast with no times, no failures
    // and no deep link has three rows: category, estimated audience and delivered. The pairs stay
    // in rows_ so that rows() returns what the grid shows.
    if (n.scheduleAt) rows_ << std::pair{QStringLiteral("Scheduled for"), longDateTime(*n.scheduleAt)};
    if (n.sentAt) rows_ << std::pair{QStringLiteral("Sent at"), longDateTime(*n.sentAt)};
    if (n.createdAt) rows_ << std::pair{QStringLiteral("Created"), longDateTime(*n.createdAt)};
    rows_ << std::pair{QStringLiteral("Estimated audience"), QString::number(n.estimatedAudience)};
    rows_ << std::pair{QStringLiteral("Delivered"), QString::number(n.totalRecipients)};
    if (n.totalFailed > 0) rows_ << std::pair{QStringLiteral("Failed"), QString::number(n.totalFailed)};
    if (n.deepLink && !n.deepLink->isEmpty()) rows_ << std::pair{QStringLiteral("Deep link"), *n.deepLink};
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(8);
    // Matches the fixed width of the key labels below, so the values line up and take the
    // remaining width; change both together.
    grid->setColumnMinimumWidth(0, 140);
    grid->setColumnStretch(1, 1);
    for (int i = 0; i < rows_.size(); ++i) {
        auto *key = hdd::text(rows_[i].first, QStringLiteral("color:#757575;"), inner);
        key->setFixedWidth(140);
        auto *value = hdd::text(rows_[i].second, QStringLiteral("font-weight:600;"), inner);
        value->setObjectName(QStringLiteral("detailValue"));
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(key, i, 0, Qt::AlignTop);
        grid->addWidget(value, i, 1, Qt::AlignTop);
    }
    column->addLayout(grid);
    column->addSpacing(16);

    // 4. Delivery per app.
    column->addWidget(hdd::text(QStringLiteral("Delivery by app"), QStringLiteral("font-weight:700;font-size:14px;"), inner));
    column->addSpacing(8);
    for (int i = 0; i < n.results.size(); ++i) {
        const DeliveryResult &result = n.results.at(i);
        if (i > 0) column->addSpacing(8);
        const QString title = result.isSellerApp() ? QStringLiteral("Orvane Store (sellers)") : QStringLiteral("Orvane Mall (customers)");
        // With 120 recipients and 3 failures this reads "Delivered: 120 · Failed: 3"; with no
        // failures the second part is dropped. An error text goes on a line of its own.
        QString subtitle = QStringLiteral("Delivered: ") + QString::number(result.recipients);
        if (result.failed >= 1) subtitle += QStringLiteral(" · Failed: ") + QString::number(result.failed);
        if (result.error) subtitle += QLatin1Char('\n') + *result.error;
        results_ << std::pair{title, subtitle};
        auto *card = new QFrame(inner);
        card->setObjectName(QStringLiteral("resultCard"));
        // The selector names the card because QLabel derives from QFrame: a bare QFrame rule would
        // also draw the border around the labels inside.
        card->setStyleSheet(QStringLiteral("QFrame#resultCard{background:palette(base);border:1px solid #E6E6E6;border-radius:12px;}"));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(14);
        auto *icon = new QLabel(card);
        icon->setStyleSheet(QStringLiteral("border:none;background:transparent;"));
        icon->setPixmap(materialGlyphIcon(result.success ? hdd::kCheckCircle : hdd::kError,
                                          result.success ? QColor(0x2E7D32) : hdd::kRed, 24)
                            .pixmap(24, 24));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titleLabel = hdd::text(title, QStringLiteral("font-weight:600;border:none;"), card);
        titleLabel->setObjectName(QStringLiteral("resultTitle"));
        texts->addWidget(titleLabel);
        auto *subtitleLabel = hdd::text(subtitle, QStringLiteral("color:#616161;border:none;"), card);
        subtitleLabel->setObjectName(QStringLiteral("resultSubtitle"));
        subtitleLabel->setWordWrap(true);
        texts->addWidget(subtitleLabel);
        row->addLayout(texts, 1);
        column->addWidget(card);
    }

    // 5. The broadcast's error.
    if (n.error && !n.error->isEmpty()) {
        column->addSpacing(12);
        errorBox_ = hdd::text(*n.error, QString(), inner);
        errorBox_->setObjectName(QStringLiteral("detailError"));
        errorBox_->setWordWrap(true);
        // Replaces the style set by text(), so the box has to state its whole look here.
        errorBox_->setStyleSheet(QStringLiteral("QLabel#detailError{background:#FFEBEE;color:#B71C1C;font-size:12.5px;"
                                                "border-radius:10px;padding:12px;}"));
        column->addWidget(errorBox_);
    }

    // 6. Cancelling a scheduled one.
    if (PlatformNotificationStatusX::isCancelable(n.status)) {
        column->addSpacing(20);
        cancelError_ = hdd::text(QString(), QString(), inner);
        cancelError_->setObjectName(QStringLiteral("cancelError"));
        cancelError_->setWordWrap(true);
        cancelError_->setStyleSheet(QStringLiteral("QLabel#cancelError{background:#FFEBEE;color:#B71C1C;font-size:12.5px;"
                                                   "border-radius:10px;padding:12px;}"));
        // Hidden until a cancel fails; cancel() fills and shows it, and hides it again at the next
        // attempt.
        cancelError_->hide();
        column->addWidget(cancelError_);
        column->addSpacing(8);
        cancel_ = new QPushButton(QStringLiteral("Cancel scheduled send"), inner);
        cancel_->setObjectName(QStringLiteral("cancelScheduled"));
        cancel_->setProperty("variant", QStringLiteral("outlined"));
        cancel_->setFixedHeight(48);
        cancel_->setStyleSheet(QStringLiteral("QPushButton#cancelScheduled{color:#E53935;border:1px solid #E53935;border-radius:10px;}"
                                              "QPushButton#cancelScheduled:disabled{color:#EF9A9A;border-color:#EF9A9A;}"));
        // The button gets a layout of its own so that the spinner can sit at its left edge, while
        // render() takes the icon away.
        auto *inside = new QHBoxLayout(cancel_);
        inside->setContentsMargins(16, 0, 0, 0);
        spinner_ = new BusySpinner(16, hdd::kRed, cancel_);
        spinner_->setFixedSize(16, 16);
        spinner_->hide();
        inside->addWidget(spinner_, 0, Qt::AlignVCenter);
        inside->addStretch(1);
        column->addWidget(cancel_);
        const QPointer<HistoryDetailPage> self(this);
        connect(cancel_, &QPushButton::clicked, this, [self] {
            if (self) detached(self->cancel(), hdd::kLog);
        });
        if (cubit_) cubit_->listen(this, [this](const HistoryState &, const HistoryState &now) {
            // load() opens with the loading status, so seeing it while cancelling_ is set is taken
            // to mean that the cancel went through and the reload has begun. cancel() reads the
            // flag after its await, when the final status alone would no longer tell.
            if (cancelling_ && now.status == ViewStatus::loading) reloadSeen_ = true;
            render();
        });
        // Draws the first state without waiting for an emit, so a cancel of this broadcast already
        // running in the holder shows as busy at once.
        render();
    }
    column->addSpacing(32);
    // Takes up the spare height, so short content stays at the top.
    column->addStretch(1);
    scroll->setWidget(body);
    page->addWidget(scroll, 1);
}

// True while the holder's cancel names this broadcast; a cancel of another entry does not block
// this page.
bool HistoryDetailPage::cancelBusy() const {
    return cubit_ && cubit_->state().cancelingId == notification_.id;
}

void HistoryDetailPage::render() {
    if (!cancel_) return;
    // Both halves are needed. The holder clears cancelingId as soon as the reload starts, while
    // cancelling_ lasts until the whole call returns, so the button stays disabled through the
    // reload as well.
    const bool busy = cancelBusy() || cancelling_;
    cancel_->setEnabled(!busy);
    cancel_->setIcon(busy ? QIcon() : materialGlyphIcon(hdd::kCancelSchedule, hdd::kRed, 18));
    spinner_->setVisible(busy);
}

// Asks, cancels through the holder, then reports or leaves. It suspends twice, at the question and
// at the holder's call, and the page may be destroyed during either, so members are used
// afterwards only once self has been checked.
QCoro::Task<> HistoryDetailPage::cancel() {
    if (!cubit_ || !cancel_ || cancelling_ || cancelBusy()) co_return;
    const QPointer<HistoryDetailPage> self(this);
    // A copy of the shared pointer keeps the holder alive for this coroutine even if the page and
    // its own reference go away.
    auto cubit = cubit_;
    // The broadcast goes to its whole audience or to no one: one mis-click must not decide it.
    const QString when = notification_.scheduleAt ? longDateTime(*notification_.scheduleAt) : QString();
    QPointer<ModalSheet> question = askBeforeAction(
        this, {.title = i18n(QStringLiteral("platform_notification.cancel_scheduled_title")),
               .message = i18n(QStringLiteral("platform_notification.cancel_scheduled_body"),
                               {{QStringLiteral("title"), notification_.title.primary()}, {QStringLiteral("when"), when}}),
               .confirmText = i18n(QStringLiteral("platform_notification.cancel_scheduled_confirm")),
               .destructive = true,
               .cancelText = i18n(QStringLiteral("platform_notification.cancel_scheduled_keep"))});
    if (!question) co_return;
    auto answering = question->result();
    const bool confirmed = (co_await std::move(answering)).toBool();
    // Everything checked before the question is checked again, since another cancel may have
    // started while it was open. self is tested ahead of the members because the operands run left
    // to right.
    if (!confirmed || !self || cancelling_ || cancelBusy()) co_return;
    // Both flags must be set before the holder is called: its emits reach the listener during the
    // call, and the listener ignores a reload unless cancelling_ is already true.
    cancelling_ = true;
    reloadSeen_ = false;
    cancelError_->hide();
    render();
    co_await cubit->cancel(notification_.id);
    if (!self) co_return;
    cancelling_ = false;
    // The holder reloads only after a cancel that went through; a failed one records its text.
    const bool failed = !reloadSeen_ && cubit->state().status == ViewStatus::failure;
    if (failed) {
        cancelError_->setText(cubit->state().error.value_or(QStringLiteral("Something went wrong")));
        cancelError_->show();
        // cancelling_ was cleared after the holder's last emit, so the button needs this extra
        // redraw to become usable for another try.
        render();
        co_return;
    }
    // Reached when the broadcast was cancelled, even if the list could not be refreshed.
    if (Navigator *navigator = Navigator::of(this)) navigator->removePage(this);
}

QStringList HistoryDetailPage::badgeTexts() const {
    QStringList out;
    // Only direct children count, so a label nested inside a badge would not add a text of its
    // own.
    for (auto *label : badges_->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) out << label->text();
    return out;
}

QList<std::pair<QString, QString>> HistoryDetailPage::rows() const { return rows_; }

QList<std::pair<QString, QString>> HistoryDetailPage::resultTexts() const { return results_; }

} // namespace platform_notification
