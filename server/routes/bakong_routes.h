#pragma once

namespace standin {
class Backend;
class Router;

// KHQR payments of the signed-in store: "bakong/generate" and "bakong/check/<md5>".
void addBakongRoutes(Router &router, Backend &backend);

// Test hook (scripted test routes only): POST "test/bakong/<md5>/status" sets a payment's
// status ("pending", "paid", "expired", "cancelled", "failed") and, with "delay_ms", holds back
// the answers of its later status checks.
void addBakongTestRoutes(Router &router, Backend &backend);
} // namespace standin
