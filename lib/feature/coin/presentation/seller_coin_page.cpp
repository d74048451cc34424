#include "feature/coin/presentation/seller_coin_page.h"

#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "feature/coin/domain/coin_repository.h"
#include "feature/coin/presentation/coin_promotion_form.h"
#include "feature/coin/presentation/coin_reward_sheet.h"
#include "feature/coin/presentation/seller_coin_cubit.h"
#include "feature/coin/presentation/seller_coin_tabs.h"
#include "shared/coin_responsive.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace coin {

namespace seller_coin_page_detail {

QString t(const char *key) { return i18n(QString::fromLatin1(key)); }

const char *const kTabKeys[] = {"coin.seller.tabs.balance", "coin.seller.tabs.promotions", "coin.seller.tabs.rewards"};

} // namespace seller_coin_page_detail

namespace scp = seller_coin_page_detail;

SellerCoinPage::SellerCoinPage(QWidget *parent)
    : QWidget(parent), cubit_(std::make_shared<SellerCoinCubit>(sl.get<CoinRepository>())) {
    setObjectName(QStringLiteral("sellerCoinPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabBar_ = new QTabBar;
    tabBar_->setObjectName(QStringLiteral("coinSellerTabs"));
    tabBar_->setDrawBase(false);
    for (const char *key : scp::kTabKeys) tabBar_->addTab(scp::t(key));
    column->addWidget(new CustomAppBar(scp::t("coin.seller.title"), {}, tabBar_, this));

    body_ = new QStackedWidget(this);
    auto *loading = new QWidget(body_);
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new BusySpinner(36, QColor(0xF5, 0x9E, 0x0B), loading), 0, Qt::AlignCenter);
    body_->addWidget(loading);
    errorHolder_ = new QWidget(body_);
    new QVBoxLayout(errorHolder_);
    body_->addWidget(errorHolder_);
    tabs_ = new QStackedWidget(body_);
    body_->addWidget(tabs_);
    column->addWidget(body_, 1);

    QPointer<SellerCoinPage> self(this);
    balance_ = new SellerCoinBalanceTab(tabs_);
    promotions_ = new SellerCoinPromotionsTab(
        {[self] { if (self) detached(self->create(), "[SellerCoinPage]"); },
         [self](CoinPromotion p) { if (self) detached(self->edit(std::move(p)), "[SellerCoinPage]"); },
         [self](CoinPromotion p) { if (self) detached(self->remove(std::move(p)), "[SellerCoinPage]"); },
         [self](CoinPromotion p) { if (self) detached(self->toggle(std::move(p)), "[SellerCoinPage]"); }},
        tabs_);
    rewards_ = new SellerCoinRewardsTab([self] { if (self) detached(self->giveReward(), "[SellerCoinPage]"); }, tabs_);
    for (int i = 0; i < 3; ++i) {
        SellerCoinTabFrame *frames[] = {balance_, promotions_, rewards_};
        frames[i]->setOnRefresh([self, i] { if (self) detached(self->reload(i), "[SellerCoinPage]"); });
        tabs_->addWidget(frames[i]);
    }
    connect(tabBar_, &QTabBar::currentChanged, tabs_, &QStackedWidget::setCurrentIndex);

    cubit_->listen(this, [this](const SellerCoinState &, const SellerCoinState &now) { render(now); });
    render(cubit_->state());
    detached(cubit_->loadAll(), "[SellerCoinPage]");
}

SellerCoinPage::~SellerCoinPage() { cubit_->close(); }

int SellerCoinPage::shownBody() const { return body_->currentIndex(); }

void SellerCoinPage::render(const SellerCoinState &state) {
    if (!state.balance && (state.loading || !state.error)) {
        body_->setCurrentIndex(0);
        return;
    }
    if (!state.balance) {
        delete errorView_;
        QPointer<SellerCoinPage> self(this);
        errorView_ = new ErrorView(*state.error, [self] { if (self) detached(self->cubit_->loadAll(), "[SellerCoinPage]"); }, errorHolder_);
        errorView_->setObjectName(QStringLiteral("coinErrorRetry"));
        errorHolder_->layout()->addWidget(errorView_);
        body_->setCurrentIndex(1);
        return;
    }
    body_->setCurrentIndex(2);
    balance_->setBalance(state.balance);
    promotions_->setPromotions(state.promotions);
    rewards_->setRewards(state.rewards);
}

void SellerCoinPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool mobile = CoinResponsive::widthClass(this) == CoinWidthClass::mobile;
    tabBar_->setUsesScrollButtons(mobile);
    tabBar_->setExpanding(!mobile);
}

void SellerCoinPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        for (int i = 0; i < 3; ++i) tabBar_->setTabText(i, scp::t(scp::kTabKeys[i]));
}

QCoro::Task<> SellerCoinPage::reload(int tab) {
    QPointer<SellerCoinPage> self(this);
    auto cubit = cubit_;
    if (tab == 0) co_await cubit->loadAll();
    else if (tab == 1) co_await cubit->refreshPromotions();
    else co_await cubit->refreshRewards();
    if (!self) co_return;
    SellerCoinTabFrame *frames[] = {balance_, promotions_, rewards_};
    frames[tab]->refreshDone();
}

QCoro::Task<> SellerCoinPage::create() {
    QPointer<SellerCoinPage> self(this);
    auto cubit = cubit_;
    const auto body = co_await CoinPromotionForm::show(this, std::nullopt);
    if (!self || !body || cubit->isClosed()) co_return;
    std::optional<QString> failure;
    try {
        co_await cubit->createPromotion(*body);
    } catch (const std::exception &e) {
        failure = coinFailureText(e);
    }
    if (!self) co_return;
    if (failure) AppMessage::error(this, *failure);
    else AppMessage::success(this, scp::t("coin.seller.promotions.created"));
}

QCoro::Task<> SellerCoinPage::edit(CoinPromotion promotion) {
    QPointer<SellerCoinPage> self(this);
    auto cubit = cubit_;
    const auto body = co_await CoinPromotionForm::show(this, promotion);
    if (!self || !body || cubit->isClosed()) co_return;
    std::optional<QString> failure;
    try {
        co_await cubit->updatePromotion(promotion.id, *body);
    } catch (const std::exception &e) {
        failure = coinFailureText(e);
    }
    if (!self) co_return;
    if (failure) AppMessage::error(this, *failure);
    else AppMessage::success(this, scp::t("coin.seller.promotions.updated"));
}

QCoro::Task<> SellerCoinPage::remove(CoinPromotion promotion) {
    QPointer<SellerCoinPage> self(this);
    auto cubit = cubit_;
    const QString content = promotion.titleEn.isEmpty() ? i18n(coinPromotionLabelKey(promotion.type)) : promotion.titleEn;
    ConfirmDialogOptions options;
    options.objectName = QStringLiteral("coinPromotionDeleteDialog");
    options.title = [](QWidget *parent) { return new QLabel(scp::t("coin.seller.promotions.delete_title"), parent); };
    options.message = [content](QWidget *parent) {
        auto *label = new QLabel(content, parent);
        label->setWordWrap(true);
        return label;
    };
    options.cancelText = i18n(QStringLiteral("common.cancel"));
    options.confirmText = i18n(QStringLiteral("common.delete"));
    options.cancelName = QStringLiteral("coinPromotionDeleteCancel");
    options.confirmName = QStringLiteral("coinPromotionDeleteConfirm");
    options.confirmColor = QColor(0xD3, 0x2F, 0x2F);
    options.onConfirmColor = Qt::white;
    QPointer<ModalSheet> dialog = showConfirmDialog(this, options);
    const QVariant answer = co_await dialog->result();
    if (!self || !answer.toBool() || cubit->isClosed()) co_return;
    std::optional<QString> failure;
    try {
        co_await cubit->deletePromotion(promotion.id);
    } catch (const std::exception &e) {
        failure = coinFailureText(e);
    }
    if (!self) co_return;
    if (failure) AppMessage::error(this, *failure);
    else AppMessage::success(this, scp::t("coin.seller.promotions.deleted"));
}

QCoro::Task<> SellerCoinPage::toggle(CoinPromotion promotion) {
    auto cubit = cubit_;
    try {
        co_await cubit->toggleActive(std::move(promotion));
    } catch (const std::exception &) {
        // A failed switch stays where it was, without a message.
    }
}

QCoro::Task<> SellerCoinPage::giveReward() {
    QPointer<SellerCoinPage> self(this);
    auto cubit = cubit_;
    const auto request = co_await CoinRewardSheet::show(this);
    if (!self || !request || cubit->isClosed()) co_return;
    std::optional<QString> failure;
    JsonValue answer;
    try {
        answer = co_await cubit->awardReward(request->coins, request->customerId, request->reason);
    } catch (const std::exception &e) {
        failure = coinFailureText(e);
    }
    if (!self) co_return;
    if (failure) {
        AppMessage::error(this, *failure);
    } else {
        AppMessage::success(this, i18n(QStringLiteral("coin.seller.rewards.sent"),
                                       {{QStringLiteral("remaining"), coinAnswerText(answer, "remaining_today").value_or(QStringLiteral("-"))}}));
    }
}

} // namespace coin
