#include "feature/coin/presentation/seller_coin_cubit.h"

#include "core/errors/app_exception.h"
#include "core/state/when_all.h"
#include "feature/coin/domain/coin_repository.h"

#include <nlohmann/json.hpp>

namespace coin {

QString coinFailureText(const std::exception &e) {
    if (const auto *app = dynamic_cast<const AppException *>(&e)) return app->message;
    return QString::fromUtf8(e.what());
}

SellerCoinCubit::SellerCoinCubit(std::shared_ptr<CoinRepository> repository)
    : Cubit(SellerCoinState{}), repository_(std::move(repository)) {}

QCoro::Task<> SellerCoinCubit::loadAll() {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.loading = true;
        s.error.reset();
    }));
    std::optional<QString> failure;
    std::optional<std::tuple<CoinBalance, QList<CoinPromotion>, QList<CoinReward>>> loaded;
    try {
        loaded = co_await whenAll(repository_->getSellerBalance(), repository_->getPromotions(), repository_->getRewards());
    } catch (const std::exception &e) {
        failure = coinFailureText(e);
    }
    if (isClosed()) co_return;
    if (failure) {
        emit(with(state(), [&](auto &s) {
            s.loading = false;
            s.error = failure;
        }));
        co_return;
    }
    emit(with(state(), [&](auto &s) {
        s.loading = false;
        s.balance = std::get<0>(*loaded);
        s.promotions = std::get<1>(*loaded);
        s.rewards = std::get<2>(*loaded);
    }));
}

QCoro::Task<> SellerCoinCubit::refreshPromotions() {
    auto self = keepAlive();
    std::optional<QList<CoinPromotion>> list;
    std::optional<QString> failure;
    try {
        list = co_await repository_->getPromotions();
    } catch (const std::exception &e) {
        failure = coinFailureText(e);
    }
    if (isClosed()) co_return;
    emit(with(state(), [&](auto &s) {
        if (list) s.promotions = *list;
        else s.error = failure;
    }));
}

QCoro::Task<> SellerCoinCubit::refreshRewards() {
    auto self = keepAlive();
    std::optional<QList<CoinReward>> list;
    std::optional<QString> failure;
    try {
        list = co_await repository_->getRewards();
    } catch (const std::exception &e) {
        failure = coinFailureText(e);
    }
    if (isClosed()) co_return;
    emit(with(state(), [&](auto &s) {
        if (list) s.rewards = *list;
        else s.error = failure;
    }));
}

QCoro::Task<> SellerCoinCubit::createPromotion(JsonValue body) {
    auto self = keepAlive();
    co_await repository_->createPromotion(std::move(body));
    if (isClosed()) co_return;
    co_await refreshPromotions();
}

QCoro::Task<> SellerCoinCubit::updatePromotion(QString promotionId, JsonValue body) {
    auto self = keepAlive();
    co_await repository_->updatePromotion(std::move(promotionId), std::move(body));
    if (isClosed()) co_return;
    co_await refreshPromotions();
}

QCoro::Task<> SellerCoinCubit::deletePromotion(QString promotionId) {
    auto self = keepAlive();
    co_await repository_->deletePromotion(std::move(promotionId));
    if (isClosed()) co_return;
    co_await refreshPromotions();
}

QCoro::Task<> SellerCoinCubit::toggleActive(CoinPromotion promotion) {
    auto self = keepAlive();
    co_await repository_->updatePromotion(promotion.id, JsonValue(Json{{"is_active", !promotion.isActive}}));
    if (isClosed()) co_return;
    co_await refreshPromotions();
}

QCoro::Task<JsonValue> SellerCoinCubit::awardReward(qint64 coins, QString customerId, QString reason) {
    auto self = keepAlive();
    JsonValue answer = co_await repository_->awardReward(std::move(customerId), coins, std::move(reason));
    if (!isClosed()) co_await refreshRewards();
    co_return answer;
}

} // namespace coin
