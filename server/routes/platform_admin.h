#pragma once

#include "routes/router.h"

namespace standin {

class Backend;

// The one check of the administration routes: the caller is a platform administrator (user type
// "admin"); anyone else gets 403, whatever permissions its roles hold.
void requirePlatformAdmin(Backend &backend, const Request &request);

// `handler` behind that check; an administration route is added as
// router.add(method, pattern, Access::of(Caller::session), adminOnly(backend, handler)).
Handler adminOnly(Backend &backend, Handler handler);

} // namespace standin
