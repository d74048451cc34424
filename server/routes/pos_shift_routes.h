#pragma once

namespace standin {
class Backend;
class Router;

// The counter's terminals under "pos/terminals" and its shifts under "pos/shifts": the current one
// of a terminal, opening, closing with the drawer counted, and a shift's summary.
void addPosShiftRoutes(Router &router, Backend &backend);
} // namespace standin
