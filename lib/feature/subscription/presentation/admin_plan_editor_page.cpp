/*
 * Shows the plan tiers as cards, with buttons to create, edit and delete them. The page listens to
 * its cubit and builds the cards anew for each state. The form it opens gets the same cubit, so a
 * save made there reaches this list without a message between the two pages. A deletion asks in a
 * dialog first and then runs through the cubit. Without a registered repository the page is just
 * an error view.
 */
#include "feature/subscription/presentation/admin_plan_editor_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "feature/subscription/domain/repositories/admin_subscription_repository.h"
#include "feature/subscription/presentation/admin_plan_editor_cubit.h"
#include "feature/subscription/presentation/plan_form_page.h"
#include "feature/subscription/presentation/plan_formats.h"
#include "feature/subscription/presentation/plan_widgets.h"
#include "shared/snack.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace subscription {

namespace plan_editor_detail {

constexpr const char *kEditorLog = "[AdminPlanEditorPage]";

// Looks the key up under the editor's own prefix: "title" reads subscription_admin.editor.title.
QString t(const char *key, const QVariantMap &args = {}) {
    return i18n(QStringLiteral("subscription_admin.editor.") + QLatin1String(key), args);
}

QWidget *stat(const QString &label, const QString &value, QWidget *parent) {
    // The label text is rich text, so both parts are escaped; an angle bracket or ampersand in a
    // value would otherwise be read as markup.
    auto *box = new QLabel(QStringLiteral("<span style='color:#757575'>%1&nbsp;&nbsp;</span><b>%2</b>")
                               .arg(label.toHtmlEscaped(), value.toHtmlEscaped()),
                           parent);
    box->setObjectName(QStringLiteral("planStat"));
    box->setStyleSheet(QStringLiteral("QLabel { background: #ECEFF1; border-radius: 8px; padding: 4px 8px; }"));
    return box;
}

} // namespace plan_editor_detail

AdminPlanEditorPage::AdminPlanEditorPage(QWidget *parent) : QWidget(parent) {
    namespace d = plan_editor_detail;
    setObjectName(QStringLiteral("AdminPlanEditorPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new CustomAppBar(d::t("title"), {}, nullptr, this));
    // Without the repository the constructor ends here: cubit_ and the widget pointers stay null,
    // and newTierButton() answers null. The destructor checks cubit_ for this case.
    if (!sl.isRegistered<AdminSubscriptionRepository>()) {
        layout->addWidget(new ErrorView(i18n(QStringLiteral("common.error_occurred")), {}, this), 1);
        return;
    }
    cubit_ = std::make_shared<AdminPlanEditorCubit>(sl.get<AdminSubscriptionRepository>());

    loader_ = new QWidget(this);
    auto *loaderLayout = new QVBoxLayout(loader_);
    loaderLayout->addWidget(new BusySpinner(32, QColor(0x15, 0x65, 0xC0), loader_), 0, Qt::AlignCenter);
    // The loader and the scroll area both take stretch 1. render() shows one of them at a time, so
    // the visible one fills the page above the footer.
    layout->addWidget(loader_, 1);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    auto *note = mutedLabel(d::t("note"), content);
    note->setObjectName(QStringLiteral("editorNote"));
    column->addWidget(note);
    // The cards have a host and layout of their own, so render() can clear them without touching
    // the note above or the spacing below.
    auto *cardsHost = new QWidget(content);
    cards_ = new QVBoxLayout(cardsHost);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(12);
    column->addWidget(cardsHost);
    column->addSpacing(80);
    column->addStretch(1);
    scroll->setWidget(content);
    scroll_ = scroll;
    layout->addWidget(scroll, 1);

    newTier_ = new QPushButton(planIcon(QChar(0xE145), Qt::white), d::t("new_tier"), this);
    newTier_->setObjectName(QStringLiteral("newTierButton"));
    newTier_->setMinimumHeight(48);
    newTier_->setStyleSheet(QStringLiteral("QPushButton { background: #1565C0; color: white; border: none; border-radius: 16px; padding: 0 20px; font-weight: 700; }"));
    connect(newTier_, &QPushButton::clicked, this, [this] { openForm(nullptr); });
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 8, 16, 16);
    footer->addStretch(1);
    footer->addWidget(newTier_);
    layout->addLayout(footer);

    // The listener is attached before load() is called, so the states the load emits reach
    // render(). The direct call draws the initial state; as it passes the same state twice, it
    // cannot show an error message.
    cubit_->listen(this, [this](const auto &previous, const auto &now) { render(previous, now); });
    render(cubit_->state(), cubit_->state());
    detached(cubit_->load(), d::kEditorLog);
}

// The form and a running deletion hold the cubit too, so it can outlive the page. Closing it makes
// a load that is still running drop its answer.
AdminPlanEditorPage::~AdminPlanEditorPage() {
    if (cubit_) cubit_->close();
}

void AdminPlanEditorPage::render(const AdminPlanEditorState &previous, const AdminPlanEditorState &state) {
    namespace d = plan_editor_detail;
    // Shown only when the error changes, so later states that still carry it do not repeat the
    // message. The cubit clears the error before each new attempt, so the same failure a second
    // time is shown again.
    if (state.error && !state.error->isEmpty() && state.error != previous.error) showSnack(this, *state.error);
    // The spinner takes the page only while there are no tiers yet. A reload with cards on screen
    // leaves them visible.
    const bool onlyLoader = state.isLoading && state.plans.isEmpty();
    loader_->setVisible(onlyLoader);
    scroll_->setVisible(!onlyLoader);
    clearLayout(cards_);
    for (const auto &plan : state.plans) {
        auto *card = planCard(scroll_);
        card->setProperty("planId", plan.id);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(16, 16, 16, 16);
        auto *head = new QHBoxLayout;
        head->addWidget(tierBadge(plan.tier, plan.name, card));
        if (!plan.isActive) head->addWidget(statusBadge(QStringLiteral("expired"), card));
        head->addStretch(1);
        auto *price = new QLabel(planMoney(plan.monthlyPrice) + d::t("per_month"), card);
        price->setObjectName(QStringLiteral("planPrice"));
        price->setStyleSheet(QStringLiteral("font-weight: 800; font-size: 16px;"));
        head->addWidget(price);
        column->addLayout(head);
        if (!plan.tagline.isEmpty()) column->addWidget(mutedLabel(plan.tagline, card));
        auto *stats = new QHBoxLayout;
        stats->addWidget(d::stat(d::t("products"), limitLabel(plan.limits.productLimit), card));
        stats->addWidget(d::stat(d::t("notifs"), limitLabel(plan.limits.followerNotificationsPerMonth), card));
        stats->addWidget(d::stat(d::t("banners"), QString::number(plan.limits.bannerLimit), card));
        stats->addWidget(d::stat(d::t("analytics"), levelLabel(plan.limits.analytics), card));
        stats->addWidget(d::stat(d::t("subscribers"), QString::number(plan.subscriberCount), card));
        stats->addStretch(1);
        column->addLayout(stats);
        auto *actions = new QHBoxLayout;
        // A system tier gets no delete button; the stretch below still keeps the edit button at
        // the right.
        if (!plan.isSystem) {
            auto *remove = new QPushButton(planIcon(QChar(0xE872), QColor(0xC6, 0x28, 0x28)), d::t("delete"), card);
            remove->setObjectName(QStringLiteral("deletePlan"));
            remove->setFlat(true);
            remove->setStyleSheet(QStringLiteral("color: #C62828;"));
            // The plan is captured by value, because the loop's reference points into a state that
            // may be replaced before the button is pressed.
            connect(remove, &QPushButton::clicked, this, [this, plan] { confirmDelete(plan); });
            actions->addWidget(remove);
        }
        actions->addStretch(1);
        auto *edit = new QPushButton(planIcon(QChar(0xE3C9), QColor(0x15, 0x65, 0xC0)), d::t("edit"), card);
        edit->setObjectName(QStringLiteral("editPlan"));
        edit->setStyleSheet(QStringLiteral("QPushButton { background: #E3F2FD; color: #1565C0; border: none; border-radius: 16px; padding: 6px 16px; }"));
        // The pointer refers to the lambda's own copy and is good only for the length of this
        // call; openForm() copies what it points to.
        connect(edit, &QPushButton::clicked, this, [this, plan] { openForm(&plan); });
        actions->addWidget(edit);
        column->addLayout(actions);
        cards_->addWidget(card);
    }
}

// A null plan opens the form for a new tier. Otherwise the plan is copied before the push, so the
// page builder does not depend on the caller's pointer. Without a navigator nothing happens.
void AdminPlanEditorPage::openForm(const AdminPlanConfig *plan) {
    auto *navigator = Navigator::of(this);
    if (!navigator) return;
    std::optional<AdminPlanConfig> chosen;
    if (plan) chosen = *plan;
    navigator->push(PageRoute{{QStringLiteral("/subscriptions-admin/plans/form"), {}},
                              [cubit = cubit_, chosen](QWidget *parent) { return new PlanFormPage(cubit, chosen, parent); }});
}

void AdminPlanEditorPage::confirmDelete(const AdminPlanConfig &plan) {
    // The lambda captures nothing and takes everything as parameters. Parameters are copied into
    // the coroutine's frame, while captures would live in the lambda object, which is gone once
    // confirmDelete() returns and the dialog is still open.
    auto run = [](QPointer<AdminPlanEditorPage> self, std::shared_ptr<AdminPlanEditorCubit> cubit, AdminPlanConfig plan) -> QCoro::Task<> {
        namespace d = plan_editor_detail;
        const QString title = d::t("delete_title", {{QStringLiteral("name"), plan.name}});
        // The question depends on the count this card was built with: 0 gives the plain text, 3
        // gives the one that names "3" subscribers.
        const QString message = plan.subscriberCount == 0
                                    ? d::t("delete_custom")
                                    : d::t("delete_has_subscribers", {{QStringLiteral("count"), QString::number(plan.subscriberCount)}});
        QPointer<ModalSheet> dialog = showConfirmDialog(
            self, {.objectName = QStringLiteral("DeletePlanDialog"),
                   .title = [title](QWidget *parent) { return new QLabel(title, parent); },
                   .message = [message](QWidget *parent) {
                       auto *label = new QLabel(message, parent);
                       label->setWordWrap(true);
                       return label;
                   },
                   .cancelText = i18n(QStringLiteral("subscription_admin.cancel")),
                   .confirmText = d::t("delete"),
                   .cancelName = QStringLiteral("deletePlanCancel"),
                   .confirmName = QStringLiteral("deletePlanConfirm"),
                   .confirmColor = QColor(0xC6, 0x28, 0x28),
                   .onConfirmColor = Qt::white});
        if (!dialog) co_return;
        const QVariant answer = co_await dialog->result();
        // The page may have gone while the dialog was open. An answer without a value converts to
        // false, so it counts as a refusal.
        if (!self || answer.toBool() != true) co_return;
        // The coroutine's own pointer keeps the cubit alive if the page goes during the request.
        // Failures are not reported here: they land in the state's error, which render() shows. If
        // the deletion succeeds and only the reload fails, both messages are raised.
        const bool deleted = co_await cubit->deletePlan(plan.id);
        if (deleted && self) showSnack(self, d::t("deleted"), std::chrono::seconds(4));
    };
    detached(run(QPointer<AdminPlanEditorPage>(this), cubit_, plan), plan_editor_detail::kEditorLog);
}

} // namespace subscription

#include "moc_admin_plan_editor_page.cpp"
