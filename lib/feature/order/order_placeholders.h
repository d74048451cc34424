#pragma once

// Parts of other features this one shows before they have landed: each names itself.

#include <QLabel>
#include <QString>

#include <optional>

namespace order {

// The customer's coins; hidden when the order names no customer for coins.
class CustomerCoinsCard final : public QLabel {
    Q_OBJECT
public:
    CustomerCoinsCard(std::optional<QString> customerId, QString customerName, QWidget *parent = nullptr)
        : QLabel(QStringLiteral("CustomerCoinsCard"), parent) {
        setObjectName(QStringLiteral("CustomerCoinsCard"));
        setProperty("customerName", customerName);
        setStyleSheet(QStringLiteral("background:white;border-radius:12px;padding:14px;color:#757575;"));
        setVisible(customerId.has_value());
    }
};

} // namespace order
