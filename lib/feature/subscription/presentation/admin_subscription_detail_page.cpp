/*
 * Shows one store's subscription as a scrolling column of cards and keeps it in step with a shared
 * cubit. The page looks up the repository, builds the cubit and the view on it, and only then
 * starts the first load, so the view is already listening when results arrive. Each state goes
 * through render(), which picks loader, failure text or list, and hands a changed detail to
 * rebuildList(). That discards the old cards and builds new ones with the free functions below,
 * which keep no state of their own. Changes come back the same way: the manual tools share the
 * cubit, and its next state redraws the screen.
 */
#include "feature/subscription/presentation/admin_subscription_detail_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/list_state_views.h"
#include "feature/subscription/domain/repositories/admin_subscription_repository.h"
#include "feature/subscription/presentation/admin_subscription_detail_cubit.h"
#include "feature/subscription/presentation/plan_formats.h"
#include "feature/subscription/presentation/plan_manual_controls.h"
#include "feature/subscription/presentation/plan_widgets.h"
#include "shared/snack.h"

#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace subscription {

namespace admin_detail_page_detail {

constexpr const char *kDetailLog = "[AdminSubscriptionDetailPage]";
constexpr int kListMaxWidth = 880;

// Turns the stored status into display text. An unknown status is returned unchanged, so a new one
// shows up as its raw word and not as a blank.
QString planStatusLabel(const QString &status) {
    if (status == QLatin1String("active")) return QStringLiteral("Active");
    if (status == QLatin1String("past_due")) return QStringLiteral("Past due");
    if (status == QLatin1String("suspended")) return QStringLiteral("Suspended");
    if (status == QLatin1String("expired")) return QStringLiteral("Expired");
    return status;
}

// Returns the label it was given, so a label can be created, named, styled and added in one
// expression. An empty style leaves the label's present style sheet alone; any other replaces it
// whole.
QLabel *named(QLabel *label, const QString &name, const QString &style = {}) {
    label->setObjectName(name);
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

QLabel *heading(const QString &text, QWidget *parent) {
    return named(new QLabel(text, parent), QStringLiteral("cardHeading"), QStringLiteral("font-weight: 700; font-size: 15px;"));
}

// The style set here takes the place of any sheet mutedLabel() gave the label, because
// setStyleSheet() replaces and does not append.
QLabel *smallMuted(const QString &text, const QString &name, QWidget *parent) {
    auto *label = mutedLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
    return label;
}

// Gives back two things: the frame as the result and, through `layout`, the column already
// installed on it. Callers fill that column and then add the frame to the page. The frame belongs
// to `parent`, so deleting it takes its contents along.
QFrame *card(const QString &name, QWidget *parent, QVBoxLayout **layout) {
    auto *frame = planCard(parent);
    frame->setObjectName(name);
    *layout = new QVBoxLayout(frame);
    (*layout)->setContentsMargins(16, 16, 16, 16);
    (*layout)->setSpacing(8);
    return frame;
}

QWidget *ownerCard(const DetailStore &store, QWidget *parent) {
    QVBoxLayout *outer = nullptr;
    auto *frame = card(QStringLiteral("detailOwnerCard"), parent, &outer);
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(storeAvatar(store.name, 48, frame), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(named(new QLabel(store.name, frame), QStringLiteral("detailStoreName"), QStringLiteral("font-size: 18px; font-weight: 800;")));
    column->addWidget(smallMuted(store.code, QStringLiteral("detailStoreCode"), frame));
    // An owner without a name, e-mail or phone simply gets a shorter card. The name is a plain
    // string and is tested for being empty, while the other two are optionals and are tested for
    // being present.
    if (!store.ownerName.isEmpty()) column->addWidget(named(new QLabel(store.ownerName, frame), QStringLiteral("detailOwnerName")));
    if (store.ownerEmail) column->addWidget(smallMuted(*store.ownerEmail, QStringLiteral("detailOwnerEmail"), frame));
    if (store.ownerPhone) column->addWidget(smallMuted(*store.ownerPhone, QStringLiteral("detailOwnerPhone"), frame));
    row->addLayout(column, 1);
    outer->addLayout(row);
    return frame;
}

// `extra` is appended after the white colour, and in a style sheet the later declaration wins.
// planRow() relies on this order to replace plain white with a slightly translucent one for its
// captions.
QLabel *whiteLabel(const QString &text, const QString &name, const QString &extra, QWidget *parent) {
    return named(new QLabel(text, parent), name, QStringLiteral("color: white; background: transparent; ") + extra);
}

// The stretch on the caption pushes the value to the right edge. The caption's object name is
// derived from the value's: `detailRenews` gets `detailRenewsLabel`, so both can be found
// separately.
void planRow(QVBoxLayout *layout, const QString &label, const QString &value, const QString &name, QWidget *parent) {
    auto *row = new QHBoxLayout;
    row->addWidget(whiteLabel(label, name + QStringLiteral("Label"), QStringLiteral("color: rgba(255,255,255,220);"), parent), 1);
    row->addWidget(whiteLabel(value, name, QStringLiteral("font-weight: 700;"), parent));
    layout->addLayout(row);
}

// The plan on the tier's colour.
QWidget *detailPlanCard(const DetailPlan &plan, QWidget *parent) {
    const QColor colour(tierColour(plan.tier));
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("detailPlanCard"));
    // Also keeps the colour as a property in #rrggbb form, so it can be read from the widget
    // without parsing the style sheet.
    frame->setProperty("tierColour", colour.name());
    // The rule is tied to the object name because QLabel is itself a QFrame: a bare QFrame rule
    // would paint the gradient behind each label in the card too. The gradient runs from the full
    // colour to the same colour at alpha 191, about 75 percent opaque.
    frame->setStyleSheet(QStringLiteral("QFrame#detailPlanCard { border-radius: 18px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                        " stop:0 %1, stop:1 rgba(%2,%3,%4,191)); }")
                             .arg(colour.name())
                             .arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue()));
    auto *shadow = new QGraphicsDropShadowEffect(frame);
    QColor glow = colour;
    glow.setAlpha(90);
    shadow->setColor(glow);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 6);
    // The frame takes ownership of the effect, so the shadow goes when a rebuild deletes the card.
    frame->setGraphicsEffect(shadow);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(8);
    auto *top = new QHBoxLayout;
    // A plan without a display name falls back to its tier code in capitals, so `pro` becomes
    // `PRO` and the title is not left blank.
    top->addWidget(whiteLabel(plan.tierName.isEmpty() ? plan.tier.toUpper() : plan.tierName, QStringLiteral("detailPlanTitle"),
                              QStringLiteral("font-size: 22px; font-weight: 900;"), frame),
                   1);
    top->addWidget(named(new QLabel(planStatusLabel(plan.status), frame), QStringLiteral("detailPlanStatus"),
                         QStringLiteral("color: white; font-weight: 700; background: rgba(255,255,255,60); border-radius: 12px; padding: 3px 12px;")));
    layout->addLayout(top);
    planRow(layout, QStringLiteral("Renews / ends"), planDate(plan.currentPeriodEnd), QStringLiteral("detailRenews"), frame);
    // Needs both the past-due status and a date. A grace date still stored on an active plan is
    // not shown.
    if (plan.status == QLatin1String("past_due") && plan.graceUntil)
        planRow(layout, QStringLiteral("Grace until"), planDate(plan.graceUntil), QStringLiteral("detailGrace"), frame);
    planRow(layout, QStringLiteral("Auto-renew"), plan.autoRenew ? QStringLiteral("On") : QStringLiteral("Off"), QStringLiteral("detailAutoRenew"), frame);
    // Appears only when the tier in force differs from the one on the plan. With tier `pro` and
    // effective tier `basic` the title stays with pro and this row reads BASIC; when they agree
    // the row would say nothing new.
    if (plan.effectiveTier != plan.tier)
        planRow(layout, QStringLiteral("Effective tier"), plan.effectiveTier.toUpper(), QStringLiteral("detailEffectiveTier"), frame);
    // Follows the separate `suspended` flag and not the status text, so the box can stand beside
    // any status in the pill above.
    if (plan.suspended) {
        auto *box = new QFrame(frame);
        box->setObjectName(QStringLiteral("detailSuspended"));
        box->setStyleSheet(QStringLiteral("QFrame#detailSuspended { background: rgba(255,255,255,50); border-radius: 10px; }"));
        auto *boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(12, 8, 12, 8);
        auto *icon = new QLabel(box);
        icon->setPixmap(planIcon(QChar(0xE14B), Qt::white).pixmap(18, 18));
        icon->setStyleSheet(QStringLiteral("background: transparent;"));
        // A reason that is present but empty counts as none; otherwise the text would end right
        // after the colon.
        const bool reasoned = plan.suspendedReason && !plan.suspendedReason->isEmpty();
        auto *text = whiteLabel(reasoned ? QStringLiteral("Suspended: ") + *plan.suspendedReason : QStringLiteral("Store is suspended"),
                                QStringLiteral("detailSuspendedText"), {}, box);
        text->setWordWrap(true);
        boxLayout->addWidget(icon, 0, Qt::AlignTop);
        boxLayout->addWidget(text, 1);
        layout->addWidget(box);
    }
    return frame;
}

QWidget *usageCard(const DetailUsage &usage, QWidget *parent) {
    QVBoxLayout *layout = nullptr;
    auto *frame = card(QStringLiteral("detailUsageCard"), parent, &layout);
    layout->addWidget(heading(QStringLiteral("Usage this month"), frame));
    auto *products = new UsageMeter(QStringLiteral("Products"), usage.products, usage.productLimit, frame);
    products->setObjectName(QStringLiteral("productsMeter"));
    auto *notifications =
        new UsageMeter(QStringLiteral("Follower notifications"), usage.followerNotifications, usage.followerNotificationLimit, frame);
    notifications->setObjectName(QStringLiteral("notificationsMeter"));
    layout->addWidget(products);
    layout->addWidget(notifications);
    return frame;
}

// Every badge gets the object name `invoiceTier`, so it is found by its row and not by a unique
// name. The tint is the tier colour at alpha 31, about 12 percent, and the border the same at 128,
// about half. The repeated %2 to %4 are fine, as one arg() call fills every place with its number.
QLabel *detailTierBadge(const QString &tier, QWidget *parent) {
    const QColor colour(tierColour(tier));
    auto *badge = named(new QLabel(tier.toUpper(), parent), QStringLiteral("invoiceTier"),
                        QStringLiteral("QLabel { color: %1; font-weight: 800; letter-spacing: 0.4px; border-radius: 8px; padding: 2px 8px;"
                                       " background: rgba(%2,%3,%4,31); border: 1px solid rgba(%2,%3,%4,128); }")
                            .arg(colour.name())
                            .arg(colour.red())
                            .arg(colour.green())
                            .arg(colour.blue()));
    badge->setProperty("tierColour", colour.name());
    return badge;
}

QWidget *invoicesCard(const QList<PlanInvoice> &invoices, QWidget *parent) {
    QVBoxLayout *layout = nullptr;
    auto *frame = card(QStringLiteral("detailInvoicesCard"), parent, &layout);
    layout->addWidget(heading(QStringLiteral("Payment records"), frame));
    if (invoices.isEmpty()) layout->addWidget(named(mutedLabel(QStringLiteral("No invoices yet"), frame), QStringLiteral("noInvoices"), QStringLiteral("color: #757575;")));
    // All rows carry the same object names, in the order of the list as received; nothing is
    // sorted here.
    for (const auto &invoice : invoices) {
        auto *row = new QWidget(frame);
        row->setObjectName(QStringLiteral("invoiceRow"));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 6, 0, 6);
        rowLayout->setSpacing(12);
        rowLayout->addWidget(detailTierBadge(invoice.tier, row), 0, Qt::AlignVCenter);
        auto *middle = new QVBoxLayout;
        middle->setSpacing(2);
        middle->addWidget(named(new QLabel(invoice.reference, row), QStringLiteral("invoiceReference"), QStringLiteral("font-weight: 600;")));
        middle->addWidget(smallMuted(planDate(invoice.createdAt), QStringLiteral("invoiceDate"), row));
        rowLayout->addLayout(middle, 1);
        auto *right = new QVBoxLayout;
        right->setSpacing(2);
        auto *amount = named(new QLabel(planMoney(invoice.amount), row), QStringLiteral("invoiceAmount"), QStringLiteral("font-weight: 700;"));
        amount->setAlignment(Qt::AlignRight);
        // Only the exact word `paid` turns green. Any other status is grey and is shown as the raw
        // word, without going through planStatusLabel().
        const bool paid = invoice.status == QLatin1String("paid");
        auto *status = named(new QLabel(invoice.status, row), QStringLiteral("invoiceStatus"),
                             QStringLiteral("font-size: 12px; color: %1;").arg(paid ? QStringLiteral("#2E7D32") : QStringLiteral("#757575")));
        status->setAlignment(Qt::AlignRight);
        right->addWidget(amount);
        right->addWidget(status);
        rowLayout->addLayout(right);
        layout->addWidget(row);
    }
    return frame;
}

QWidget *timelineCard(const QList<TimelineEntry> &timeline, QWidget *parent) {
    QVBoxLayout *layout = nullptr;
    auto *frame = card(QStringLiteral("detailTimelineCard"), parent, &layout);
    layout->addWidget(heading(QStringLiteral("History"), frame));
    if (timeline.isEmpty())
        layout->addWidget(named(mutedLabel(QStringLiteral("No manual changes recorded"), frame), QStringLiteral("noTimeline"), QStringLiteral("color: #757575;")));
    for (const auto &entry : timeline) {
        auto *row = new QWidget(frame);
        row->setObjectName(QStringLiteral("timelineEntry"));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 4);
        rowLayout->setSpacing(12);
        auto *dot = new QLabel(row);
        // A radius of 5 on a 10 by 10 square makes the dot a full circle, so size and radius have
        // to change together.
        dot->setFixedSize(10, 10);
        dot->setStyleSheet(QStringLiteral("background: #1565C0; border-radius: 5px;"));
        rowLayout->addWidget(dot, 0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(named(new QLabel(actionLabel(entry.action), row), QStringLiteral("timelineAction"), QStringLiteral("font-weight: 700;")));
        // The arrow needs both ends. An entry with just one tier, or none, shows its action
        // without a tier line.
        if (entry.fromTier && entry.toTier)
            column->addWidget(named(mutedLabel(*entry.fromTier + QStringLiteral(" → ") + *entry.toTier, row), QStringLiteral("timelineTiers"),
                                    QStringLiteral("color: #757575;")));
        if (entry.note && !entry.note->isEmpty())
            column->addWidget(named(mutedLabel(*entry.note, row), QStringLiteral("timelineNote"), QStringLiteral("color: #757575;")));
        column->addWidget(smallMuted(entry.adminName + QStringLiteral(" · ") + planDate(entry.createdAt), QStringLiteral("timelineMeta"), row));
        rowLayout->addLayout(column, 1);
        layout->addWidget(row);
    }
    return frame;
}

} // namespace admin_detail_page_detail

SubscriptionDetailView::SubscriptionDetailView(std::shared_ptr<AdminSubscriptionDetailCubit> cubit, QString title, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("SubscriptionDetailView"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new CustomAppBar(std::move(title), {}, nullptr, this));

    // Loader, failure text and scroll area share the same place in the column, each with stretch
    // 1. Hidden widgets take no room in a layout, so the one that render() leaves visible fills
    // everything under the app bar.
    loader_ = new QWidget(this);
    loader_->setObjectName(QStringLiteral("detailLoader"));
    auto *loaderLayout = new QVBoxLayout(loader_);
    loaderLayout->addWidget(new BusySpinner(32, QColor(0x15, 0x65, 0xC0), loader_), 0, Qt::AlignCenter);
    layout->addWidget(loader_, 1);
    failed_ = new QLabel(QStringLiteral("Could not load subscription"), this);
    failed_->setObjectName(QStringLiteral("detailFailed"));
    failed_->setAlignment(Qt::AlignCenter);
    layout->addWidget(failed_, 1);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("detailScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    content_ = new QWidget(scroll_);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(16, 16, 16, 16);
    contentLayout_->setSpacing(14);
    // The layout has to be on `content_` before this call; Qt does not show contents whose layout
    // is added afterwards.
    scroll_->setWidget(content_);
    layout->addWidget(scroll_, 1);

    // Deliberately in no layout, because it must lie over the scroll area and not below it. Its
    // geometry is therefore copied by hand, in resizeEvent() and in render().
    dimmer_ = new QWidget(this);
    dimmer_->setObjectName(QStringLiteral("detailDimmer"));
    dimmer_->setAttribute(Qt::WA_StyledBackground);
    dimmer_->setStyleSheet(QStringLiteral("QWidget#detailDimmer { background: rgba(0,0,0,51); }"));
    auto *dimmerLayout = new QVBoxLayout(dimmer_);
    dimmerLayout->addWidget(new BusySpinner(32, Qt::white, dimmer_), 0, Qt::AlignCenter);
    dimmer_->hide();

    cubit_->listen(this, [this](const auto &previous, const auto &now) { render(previous, now); });
    // Draws the state the cubit already holds, which no listener call would bring. Passing it as
    // both previous and current means an error already in it does not count as new and raises no
    // snack.
    render(cubit_->state(), cubit_->state());
}

void SubscriptionDetailView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Keeps the cards centred at about kListMaxWidth. A width of 1200 gives (1200 - 880) / 2 = 160
    // on each side, while 900 would give 10 and is raised to the minimum of 16.
    const int side = std::max(16, (width() - admin_detail_page_detail::kListMaxWidth) / 2);
    contentLayout_->setContentsMargins(side, 16, side, 24);
    dimmer_->setGeometry(scroll_->geometry());
}

// Brings the widgets in line with one state. An error is announced only when it differs from the
// one in `previous`, so later states that still carry it, such as a change of a busy flag, do not
// repeat the snack.
void SubscriptionDetailView::render(const AdminSubscriptionDetailState &previous, const AdminSubscriptionDetailState &state) {
    if (state.error && state.error != previous.error) showSnack(this, *state.error);
    const bool hasDetail = state.detail.has_value();
    // Exactly one of the three is visible. Once a detail exists it stays on screen through reloads
    // and failures; the failure text needs both no detail and no load in progress.
    loader_->setVisible(state.isLoading && !hasDetail);
    failed_->setVisible(!state.isLoading && !hasDetail);
    scroll_->setVisible(hasDetail);
    // Comparing with the detail last drawn skips states where only a flag or the error changed.
    // Rebuilding on those would delete the manual tools in the middle of a change.
    if (hasDetail && state.detail != shown_) rebuildList(state);
    dimmer_->setGeometry(scroll_->geometry());
    dimmer_->setVisible(hasDetail && state.isSubmitting);
    if (dimmer_->isVisible()) dimmer_->raise();
}

void SubscriptionDetailView::rebuildList(const AdminSubscriptionDetailState &state) {
    namespace d = admin_detail_page_detail;
    // Recorded here so the next render() has something to compare with. Without it every state
    // would rebuild the whole list.
    shown_ = state.detail;
    clearLayout(contentLayout_);
    const auto &detail = *state.detail;
    contentLayout_->addWidget(d::ownerCard(detail.store, content_));
    contentLayout_->addWidget(d::detailPlanCard(detail.plan, content_));
    contentLayout_->addWidget(d::usageCard(detail.usage, content_));
    // A successful change can bring a new detail and so delete these very tools. The shared cubit
    // outlives them, and the QPointer to the view turns null if the view itself is deleted.
    contentLayout_->addWidget(new DetailManualTools(detail, cubit_, QPointer<QWidget>(this), content_));
    contentLayout_->addWidget(d::invoicesCard(detail.invoices, content_));
    contentLayout_->addWidget(d::timelineCard(detail.timeline, content_));
    contentLayout_->addStretch(1);
    showAdded(content_);
}

AdminSubscriptionDetailPage::AdminSubscriptionDetailPage(QString storeId, QString storeName, QWidget *parent)
    : QWidget(parent), storeId_(std::move(storeId)) {
    setObjectName(QStringLiteral("AdminSubscriptionDetailPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a repository the page shows an error and stops. `cubit_` and `view_` then stay null,
    // so view() returns null and callers must allow for it.
    if (!sl.isRegistered<AdminSubscriptionRepository>()) {
        qWarning().noquote() << admin_detail_page_detail::kDetailLog << "no plan repository registered";
        layout->addWidget(new ErrorView(i18n(QStringLiteral("common.error_occurred")), {}, this));
        return;
    }
    cubit_ = std::make_shared<AdminSubscriptionDetailCubit>(sl.get<AdminSubscriptionRepository>(), storeId_);
    view_ = new SubscriptionDetailView(cubit_, std::move(storeName), this);
    layout->addWidget(view_);
    detached(cubit_->load(), admin_detail_page_detail::kDetailLog);
}

AdminSubscriptionDetailPage::~AdminSubscriptionDetailPage() {
    // Null when the constructor stopped at the missing repository. Closing has to be explicit: the
    // view holds a share too, and child widgets are deleted only after this body, so giving up the
    // page's share would not end the cubit here.
    if (cubit_) cubit_->close();
}

} // namespace subscription

#include "moc_admin_subscription_detail_page.cpp"
