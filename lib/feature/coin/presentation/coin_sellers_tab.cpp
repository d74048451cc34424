/*
 * Looks up one store by its id, shows its coin activity and lets an admin change its coin policy.
 * The load button or the Return key runs loadStore(), which checks the id, asks for policy and
 * activity together and then builds the activity panel and the policy form into body_. save()
 * reads that form back, sends it for loadedId_ and loads again. policy_, activity_ and panel_
 * together decide whether showBody() keeps the body or clears it, so loadStore() has to reset
 * panel_ before it rebuilds. Both coroutines watch the tab through a QPointer, since it can be
 * closed while they wait.
 */
#include "feature/coin/presentation/coin_sellers_tab.h"

#include "core/i18n/i18n.h"
#include "feature/coin/presentation/coin_config_form.h"
#include "core/widgets/number_input.h"
#include "core/state/detached.h"
#include "core/state/when_all.h"
#include "core/theme/app_theme.h"
#include "core/utils/json.h"
#include "core/widgets/app_message.h"
#include "core/widgets/icon_font.h"
#include "feature/coin/domain/coin_repository.h"
#include "feature/coin/presentation/admin_coin_parts.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace coin {

namespace coin_sellers_tab_detail {

// The fixed width of 150 belongs to the column count in activityPanel(), which reckons with 160
// for a box and its gap. Change both together. An empty caption adds no label, so such a box is
// one line shorter.
QWidget *miniStat(const QString &label, qint64 value, const QString &caption, QWidget *parent) {
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("coinMiniStat"));
    box->setFixedWidth(150);
    QColor fill = AppColorScheme::light().surfaceContainerHighest;
    // The selector names the object because QLabel is itself a QFrame: a bare QFrame rule would
    // also paint the labels inside. An alpha of 102 out of 255 makes the fill 40 % opaque.
    box->setStyleSheet(QStringLiteral("QFrame#coinMiniStat{background:rgba(%1,%2,%3,102);border-radius:12px;}")
                           .arg(fill.red())
                           .arg(fill.green())
                           .arg(fill.blue()));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(2);
    auto *number = new QLabel(QString::number(value), box);
    number->setObjectName(QStringLiteral("coinMiniStatValue"));
    number->setStyleSheet(QStringLiteral("font-size:18px;font-weight:800;"));
    layout->addWidget(number);
    const QString muted = AppColorScheme::light().onSurfaceVariant.name();
    auto *name = new QLabel(label, box);
    name->setWordWrap(true);
    name->setStyleSheet(QStringLiteral("font-size:11.5px;color:%1;").arg(muted));
    layout->addWidget(name);
    if (!caption.isEmpty()) {
        auto *small = new QLabel(caption, box);
        small->setStyleSheet(QStringLiteral("font-size:10.5px;color:%1;").arg(muted));
        layout->addWidget(small);
    }
    return box;
}

// Builds a fresh panel from one answer and keeps no link to it, so new figures need a new panel. A
// flagged store gets a red border and a chip beside the title.
QWidget *activityPanel(const CoinSellerActivity &activity, QWidget *parent) {
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("coinSellerActivity"));
    const AppColorScheme c = AppColorScheme::light();
    const QString border = activity.flagged ? QStringLiteral("rgba(214,69,69,128)") : c.outlineVariant.name();
    panel->setStyleSheet(QStringLiteral("QFrame#coinSellerActivity{background:%1;border:1px solid %2;border-radius:16px;}")
                             .arg(c.surface.name(), border));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(i18n(QStringLiteral("coin.admin.sellers.activity")), panel);
    title->setStyleSheet(QStringLiteral("font-weight:700;"));
    head->addWidget(title, 1);
    if (activity.flagged) {
        auto *chip = coinPill(i18n(QStringLiteral("coin.admin.sellers.flagged")), coin_colors::block, 11, panel);
        chip->setObjectName(QStringLiteral("coinFlaggedChip"));
        head->addWidget(chip);
    }
    layout->addLayout(head);
    // Stays 0 when the list has no "pending" entry. The counts of other statuses are not shown.
    qint64 pending = 0;
    for (const auto &[status, count] : activity.cashoutsByStatus)
        if (status == QLatin1String("pending")) pending = count;
    auto *stats = new QHBoxLayout;
    stats->setSpacing(10);
    const auto txCount = [](qint64 count) {
        return i18n(QStringLiteral("coin.admin.sellers.tx_count"), {{QStringLiteral("count"), QString::number(count)}});
    };
    auto *grid = new QWidget(panel);
    auto *flow = new QGridLayout(grid);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(10);
    QWidget *boxes[] = {
        miniStat(i18n(QStringLiteral("coin.admin.sellers.rewards_today")), activity.rewardsTodayCoins, txCount(activity.rewardsTodayCount), grid),
        miniStat(i18n(QStringLiteral("coin.admin.sellers.rewards_week")), activity.rewardsWeekCoins, txCount(activity.rewardsWeekCount), grid),
        miniStat(i18n(QStringLiteral("coin.admin.sellers.active_promos")), activity.activePromotions, {}, grid),
        miniStat(i18n(QStringLiteral("coin.admin.sellers.pending_cashouts")), pending, {}, grid)};
    // 28 is the panel's left and right margin, 160 a box of 150 plus the gap of 10. A parent 700
    // wide gives 672 / 160 = 4, one row; 400 wide gives 372 / 160 = 2, two rows of two. The lower
    // bound of 1 keeps the divisions below from dividing by zero when the parent is still very
    // narrow. The width is read once, here, so a later resize does not move the boxes.
    const int perRow = std::max(1, (parent ? parent->width() - 28 : 640) / 160);
    // Fills row by row: with perRow 3, box 3 goes to row 1, column 0.
    for (int i = 0; i < 4; ++i) flow->addWidget(boxes[i], i / perRow, i % perRow, Qt::AlignLeft | Qt::AlignTop);
    // The first unused column takes the spare width, which keeps the boxes together at the left.
    // With room for six per row it is still column 4, since the four boxes fill columns 0 to 3.
    flow->setColumnStretch(std::min(4, perRow), 1);
    stats->addWidget(grid);
    layout->addLayout(stats);
    return panel;
}

} // namespace coin_sellers_tab_detail

using namespace coin_sellers_tab_detail;

// The length must match exactly, so the caller trims first: an id pasted with one trailing space
// would count 25 and be refused.
bool isCoinStoreId(const QString &id) {
    return id.size() == 24 && !id.contains(u'/') && !id.contains(QStringLiteral(".."));
}

// Builds the fixed part, the id field and load button, plus an empty body_ for everything that
// depends on a store. showBody() comes last because it uses load_ and bodyLayout_.
SellersTab::SellersTab(std::shared_ptr<CoinRepository> repository, QWidget *parent)
    : AdminCoinTab(nullptr, parent), repository_(std::move(repository)) {
    setObjectName(QStringLiteral("coinSellersTab"));
    auto *column = freshColumn();
    auto *content = column->parentWidget();
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    auto field = coinLabelledField(i18n(QStringLiteral("coin.admin.sellers.store_id")), QStringLiteral("coinSellerStoreId"), content);
    storeId_ = field.edit;
    storeId_->addAction(materialGlyphIcon(QChar(0xE8D1), AppColorScheme::light().onSurfaceVariant, 18), QLineEdit::LeadingPosition);
    top->addWidget(field.box, 1);
    load_ = new QPushButton(i18n(QStringLiteral("coin.admin.sellers.load")), content);
    load_->setObjectName(QStringLiteral("coinSellerLoad"));
    load_->setProperty("variant", QStringLiteral("filled"));
    top->addWidget(load_, 0, Qt::AlignBottom);
    column->addLayout(top);
    column->addSpacing(4);
    body_ = new QWidget(content);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    bodyLayout_->setSpacing(12);
    column->addWidget(body_);
    column->addStretch();
    connect(load_, &QPushButton::clicked, this, [this] { detached(loadStore(), "[AdminCoinPage]"); });
    connect(storeId_, &QLineEdit::returnPressed, this, [this] { detached(loadStore(), "[AdminCoinPage]"); });
    showBody();
}

// Brings the button and the body in line with loading_, policy_ and activity_. It either leaves a
// loaded panel alone or empties the body; filling it with a store's data is left to loadStore().
void SellersTab::showBody() {
    load_->setEnabled(!loading_);
    load_->setText(loading_ ? QStringLiteral("…") : i18n(QStringLiteral("coin.admin.sellers.load")));
    if (policy_ && activity_) {
        if (panel_) return;  // the loaded panel stays during a later load
    }
    // takeAt() hands over the layout item but not its widget, so both need clearing up. The widget
    // is hidden at once, so old and new rows never show together, and deleted later, because an
    // event of that widget may still be running. Spacing items have no widget.
    while (auto *item = bodyLayout_->takeAt(0)) {
        if (auto *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // During a first load the body stays blank; the hint shows before any load and again after a
    // first load that failed.
    if (!policy_ || !activity_) {
        if (!loading_)
            bodyLayout_->addWidget(coinCentredText(i18n(QStringLiteral("coin.admin.sellers.empty")), QStringLiteral("coinSellersEmpty"), body_));
        return;
    }
}

// The answer is gathered in locals and moved into the members after it has arrived whole. A failed
// load therefore leaves the former store, its form and loadedId_ as they were.
QCoro::Task<> SellersTab::loadStore() {
    QPointer<SellersTab> self(this);
    const QString id = storeId_->text().trimmed();
    if (!isCoinStoreId(id)) {
        AppMessage::error(this, i18n(QStringLiteral("coin.admin.sellers.invalid_id")));
        co_return;
    }
    loading_ = true;
    showBody();
    // This copy keeps the repository alive during the wait, even if the tab and its own pointer
    // go.
    const auto repository = repository_;
    std::exception_ptr failure;
    std::optional<CoinSellerPolicyView> policy;
    std::optional<CoinSellerActivity> activity;
    qint64 daily = 0, weekly = 0, promos = 0;
    bool withdrawal = true, flagged = false;
    QString reason;
    try {
        auto [p, a] = co_await whenAll(repository->getSellerPolicy(id), repository->getSellerActivity(id));
        // A policy value of the wrong kind fails here, with the load.
        daily = p.dailyRewardLimit();
        // The values are read before p is moved from, and policy is set after all six getters have
        // passed. A getter that throws ends in the catch below, with nothing shown.
        weekly = p.weeklyRewardLimit();
        promos = p.maxActivePromotions();
        withdrawal = p.withdrawalEnabled();
        flagged = p.flagged();
        reason = p.flagReason();
        policy = std::move(p);
        activity = std::move(a);
    } catch (...) {
        failure = std::current_exception();
    }
    // The tab may be gone after the wait; no member may be touched before this check.
    if (!self) co_return;
    loading_ = false;
    // showBody() enables the button again, then keeps the earlier panel or puts the empty hint
    // back.
    if (failure) {
        showBody();
        AppMessage::error(this, coinFailureText(failure));
        co_return;
    }
    // Takes the id that was asked for, not the field's present text, so typing another id later
    // does not change which store save() writes to.
    loadedId_ = id;
    policy_ = std::move(policy);
    activity_ = std::move(activity);
    // Rebuilt from the new answer.
    panel_ = nullptr;
    // With panel_ null and both answers set, this call clears the old rows and adds nothing, which
    // leaves the layout empty for the new ones.
    showBody();
    // The full name is needed: inside the class, the member activityPanel() hides the free
    // function.
    auto *panel = coin_sellers_tab_detail::activityPanel(*activity_, body_);
    panel_ = panel;
    bodyLayout_->addWidget(panel);
    bodyLayout_->addSpacing(8);
    bodyLayout_->addWidget(coinSectionLabel(i18n(QStringLiteral("coin.admin.sellers.policy")), body_));
    // The number goes in through f.number, while the returned line edit is what save() reads and
    // checks.
    const auto addField = [&](const char *key, const char *name, qint64 value) {
        auto f = coinLabelledField(i18n(QString::fromLatin1(key)), QString::fromLatin1(name), body_, {}, coinCountRule());
        f.number->setText(QString::number(value));
        bodyLayout_->addWidget(f.box);
        return f.edit;
    };
    daily_ = addField("coin.admin.sellers.daily_limit", "coinSellerDaily", daily);
    weekly_ = addField("coin.admin.sellers.weekly_limit", "coinSellerWeekly", weekly);
    maxPromos_ = addField("coin.admin.sellers.max_promos", "coinSellerMaxPromos", promos);
    withdrawal_ = new QCheckBox(i18n(QStringLiteral("coin.admin.sellers.withdrawal_enabled")), body_);
    withdrawal_->setObjectName(QStringLiteral("coinSellerWithdrawal"));
    withdrawal_->setChecked(withdrawal);
    bodyLayout_->addWidget(withdrawal_);
    flagged_ = new QCheckBox(i18n(QStringLiteral("coin.admin.sellers.flag_store")), body_);
    flagged_->setObjectName(QStringLiteral("coinSellerFlagged"));
    flagged_->setStyleSheet(QStringLiteral("QCheckBox::indicator:checked{background:%1;border-radius:3px;}").arg(coin_colors::block.name()));
    flagged_->setChecked(flagged);
    bodyLayout_->addWidget(flagged_);
    auto *hint = new QLabel(i18n(QStringLiteral("coin.admin.sellers.flag_hint")), body_);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("font-size:12px;color:%1;padding-left:24px;").arg(AppColorScheme::light().onSurfaceVariant.name()));
    bodyLayout_->addWidget(hint);
    auto reasonField = coinLabelledField(i18n(QStringLiteral("coin.admin.sellers.flag_reason")), QStringLiteral("coinSellerFlagReason"), body_);
    flagReason_ = reasonField.edit;
    flagReason_->setText(reason);
    flagReasonBox_ = reasonField.box;
    // Set by hand once, since toggled fires on a change and the box was ticked before the
    // connection below existed.
    flagReasonBox_->setVisible(flagged);
    bodyLayout_->addWidget(flagReasonBox_);
    connect(flagged_, &QCheckBox::toggled, flagReasonBox_, &QWidget::setVisible);
    bodyLayout_->addSpacing(6);
    save_ = new QPushButton(materialGlyphIcon(QChar(0xE161), Qt::white, 18), i18n(QStringLiteral("coin.admin.sellers.save")), body_);
    save_->setObjectName(QStringLiteral("coinSellerSave"));
    save_->setProperty("variant", QStringLiteral("filled"));
    connect(save_, &QPushButton::clicked, this, [this] { detached(save(), "[AdminCoinPage]"); });
    bodyLayout_->addWidget(save_);
}

// Sends the whole policy, all six values, rather than just the changed ones. Without a loaded
// store there is no form to read, so it returns before touching the fields.
QCoro::Task<> SellersTab::save() {
    if (!loadedId_) co_return;
    QPointer<SellersTab> self(this);
    // An empty limit is 0; text that is no count keeps its message under the field and saves nothing.
    bool typedOk = true;
    // The loop goes on after a failure, so each wrong field gets its message, while the focus goes
    // to the first one.
    for (auto *field : {daily_, weekly_, maxPromos_})
        if (auto *input = NumberInput::of(field); input && !input->check()) {
            if (typedOk) field->setFocus();
            typedOk = false;
        }
    if (!typedOk) co_return;
    const auto whole = [](QLineEdit *field) -> qlonglong { return typedCoinCount(field->text()).value_or(0); };
    Json body = Json::object();
    body["daily_reward_limit"] = whole(daily_);
    body["weekly_reward_limit"] = whole(weekly_);
    body["max_active_promotions"] = whole(maxPromos_);
    body["withdrawal_enabled"] = withdrawal_->isChecked();
    body["flagged"] = flagged_->isChecked();
    // Unticking the flag hides the reason box but does not clear it, so its text is sent in both
    // cases.
    body["flag_reason"] = flagReason_->text().trimmed().toStdString();
    // Copied before the wait, so the call does not depend on a member of a tab that may be closed.
    const QString id = *loadedId_;
    const auto repository = repository_;
    std::exception_ptr failure;
    try {
        co_await repository->setSellerPolicy(id, JsonValue(std::move(body)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        AppMessage::error(self, coinFailureText(failure));
        co_return;
    }
    AppMessage::success(self, i18n(QStringLiteral("coin.admin.sellers.saved")));
    // Loads again so that the panel and form are rebuilt from a fresh answer, not from what was
    // typed.
    co_await self->loadStore();
}

} // namespace coin

#include "moc_coin_sellers_tab.cpp"
