#include "feature/order/order_module.h"

#include "core/di/module_rules.h"
#include "feature/order/order_placeholders.h"

namespace order {

void registerOrder(Locator &locator) {
    registerRepository<OrderRepository, OrderRepositoryImpl>(locator);
}

} // namespace order
