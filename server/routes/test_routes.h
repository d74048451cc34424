#pragma once

#include <QString>

namespace standin {
class Backend;
class RealtimeHub;
class Router;

// Scripted answers for client tests: ANY "test/status/<code>?body=<raw text>&delay_ms=<n>"
// answers <code> with that body (JSON content type when it parses, else text/plain).
void addTestRoutes(Router &router);

// POST "test/notify" {"user_id"?, "store_id"?, "event": {...}}: pushes the event over the realtime
// channel to the user's room and/or the store's topic; answers {"delivered": <connections reached>}.
void addRealtimeTestRoutes(Router &router, RealtimeHub &hub);

// POST "test/uploads/fail" {"step": "chunk", "chunk_index": N} or {"step": "complete"}: the next
// chunk with that index, or the next completion, of any product or variant upload answers 500
// "Injected upload failure" once. A new call for the same step replaces the armed one.
void addUploadTestRoutes(Router &router, Backend &backend);
// Whether a failure is armed for this chunk (`chunkIndex` >= 0) or this completion (-1); a failure
// that fires is disarmed. Nothing is ever armed without the test routes.
bool takeInjectedUploadFailure(Backend &backend, int chunkIndex);
} // namespace standin
