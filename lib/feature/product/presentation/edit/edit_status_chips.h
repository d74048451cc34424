#pragma once

#include "core/enums/shared_enums.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class QPushButton;

namespace product {

// The four statuses a seller sets by hand, as choice chips. Every tap is reported, the selected
// chip's included, so choosing it again still counts as a change.
class StatusChipSelector final : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(ProductStatus)>;

    StatusChipSelector(ProductStatus status, OnChanged onChanged, QWidget *parent = nullptr);

    // Active, inactive, draft and archived, in the order they are shown.
    static QList<ProductStatus> choices();
    static QColor colorOf(ProductStatus status);

    void setStatus(ProductStatus status);
    ProductStatus status() const { return status_; }
    // The chip of `status`; null for a status that has none.
    QPushButton *chip(ProductStatus status) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    ProductStatus status_;
    OnChanged onChanged_;
    QList<QPushButton *> chips_;
};

} // namespace product
