/*
 * Adds numbered stores whose status, dates and optional fields follow from remainders of the
 * number, so each run produces the same list.
 */
#include "seed/store_admin_seed.h"

#include "store/document_store.h"
#include "store/json_text.h"

namespace standin::seed {

void seedAdminListStores(DocumentStore &documents) {
    static const char *const kTowns[] = {"Takeo", "Kratie", "Pursat", "Kampong Cham", "Svay Rieng",
                                         "Prey Veng", "Koh Kong", "Mondulkiri", "Stung Treng", "Pailin"};
    static const char *const kStatuses[] = {"active", "inactive", "suspended"};
    static const char *const kKyc[] = {"approved", "pending", "rejected"};
    for (int i = 1; i <= kAdminListStoreCount; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("%1 Shop %2").arg(QLatin1String(kTowns[(i - 1) % 10]), number);
        // Remainder 0 is active, 1 inactive and 2 suspended. Months run from 1 to 9 and days from
        // 10 to 27, which fits the literal 0 before the month and is valid in any month: store 1
        // gets 2026-02-11.
        Json store = {{"_id", str(QStringLiteral("66a0000000000000000005%1").arg(number))},
                      {"name", str(name)},
                      {"code", str(QStringLiteral("LS%1").arg(number))},
                      {"status", kStatuses[i % 3]},
                      {"logo", nullptr},
                      {"created_at", str(QStringLiteral("2026-0%1-%2T08:00:00Z").arg(1 + i % 9).arg(10 + i % 18))}};
        // Skipped fields are left out altogether, not set to null. Store 20 lacks both KYC and
        // phone; none up to 40 lacks all three.
        if (i % 4 != 0) store["kyc_status"] = kKyc[i % 3];
        if (i % 5 != 0) store["phone"] = str(QStringLiteral("+8551200%1").arg(number));
        if (i % 6 != 0) store["contact_email"] = str(QStringLiteral("shop%1@stores.orvane.test").arg(number));
        documents.insertWithId(QStringLiteral("stores"), std::move(store));
    }
}

} // namespace standin::seed
