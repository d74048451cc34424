#pragma once

#include "feature/order/domain/entities/sale_order_entity.h"

#include <QList>
#include <QString>

#include <optional>

namespace order {

enum class OrderListStatus { initial, loading, loadingMore, success, failure };

// One tab of the order list.
struct OrderListState {
    OrderListStatus status = OrderListStatus::initial;
    QList<SaleOrderEntity> orders;  // newest first, pages appended in order
    int page = 1;                   // the last page loaded
    int totalPages = 1;             // page + 1 while more may exist
    bool hasMore = false;           // the last page came back full
    std::optional<QString> errorMessage;
    std::optional<QString> selectedStatus;  // lower-case status; none: all
    std::optional<QString> searchQuery;     // trimmed order number; none when empty
    std::optional<QString> selectedProvince;

    bool operator==(const OrderListState &) const = default;
};

} // namespace order
