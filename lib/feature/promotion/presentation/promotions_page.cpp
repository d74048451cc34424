#include "feature/promotion/presentation/promotions_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/await_signal.h"
#include "core/state/detached.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/permission_guard.h"
#include "feature/promotion/domain/repositories/promotion_repository.h"
#include "feature/promotion/presentation/coupon_cubit.h"
#include "feature/promotion/presentation/coupon_tab.h"
#include "feature/promotion/presentation/coupon_wizard_page.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace promotion {

namespace promotions_page_detail {

constexpr int kAddSize = 56;
constexpr int kAddInset = 16;
inline constexpr QChar kPlus{0xE145};

QCoro::Task<> loadingFirstPage(std::shared_ptr<CouponCubit> cubit, bool refresh) {
    auto loading = cubit->loadCoupons(refresh);
    co_await std::move(loading);
}

} // namespace promotions_page_detail

PromotionsPage::PromotionsPage(QWidget *parent) : QWidget(parent) {
    namespace d = promotions_page_detail;
    setObjectName(QStringLiteral("PromotionsPage"));
    auto repository = sl.maybeGet<PromotionRepository>();
    if (!repository) {
        showMissingService(this, i18n(QStringLiteral("promotion.title")), "[PromotionsPage]");
        return;
    }
    cubit_ = std::make_shared<CouponCubit>(std::move(repository));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar_ = new CustomAppBar(i18n(QStringLiteral("promotion.title")), {}, nullptr, this);
    bar_->setObjectName(QStringLiteral("promotionsAppBar"));
    column->addWidget(bar_);
    tab_ = new CouponTab(cubit_, this);
    column->addWidget(tab_, 1);

    add_ = new QPushButton;
    add_->setObjectName(QStringLiteral("promotionsAddButton"));
    add_->setCursor(Qt::PointingHandCursor);
    add_->setFixedSize(d::kAddSize, d::kAddSize);
    add_->setIcon(materialGlyphIcon(d::kPlus, Qt::white, 28));
    add_->setIconSize(QSize(28, 28));
    add_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: none; border-radius: 16px; }"
                                       "QPushButton:hover { background-color: %2; }")
                            .arg(palette().color(QPalette::Active, QPalette::Highlight).name(),
                                 palette().color(QPalette::Active, QPalette::Highlight).darker(110).name()));
    connect(add_, &QPushButton::clicked, this, [this] { detached(openCouponWizard(), "[PromotionsPage]"); });
    guard_ = new PermissionGuard(add_, QStringLiteral("coupon"), QStringLiteral("manage"), PermissionGuardMode::hide, this);
    placeAddButton();

    detached(d::loadingFirstPage(cubit_, false), "[PromotionsPage]");
}

PromotionsPage::~PromotionsPage() {
    if (cubit_) cubit_->close();
}

void PromotionsPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (guard_) placeAddButton();
}

void PromotionsPage::placeAddButton() {
    namespace d = promotions_page_detail;
    const QSize size(d::kAddSize, d::kAddSize);
    guard_->setGeometry(width() - size.width() - d::kAddInset, height() - size.height() - d::kAddInset, size.width(),
                        size.height());
    guard_->raise();
}

QCoro::Task<> PromotionsPage::openCouponWizard() {
    const QPointer<PromotionsPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !cubit_) co_return;
    const auto cubit = cubit_;
    QPointer<QWidget> wizard = navigator->push(
        PageRoute{RouteSettings{QStringLiteral("/coupon-wizard"), {}},
                  [cubit](QWidget *parent) { return new CouponWizardPage(cubit, std::nullopt, parent); }});
    if (wizard) {
        // Whatever the wizard answers, and whether or not it saved.
        auto closing = awaitSignal(wizard.data(), &QObject::destroyed, std::chrono::milliseconds(-1));
        co_await std::move(closing);
    }
    if (!self) co_return;
    detached(promotions_page_detail::loadingFirstPage(cubit, true), "[PromotionsPage]");
}

} // namespace promotion

#include "moc_promotions_page.cpp"
