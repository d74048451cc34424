#pragma once

namespace standin {
class Router;

// Scripted answers for client tests: ANY "test/status/<code>?body=<raw text>&delay_ms=<n>"
// answers <code> with that body (JSON content type when it parses, else text/plain).
void addTestRoutes(Router &router);
} // namespace standin
