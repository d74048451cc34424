#pragma once

#include "store/json_text.h"

namespace standin {

class Backend;
class DocumentStore;
class Router;

// The store's roles with their permissions, and the permission catalogue.
void addRoleRoutes(Router &router, Backend &backend);

// The grouped catalogue {"groups": [{module, resources: [{resource, permissions}]}]}, with the
// announced entries whose id is their key.
Json groupedPermissionCatalogue(DocumentStore &documents);

} // namespace standin
