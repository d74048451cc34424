#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The pages a tapped notification opens, from the system's notice or from the inbox page. The
// notification service and the inbox read the event; the feature that owns each page says how it
// is built, so neither needs it. A missing builder opens nothing.
struct NotificationPages {
    std::function<QWidget *(QString orderId, QWidget *parent)> orderDetail;
    // The inbox page opens the list for any order entry.
    std::function<QWidget *(QWidget *parent)> orderList;
    std::function<QWidget *(QString saleId, std::optional<QString> receiptNumber, QWidget *parent)> posSaleDetail;
    std::function<QWidget *(std::optional<QString> productId, QWidget *parent)> stockIn;
};
