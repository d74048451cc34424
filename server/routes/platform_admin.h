#pragma once

#include "routes/router.h"

namespace standin {

class DocumentStore;

// The one check of the administration: the caller is a platform administrator (user type
// "admin"); anyone else gets 403, whatever permissions its roles hold. The route table runs it
// before every route under the administration paths; routes elsewhere that serve administrators
// too call it themselves.
void requirePlatformAdmin(const DocumentStore &documents, const Request &request);

} // namespace standin
