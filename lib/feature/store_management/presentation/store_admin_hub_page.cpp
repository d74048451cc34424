#include "feature/store_management/presentation/store_admin_hub_page.h"

namespace store_management {

StoreAdminHubPage::StoreAdminHubPage(AdminStore store, QWidget *parent)
    : PlaceholderPage(QStringLiteral("StoreAdminHubPage"), store.name, parent), store_(std::move(store)) {}

} // namespace store_management

#include "moc_store_admin_hub_page.cpp"
