#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace promotion {

class FlashSaleCubit;

// stub
class BoostSheet final : public QWidget {
    Q_OBJECT
public:
    BoostSheet(std::shared_ptr<FlashSaleCubit> stateHolder, QString flashSaleId, bool isDialog, QWidget *parent = nullptr);
};

} // namespace promotion
