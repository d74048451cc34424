#pragma once

#include <QString>
#include "shared/placeholder_page.h"

namespace order {

// The detail page of one order; for now it names the order and says the page comes later.
class OrderDetailPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit OrderDetailPage(QString orderId, QWidget *parent = nullptr);

    const QString &orderId() const { return orderId_; }

private:
    QString orderId_;
};

} // namespace order
