#pragma once

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

// Customer accounts of the marketplace's buyer app (user type "customer", no password) spread
// over provinces and loyalty tiers, with their spending, order counts and whether their phones
// take pushes: the audience that broadcast estimates and sends count.
void seedBroadcastAudience(DocumentStore &documents);

inline constexpr const char *kBroadcastCustomerIdPrefix = "66d1a00000000000000000";  // + two digits

} // namespace standin::seed
