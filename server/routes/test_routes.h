#pragma once

namespace standin {
class RealtimeHub;
class Router;

// Scripted answers for client tests: ANY "test/status/<code>?body=<raw text>&delay_ms=<n>"
// answers <code> with that body (JSON content type when it parses, else text/plain).
void addTestRoutes(Router &router);

// POST "test/notify" {"user_id"?, "store_id"?, "event": {...}}: pushes the event over the realtime
// channel to the user's room and/or the store's topic; answers {"delivered": <connections reached>}.
void addRealtimeTestRoutes(Router &router, RealtimeHub &hub);
} // namespace standin
