#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/banner/domain/banner_repository.h"
#include "feature/banner/presentation/banner_state.h"

#include <functional>
#include <memory>
#include <optional>

namespace banner {

// The banners page's holder, shared with the form the page opens. It keeps no filter: every
// reload after a save or delete asks for all banners. No operation lets a failure escape.
class BannerCubit final : public Cubit<BannerState> {
public:
    explicit BannerCubit(std::shared_ptr<BannerRepository> repository, BannerState initial = {});

    // Without a query, every banner. An answer that arrives after a newer load started is dropped.
    QCoro::Task<> loadBanners(std::optional<BannerListQuery> query = std::nullopt);
    // True once the server took the banner; the full list has been reloaded by then.
    QCoro::Task<bool> createBanner(BannerCreateRequest request);
    QCoro::Task<bool> updateBanner(QString id, BannerUpdateRequest request);
    QCoro::Task<> deleteBanner(QString id);

private:
    using Send = std::function<QCoro::Task<std::optional<BannerModel>>()>;
    // The form track around one save, and the full reload that follows a success.
    QCoro::Task<bool> save(Send send);

    std::shared_ptr<BannerRepository> repository_;
    RequestGeneration generation_;
};

} // namespace banner
