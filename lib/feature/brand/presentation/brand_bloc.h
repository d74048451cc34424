#pragma once

#include "core/state/bloc.h"
#include "core/state/request_generation.h"
#include "feature/brand/domain/brand_repository.h"
#include "feature/brand/presentation/brand_event.h"
#include "feature/brand/presentation/brand_state.h"

#include <functional>
#include <memory>

namespace brand {

// The paged brand list and the creating and changing of brands (there is no delete). The list
// page and the form take a fresh one from the locator; the picker builds its own over its own
// repository. Whoever builds one closes it when its screen goes.
class BrandBloc final : public Bloc<BrandEvent, BrandState> {
public:
    explicit BrandBloc(std::shared_ptr<BrandRepository> repository);

private:
    QCoro::Task<> onFetch(FetchBrands event);
    QCoro::Task<> onCreate(CreateBrand event);
    QCoro::Task<> onUpdate(UpdateBrand event);
    // formStatus through a create or an update, and the reload of the default query after it.
    QCoro::Task<> save(std::function<QCoro::Task<Brand>()> call);

    std::shared_ptr<BrandRepository> repository_;
    RequestGeneration generation_;
};

} // namespace brand
