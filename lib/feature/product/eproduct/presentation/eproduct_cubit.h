#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/product/eproduct/domain/eproduct_repository.h"
#include "feature/product/eproduct/presentation/eproduct_state.h"

#include <functional>
#include <memory>
#include <optional>

namespace product {

// The e-product review queue: its filters (listing status, store, search text or barcode), the
// rows loaded page by page and the five moderation actions, which change the row in place. An
// answer for an older filter, store or search is dropped; a later page joins only the list it
// was asked for. No operation lets a failure escape.
class EProductCubit final : public Cubit<EProductState> {
public:
    static constexpr int kPageSize = 20;

    explicit EProductCubit(std::shared_ptr<EProductRepository> repository);

    QCoro::Task<> loadProducts(int page = 1);
    // Trimmed; empty clears. Each clears the other kind of search and reloads page 1.
    QCoro::Task<> setSearch(QString text);
    QCoro::Task<> setBarcode(QString code);
    // A listing status wire value, or none for all; the same filter again reloads as well.
    QCoro::Task<> setFilter(std::optional<QString> status);
    // The store held now does nothing; another one (or none) is published and reloads page 1.
    QCoro::Task<> setStore(std::optional<QString> storeId, std::optional<QString> storeName = std::nullopt,
                           std::optional<QString> storeLogo = std::nullopt);

    // True once the server accepted the action; the row changes in place then.
    QCoro::Task<bool> approve(QString id);
    QCoro::Task<bool> reject(QString id, QString reason);
    QCoro::Task<bool> suspend(QString id, QString reason);
    QCoro::Task<bool> inactivate(QString id);
    QCoro::Task<bool> reactivate(QString id);

    const std::optional<QString> &statusFilter() const { return status_; }
    const std::optional<QString> &searchText() const { return search_; }
    const std::optional<QString> &barcode() const { return barcode_; }

private:
    using Call = std::function<QCoro::Task<>()>;
    using Change = std::function<EProductItem(const EProductItem &)>;
    QCoro::Task<bool> runAction(Call call, Change change, QString id);

    std::shared_ptr<EProductRepository> repository_;
    std::optional<QString> status_;
    std::optional<QString> search_;
    std::optional<QString> barcode_;
    std::optional<QString> storeId_;
    RequestGeneration generation_;
};

} // namespace product
