/*
 * Turns repository calls into state changes on two tracks: status and errorMessage follow loads
 * and deletes, formStatus and formErrorMessage follow saves. Each operation emits loading, awaits
 * the repository, then emits its outcome, with exceptions turned into texts. Loads and deletes
 * draw a ticket from generation_, and one overtaken by a later ticket no longer writes its own
 * result. A successful save or delete ends in loadBanners, which draws a fresh ticket.
 */
#include "feature/banner/presentation/banner_cubit.h"

#include "core/errors/error_message.h"

namespace banner {

BannerCubit::BannerCubit(std::shared_ptr<BannerRepository> repository, BannerState initial)
    : Cubit(std::move(initial)), repository_(std::move(repository)) {}

QCoro::Task<> BannerCubit::loadBanners(std::optional<BannerListQuery> query) {
    auto self = keepAlive();
    const auto ticket = generation_.next();
    emit(with(state(), [](auto &s) {
        s.status = BannerStatus::loading;
        s.errorMessage.reset();
    }));
    QString failure;
    try {
        auto call = repository_->getBanners(query.value_or(BannerListQuery{}));
        auto banners = co_await std::move(call);
        if (isClosed() || !generation_.isCurrent(ticket)) co_return;
        emit(with(state(), [&banners](auto &s) {
            s.status = BannerStatus::success;
            s.banners = std::move(banners);
        }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed() || !generation_.isCurrent(ticket)) co_return;
    emit(with(state(), [&failure](auto &s) {
        s.status = BannerStatus::failure;
        s.errorMessage = failure;
    }));
}

QCoro::Task<bool> BannerCubit::createBanner(BannerCreateRequest request) {
    // This is a plain function that hands back the task of save, so the lambda has to own the
    // repository and the request: both are needed after this call has returned.
    return save([repository = repository_, request = std::move(request)] { return repository->createBanner(request); });
}

QCoro::Task<bool> BannerCubit::updateBanner(QString id, BannerUpdateRequest request) {
    return save([repository = repository_, id = std::move(id), request = std::move(request)] {
        return repository->updateBanner(id, request);
    });
}

QCoro::Task<bool> BannerCubit::save(Send send) {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.formStatus = BannerStatus::loading;
        s.formErrorMessage.reset();
    }));
    std::optional<QString> failure;
    try {
        // An accepted save whose answer cannot be read comes back as none: saved all the same.
        auto call = send();
        co_await std::move(call);
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    // A closed cubit emits nothing more, but the caller still learns whether the save went
    // through.
    if (isClosed()) co_return !failure;
    if (failure) {
        emit(with(state(), [&failure](auto &s) {
            s.formStatus = BannerStatus::failure;
            s.formErrorMessage = failure;
        }));
        co_return false;
    }
    emit(with(state(), [](auto &s) { s.formStatus = BannerStatus::success; }));
    // Every banner again, whatever the page last filtered on.
    auto reload = loadBanners();
    // loadBanners puts its own failure into status and does not throw, so a failed reload still
    // leaves this save true.
    co_await std::move(reload);
    co_return true;
}

QCoro::Task<> BannerCubit::deleteBanner(QString id) {
    auto self = keepAlive();
    // Drawing a ticket here also makes a load already under way stale, so a list fetched before
    // the delete cannot replace the loading state.
    const auto ticket = generation_.next();
    emit(with(state(), [](auto &s) {
        s.status = BannerStatus::loading;
        s.errorMessage.reset();
    }));
    std::optional<QString> failure;
    try {
        auto call = repository_->deleteBanner(std::move(id));
        co_await std::move(call);
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return;
    if (!failure) {
        auto reload = loadBanners();
        co_await std::move(reload);
        co_return;
    }
    // If a newer load or delete has begun, its status stands and this failure is not emitted.
    if (!generation_.isCurrent(ticket)) co_return;
    emit(with(state(), [&failure](auto &s) {
        s.status = BannerStatus::failure;
        s.errorMessage = failure;
    }));
}

} // namespace banner
