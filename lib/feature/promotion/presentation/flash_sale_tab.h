#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractScrollArea;

namespace promotion {

class FlashSaleCubit;

// stub: stands in for the flash-sale section until the real tab lands.
class FlashSaleTab final : public QWidget {
    Q_OBJECT
public:
    FlashSaleTab(std::shared_ptr<FlashSaleCubit> cubit, QWidget *parent = nullptr);

    void setClock(std::function<QDateTime()> now);
    QAbstractScrollArea *currentScrollArea() const { return nullptr; }

Q_SIGNALS:
    void currentScrollAreaChanged();

private:
    std::shared_ptr<FlashSaleCubit> cubit_;
    std::function<QDateTime()> now_;
};

} // namespace promotion
