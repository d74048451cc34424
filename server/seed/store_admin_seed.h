#pragma once

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

inline constexpr int kAdminListStoreCount = 40;

// Forty more stores for the platform's store list: every third inactive or suspended, and some
// without KYC, phone or e-mail.
void seedAdminListStores(DocumentStore &documents);

} // namespace standin::seed
