#pragma once

#include <QString>

namespace standin {
class Accounts;
class DocumentStore;
} // namespace standin

namespace standin::seed {

// Fills a new database: the permission catalogue, the demo stores, roles and accounts.
// `posProductCount`: see seedPosDemoData.
void seedDemoData(DocumentStore &documents, Accounts &accounts, int posProductCount = 0);

// The "Store Owner" role of a store that registers itself, with the owner's permissions.
QString createStoreOwnerRole(Accounts &accounts, const QString &storeId);

} // namespace standin::seed
