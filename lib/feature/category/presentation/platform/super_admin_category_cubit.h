#pragma once

// The platform category page's holder, shared with the form it opens: the platform categories
// page by page with an optional name search and status filter, and their creation, change and
// removal, each followed by a reload with the search and filter in force.

#include "core/enums/shared_enums.h"
#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/category/domain/category_model.h"
#include "feature/category/presentation/category_state.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ApiClient;
class RequestKeys;

namespace category {

// The keys and values of a create or update, in the order they travel: texts, booleans, whole
// and real numbers.
using CategoryFieldMap = QList<QPair<QString, QVariant>>;

struct SuperAdminCategoryState {
    CatStatus status = CatStatus::initial;
    QList<CategoryModel> categories;  // pages 1 to `page`, in the server's order
    std::optional<QString> error;     // only ever replaced by a later failure
    int page = 1;
    int totalPages = 1;
    bool isLoadingMore = false;
    bool isMutating = false;  // a create, update or delete is on its way

    // Over the loaded pages only.
    int activeCount() const;
    int inactiveCount() const;
    int featuredCount() const;
    bool hasMore() const { return page < totalPages; }

    bool operator==(const SuperAdminCategoryState &) const = default;
};

class SuperAdminCategoryCubit final : public Cubit<SuperAdminCategoryState> {
public:
    static constexpr int pageSize = 20;

    explicit SuperAdminCategoryCubit(std::shared_ptr<ApiClient> api, SuperAdminCategoryState initial = {});

    // Page 1; an answer that arrives after a newer load started is dropped.
    QCoro::Task<> load(std::optional<QString> name = std::nullopt, std::optional<Status> filterStatus = std::nullopt);
    // True when further pages remain after the one just read.
    QCoro::Task<bool> loadMore();
    QCoro::Task<bool> create(CategoryFieldMap fields, std::optional<QString> iconFile = std::nullopt,
                             std::optional<QString> bannerFile = std::nullopt);
    QCoro::Task<bool> update(QString id, CategoryFieldMap fields, std::optional<QString> iconFile = std::nullopt,
                             std::optional<QString> bannerFile = std::nullopt);
    // `delete` is a keyword.
    QCoro::Task<bool> remove(QString id);

    const std::optional<QString> &lastName() const { return name_; }
    const std::optional<Status> &lastFilter() const { return filter_; }

private:
    enum class Change { create, update, remove };
    QCoro::Task<bool> change(Change kind, QString id, CategoryFieldMap fields, std::optional<QString> iconFile,
                             std::optional<QString> bannerFile);

    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<RequestKeys> keys_;  // of new categories sent without pictures: a retry makes one
    std::optional<QString> name_;
    std::optional<Status> filter_;
    RequestGeneration generation_;
};

} // namespace category
