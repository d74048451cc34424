#pragma once

#include "core/state/bloc.h"
#include "core/state/request_generation.h"
#include "feature/category/domain/category_repository.h"
#include "feature/category/presentation/category_event.h"
#include "feature/category/presentation/category_state.h"

#include <memory>

namespace category {

// The paged category list, with the platform categories optionally put in front of the first page,
// and the creating and changing of store categories. Every screen builds its own over its own
// repository and closes it when it goes.
class CategoryBloc final : public Bloc<CategoryEvent, CategoryState> {
public:
    explicit CategoryBloc(std::shared_ptr<CategoryRepository> repository);

private:
    QCoro::Task<> onFetch(FetchCategories event);
    QCoro::Task<> onCreate(CreateCategory event);
    QCoro::Task<> onUpdate(UpdateCategory event);
    // formStatus after a save, and the reload that follows a success.
    void finishSave(const std::optional<QString> &failure);

    std::shared_ptr<CategoryRepository> repository_;
    RequestGeneration generation_;
};

} // namespace category
