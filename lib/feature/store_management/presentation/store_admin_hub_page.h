#pragma once

// Stands for the per-store administration hub until it lands; same constructor.

#include "feature/store_management/domain/store_admin_models.h"
#include "shared/placeholder_page.h"

namespace store_management {

class StoreAdminHubPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit StoreAdminHubPage(AdminStore store, QWidget *parent = nullptr);

    const AdminStore &store() const { return store_; }

private:
    AdminStore store_;
};

} // namespace store_management
