#pragma once

namespace standin {
class Backend;
class Router;

// The check-in streak's administration, for platform administrators only (else 403), each
// refusing a request without "X-Device-Id" (400 "device_required"):
// GET/PUT "super-admin/streak/config" (a PUT takes exactly seven days numbered 1 to 7 once each,
// coins and bonus coins whole numbers from 0 to 1,000,000, a "#RRGGBB" theme colour and short
// texts; it never changes the switch), POST "super-admin/streak/enable" ({"is_enabled": true or
// false}, answering the whole settings) and GET "super-admin/streak/stats" (figures from the
// recorded claims).
void addStreakRoutes(Router &router, Backend &backend);
} // namespace standin
