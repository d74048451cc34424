#pragma once

#include "feature/promotion/domain/entities/flash_sale.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace promotion {

class FlashSaleCubit;

// stub
class FlashSaleWizardPage final : public QWidget {
    Q_OBJECT
public:
    FlashSaleWizardPage(std::shared_ptr<FlashSaleCubit> cubit, std::optional<FlashSale> sale, QWidget *parent = nullptr);
    void setClock(std::function<QDateTime()> now);
};

} // namespace promotion
