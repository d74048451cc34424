/*
 * Shows the seller's plan as one of four stacked bodies and drives it from SubscriptionCubit's
 * state. The constructor builds the bodies, subscribes to the cubit and starts the first load;
 * from then on render picks the body for each state and rebuildList recreates the cards when their
 * data changed. Card clicks start detached coroutines that open a sheet or dialog, wait for the
 * answer and then call the cubit, whose new state comes back through render. Since the page can be
 * destroyed during such a wait, the coroutines hold it by QPointer and check it again after every
 * wait.
 */
#include "feature/subscription/presentation/subscription_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "feature/subscription/domain/repositories/subscription_repository.h"
#include "feature/subscription/presentation/seller_plan_cards.h"
#include "feature/subscription/presentation/seller_plan_sheets.h"
#include "feature/subscription/presentation/subscription_cubit.h"
#include "shared/snack.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace subscription {

namespace subscription_page_detail {

constexpr const char *kSellerPlanLog = "[SubscriptionPage]";
constexpr int kListMaxWidth = 920;

// Takes the key without its prefix: pt("title") looks up "subscription.title".
QString pt(const char *key) { return i18n(QStringLiteral("subscription.") + QLatin1String(key)); }

} // namespace subscription_page_detail

SubscriptionPage::SubscriptionPage(QWidget *parent) : QWidget(parent) {
    namespace d = subscription_page_detail;
    setObjectName(QStringLiteral("SubscriptionPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new CustomAppBar(d::pt("title"), {}, nullptr, this));

    stack_ = new QStackedWidget(this);
    loader_ = new QWidget(stack_);
    loader_->setObjectName(QStringLiteral("sellerPlanLoader"));
    auto *loaderLayout = new QVBoxLayout(loader_);
    loaderLayout->addWidget(new BusySpinner(32, sellerPrimaryColor(), loader_), 0, Qt::AlignCenter);
    stack_->addWidget(loader_);

    errorRetry_ = new QWidget(stack_);
    errorRetry_->setObjectName(QStringLiteral("SellerErrorRetry"));
    auto *errorLayout = new QVBoxLayout(errorRetry_);
    errorLayout->setContentsMargins(32, 32, 32, 32);
    errorLayout->setSpacing(12);
    errorLayout->addStretch(1);
    auto *icon = new QLabel(errorRetry_);
    icon->setPixmap(materialGlyphIcon(QChar(0xE648), QColor(0x9E, 0x9E, 0x9E), 56).pixmap(56, 56));
    errorLayout->addWidget(icon, 0, Qt::AlignHCenter);
    errorText_ = new QLabel(errorRetry_);
    errorText_->setObjectName(QStringLiteral("sellerPlanError"));
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(errorText_);
    auto *retry = new QPushButton(d::pt("retry"), errorRetry_);
    retry->setObjectName(QStringLiteral("sellerPlanRetry"));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setMinimumHeight(40);
    retry->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 8px 24px; font-weight: 600; }")
                             .arg(sellerPrimaryColor().name()));
    // This handler uses cubit_ without a check, which holds because the button is hidden whenever
    // the constructor ends without a cubit.
    connect(retry, &QPushButton::clicked, this, [this] { detached(cubit_->load(), subscription_page_detail::kSellerPlanLog); });
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    stack_->addWidget(errorRetry_);

    nothing_ = new QWidget(stack_);
    stack_->addWidget(nothing_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("sellerPlanScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // An empty widget fills the scroll area until the first rebuildList swaps in the real list.
    scroll_->setWidget(new QWidget(scroll_));
    refreshController_ = new EasyRefreshController(this);
    refresher_ = new EasyRefresher(refreshController_, scroll_, EasyRefresher::Options{}, stack_);
    refresher_->setObjectName(QStringLiteral("sellerPlanRefresher"));
    // The pull gesture is completed as soon as the load has been started, not when it has
    // answered; the new data arrives later through render.
    refresher_->setOnRefresh([this] {
        detached(cubit_->load(), subscription_page_detail::kSellerPlanLog);
        refreshController_->refreshCompleted();
    });
    stack_->addWidget(refresher_);
    layout->addWidget(stack_, 1);

    // Without a repository cubit_ stays null for the life of the page. The error body is shown
    // with fixed text, and the retry button is hidden because there is nothing to load from.
    if (!sl.isRegistered<SubscriptionRepository>()) {
        qWarning().noquote() << d::kSellerPlanLog << "no plan repository registered";
        errorText_->setText(i18n(QStringLiteral("common.error_occurred")));
        retry->hide();
        stack_->setCurrentWidget(errorRetry_);
        return;
    }
    // The listener is attached before the load starts, so the loading state is not missed.
    cubit_ = std::make_shared<SubscriptionCubit>(sl.get<SubscriptionRepository>());
    cubit_->listen(this, [this](const auto &previous, const auto &now) { render(previous, now); });
    // The same state is passed twice, so no error or invoice counts as new. With the default state
    // this shows the empty body until the load reports that it is running.
    render(cubit_->state(), cubit_->state());
    detached(cubit_->load(), d::kSellerPlanLog);
}

SubscriptionPage::~SubscriptionPage() {
    // Running coroutines share ownership of the cubit, so it can outlive the page. Closing it
    // makes them stop at their next isClosed check instead of emitting or sending a further
    // request.
    if (cubit_) cubit_->close();
}

QWidget *SubscriptionPage::currentBody() const { return stack_->currentWidget(); }

// A status, once held, decides the body: a first load shows the loader and its failure the error
// page, but a later failed refresh keeps the list and only shows a snack. Errors are compared with
// the previous state so that one failure is not announced again by unrelated changes. Since each
// request clears the error when it starts, the same text can be announced again after a second
// failure.
void SubscriptionPage::render(const SubscriptionState &previous, const SubscriptionState &state) {
    if (state.isLoading && !state.status) {
        stack_->setCurrentWidget(loader_);
    } else if (state.error && !state.status) {
        errorText_->setText(*state.error);
        stack_->setCurrentWidget(errorRetry_);
    } else if (!state.status) {
        // Neither loading, failed nor loaded, as in the state before the first load.
        stack_->setCurrentWidget(nothing_);
    } else {
        // Only the fields the cards are built from are compared. A change of isLoading or error
        // alone keeps the existing widgets.
        const bool changed = !rendered_ || rendered_->status != state.status || rendered_->plans != state.plans ||
                             rendered_->isSubmitting != state.isSubmitting;
        if (changed) rebuildList(state);
        stack_->setCurrentWidget(refresher_);
        // A failed refresh, upgrade request or renewal stop while the plan is on show.
        if (state.error && state.error != previous.error) showSnack(this, *state.error);
    }
    // Each new invoice opens its sheet once: taken from the holder first, then shown.
    if (state.justCreatedInvoice && state.justCreatedInvoice != previous.justCreatedInvoice) {
        // Copied first, because consuming the event emits a state without the invoice and the
        // sheet must not depend on the old state still being there.
        const PlanInvoice invoice = *state.justCreatedInvoice;
        cubit_->consumeInvoiceEvent();
        openInvoice(invoice);
    }
}

void SubscriptionPage::rebuildList(const SubscriptionState &state) {
    namespace d = subscription_page_detail;
    // The snapshot is what render compares the next state with, so it must be replaced on every
    // rebuild. It also marks that a list has been built at all.
    rendered_ = std::make_unique<SubscriptionState>(state);
    const auto &status = *state.status;
    // On a wide window the list keeps a readable width, centred.
    auto *outer = new QWidget;
    outer->setObjectName(QStringLiteral("sellerPlanList"));
    auto *centre = new QHBoxLayout(outer);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(outer);
    content->setMaximumWidth(d::kListMaxWidth);
    // The side stretches have factor 0 and the content 1, so the content takes the full width
    // until it reaches its maximum. In an area 1200 pixels wide it stops at 920, and the other 280
    // are split into 140 on each side.
    centre->addStretch(0);
    centre->addWidget(content, 1);
    centre->addStretch(0);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(14);
    // The card callbacks hold the page weakly and do nothing once it is gone.
    QPointer<SubscriptionPage> self(this);
    if (status.isPastDue()) column->addWidget(new SellerPastDueBanner(status, content));
    column->addWidget(new SellerCurrentPlanCard(status, state.plans, [self] {
        if (self) self->confirmCancel();
    }, content));
    column->addWidget(new SellerUsageCard(status.usage, content));
    if (status.pendingInvoice) {
        auto *card = new SellerPendingInvoiceCard(*status.pendingInvoice, content);
        // Captured by value, since the status this comes from belongs to a state that later emits
        // replace.
        const PlanInvoice invoice = *status.pendingInvoice;
        connect(card, &SellerPendingInvoiceCard::clicked, this, [self, invoice] {
            if (self) self->openInvoice(invoice);
        });
        column->addWidget(card);
    }
    auto *heading = new QLabel(d::pt("choose_plan"), content);
    heading->setObjectName(QStringLiteral("choosePlanHeading"));
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("font-weight: 800; font-size: 17px; margin-top: 6px;"));
    column->addWidget(heading);
    for (const auto &plan : state.plans) {
        // The plan is copied into the callback because the loop variable only refers to the
        // state's list. The card receives isSubmitting when it is built, which is why render
        // treats a change of that flag as a reason to rebuild.
        column->addWidget(new SellerPlanCard(plan, status, state.isSubmitting, [self, plan] {
            if (self) self->openUpgrade(plan);
        }, content));
    }
    column->addStretch(1);
    // The old list may be the sender of what led here: it goes once the event is done.
    if (QWidget *old = scroll_->takeWidget()) old->deleteLater();
    // The scroll area takes ownership of the new list here. The old one has to be taken out
    // beforehand, because setWidget deletes the widget it replaces at once, perhaps while a click
    // on one of its cards is still being handled.
    scroll_->setWidget(outer);
}

void SubscriptionPage::openUpgrade(const StorePlanDef &plan) {
    // The lambda captures nothing and gets everything as parameters. Coroutine parameters are
    // copied into the coroutine's frame, whereas captures would live in the lambda object, which
    // is gone when openUpgrade returns at the first wait.
    auto run = [](QPointer<SubscriptionPage> self, std::shared_ptr<SubscriptionCubit> cubit, StorePlanDef chosen) -> QCoro::Task<> {
        QPointer<ModalSheet> sheet = ModalSheet::show(self, new SellerUpgradeSheet(chosen), {.showDragHandle = true});
        if (!sheet) co_return;
        const QVariant answer = co_await sheet->result();
        const QString interval = answer.toString();
        // Page and cubit are checked again because either may have ended while the sheet was open.
        // An invalid answer becomes an empty string, which is neither interval, so no request is
        // made.
        if (!self || cubit->isClosed() || (interval != QLatin1String("month") && interval != QLatin1String("year"))) co_return;
        // A new request cancels the unpaid invoice, which the seller may have paid already: ask first.
        const auto &status = cubit->state().status;
        // The status is read only after the interval has been chosen, so an invoice that appeared
        // while the sheet was open is asked about too.
        if (status && status->pendingInvoice) {
            const PlanInvoice unpaid = *status->pendingInvoice;
            // These values fill both the message and the tooltip of the confirm button. The tier
            // is shown in capitals, so "pro" reads "PRO".
            const QVariantMap names{{QStringLiteral("reference"), unpaid.reference},
                                    {QStringLiteral("tier"), unpaid.tier.toUpper()},
                                    {QStringLiteral("amount"), sellerPlanPrice(unpaid.amount)}};
            QPointer<ModalSheet> question = askBeforeAction(
                self, {.title = i18n(QStringLiteral("subscription.replace_invoice_title")),
                       .message = i18n(QStringLiteral("subscription.replace_invoice_body"), names),
                       .confirmText = i18n(QStringLiteral("subscription.replace_invoice_confirm")),
                       .destructive = true,
                       .cancelText = i18n(QStringLiteral("subscription.keep_invoice"))});
            if (!question) co_return;
            // The button stays short enough for the dialog; the message above names the invoice.
            if (auto *confirm = question->content()->findChild<QPushButton *>(QStringLiteral("actionConfirm")))
                confirm->setToolTip(i18n(QStringLiteral("subscription.replace_invoice_confirm_hint"), names));
            const QVariant replace = co_await question->result();
            // Only an explicit true goes on. An invalid answer converts to false, which leaves the
            // unpaid invoice as it is.
            if (!self || cubit->isClosed() || replace.toBool() != true) co_return;
        }
        // The cubit ignores this call if another write is running. A failure does not come back
        // here but arrives as an error in the state, which render announces.
        co_await cubit->requestUpgrade(chosen.tier, interval);
    };
    // The coroutine gets its own share of the cubit, so the cubit pointer stays valid after the
    // page is destroyed.
    detached(run(QPointer<SubscriptionPage>(this), cubit_, plan), subscription_page_detail::kSellerPlanLog);
}

// Reached in two ways: from render, once for a newly made invoice, and from a click on the pending
// invoice card, as often as the seller likes.
void SubscriptionPage::openInvoice(const PlanInvoice &invoice) {
    ModalSheet::show(this, new SellerInvoiceSheet(invoice), {.showDragHandle = true, .scrollControlled = true});
}

void SubscriptionPage::confirmCancel() {
    // Built like the coroutine in openUpgrade, with parameters instead of captures so that they
    // last through the wait.
    auto run = [](QPointer<SubscriptionPage> self, std::shared_ptr<SubscriptionCubit> cubit) -> QCoro::Task<> {
        namespace d = subscription_page_detail;
        // The texts are looked up once and copied into the builder callbacks below, which create
        // the labels under the parent they are given.
        const QString title = d::pt("cancel_title");
        const QString message = d::pt("cancel_body");
        QPointer<ModalSheet> dialog = showConfirmDialog(self, {.objectName = QStringLiteral("SellerCancelRenewalDialog"),
                                                               .title = [title](QWidget *parent) {
                                                                   auto *label = new QLabel(title, parent);
                                                                   label->setWordWrap(true);
                                                                   return label;
                                                               },
                                                               .message = [message](QWidget *parent) {
                                                                   auto *label = new QLabel(message, parent);
                                                                   label->setWordWrap(true);
                                                                   return label;
                                                               },
                                                               .cancelText = d::pt("keep_plan"),
                                                               .confirmText = d::pt("confirm_cancel"),
                                                               .cancelName = QStringLiteral("keepPlan"),
                                                               .confirmName = QStringLiteral("confirmCancelRenewal"),
                                                               .confirmColor = QColor(0xE5, 0x39, 0x35),
                                                               .onConfirmColor = Qt::white});
        if (!dialog) co_return;
        const QVariant answer = co_await dialog->result();
        // Renewal is stopped only on an explicit true, and only while both the page and the cubit
        // are still in use.
        if (!self || cubit->isClosed() || answer.toBool() != true) co_return;
        co_await cubit->cancelAutoRenew();
    };
    detached(run(QPointer<SubscriptionPage>(this), cubit_), subscription_page_detail::kSellerPlanLog);
}

} // namespace subscription

#include "moc_subscription_page.cpp"
