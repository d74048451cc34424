#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The pages a tapped notification opens. The notification service reads the event; the feature
// that owns each page says how it is built, so core needs none of them. A missing builder opens
// nothing.
struct NotificationPages {
    std::function<QWidget *(QString orderId, QWidget *parent)> orderDetail;
    std::function<QWidget *(QString saleId, std::optional<QString> receiptNumber, QWidget *parent)> posSaleDetail;
    std::function<QWidget *(std::optional<QString> productId, QWidget *parent)> stockIn;
};
