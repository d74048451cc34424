#pragma once

#include <memory>

namespace order {

class OrderRepository;

// The locator's order repository; a window without one (a page built on its own) gets one that
// fails every call with "Orders are not available", so the screens show their error views.
std::shared_ptr<OrderRepository> orderRepository();

} // namespace order
