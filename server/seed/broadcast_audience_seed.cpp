/*
 * Adds a fixed set of customer accounts to the users collection, one document for each row of a
 * constant table. The function walks the table in order, builds an id from a shared prefix and the
 * row's position, and hands the finished document to the store. Nothing is read back and no state
 * outlives the call, so the table alone decides which customers are added here.
 */
#include "seed/broadcast_audience_seed.h"

#include "store/document_store.h"

namespace standin::seed {

namespace broadcast_audience_seed_detail {

// The rows below fill this by position, so a field added in the middle has to be added at the same
// place in each row.
struct SeedCustomer {
    const char *userName;
    const char *firstName;
    const char *province;
    const char *tier;
    double totalSpent;
    int orderCount;
    bool pushEnabled;
};

// Twelve buyers; two of them have no push token, so a broadcast to everyone ends partial.
const SeedCustomer kSeedCustomers[] = {
    {"sokha.chan", "Sokha", "Phnom Penh", "gold", 420.5, 12, true},
    {"dara.kim", "Dara", "Phnom Penh", "silver", 120.0, 4, true},
    {"vanna.sok", "Vanna", "Phnom Penh", "bronze", 0.0, 0, true},
    {"srey.mom", "Sreymom", "Phnom Penh", "platinum", 1250.0, 31, true},
    {"piseth.ly", "Piseth", "Siem Reap", "gold", 380.0, 9, true},
    {"chenda.ouk", "Chenda", "Siem Reap", "bronze", 15.0, 1, false},
    {"rithy.heng", "Rithy", "Battambang", "silver", 95.0, 3, true},
    {"malis.keo", "Malis", "Battambang", "bronze", 0.0, 0, true},
    {"bopha.nhem", "Bopha", "Kampot", "silver", 60.0, 2, true},
    {"sovann.pich", "Sovann", "Kep", "bronze", 0.0, 0, false},
    {"thida.seng", "Thida", "Kandal", "gold", 510.0, 14, true},
    {"narith.mao", "Narith", "Preah Sihanouk", "platinum", 2100.0, 40, true},
};

} // namespace broadcast_audience_seed_detail

void seedBroadcastAudience(DocumentStore &documents) {
    namespace d = broadcast_audience_seed_detail;
    int index = 1;
    for (const auto &c : d::kSeedCustomers) {
        // Numbers start at 1 and are padded to two digits, so sokha.chan ends in 01 and narith.mao
        // in 12. The ids follow the table order: a row put in the middle shifts the ids of the
        // rows after it, and a hundredth row would make an id one character longer.
        const QString id = QString::fromLatin1(kBroadcastCustomerIdPrefix) + QStringLiteral("%1").arg(index++, 2, 10, QLatin1Char('0'));
        documents.insertWithId(QStringLiteral("users"),
                               {{"_id", str(id)},
                                {"user_name", c.userName},
                                {"first_name", c.firstName},
                                {"last_name", nullptr},
                                {"email", std::string(c.userName) + "@buyers.example"},
                                {"phone_number", nullptr},
                                {"user_type", "customer"},
                                {"gender", nullptr},
                                {"profile_photo", nullptr},
                                {"email_verified", true},
                                {"mfa_enabled", false},
                                {"province", c.province},
                                {"loyalty_tier", c.tier},
                                {"total_spent", c.totalSpent},
                                {"order_count", c.orderCount},
                                {"push_enabled", c.pushEnabled}});
    }
}

} // namespace standin::seed
