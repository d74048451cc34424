#pragma once

#include <QString>
#include "shared/placeholder_page.h"

#include <optional>

namespace pos {

// The detail page of one POS sale; for now it names the sale and says the page comes later.
class PosSaleDetailPage final : public PlaceholderPage {
    Q_OBJECT
public:
    PosSaleDetailPage(QString saleId, std::optional<QString> receiptNumber, QWidget *parent = nullptr);

    const QString &saleId() const { return saleId_; }
    const std::optional<QString> &receiptNumber() const { return receiptNumber_; }

private:
    QString saleId_;
    std::optional<QString> receiptNumber_;
};

} // namespace pos
