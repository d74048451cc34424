/*
 * Completes the stores that already exist with profile fields, then gives PP01 a KYC record and
 * three Bakong accounts. PP01 gets real-looking values while the other stores get explicit nulls,
 * so both a filled and an empty profile can be shown. Stores have to be present before this runs,
 * as one added later is not visited.
 */
#include "seed/store_seed.h"

#include "seed/demo_data.h"
#include "store/document_store.h"
#include "store/json_text.h"

namespace standin::seed {

QString bakongAccountSeedId(int number) { return QStringLiteral("66a0000000000000000b%1").arg(number, 4, 10, QLatin1Char('0')); }

void seedStoreProfiles(DocumentStore &documents) {
    const QString phnomPenh = QString::fromUtf8(kStorePhnomPenhId);
    // Each store other than PP01 is passed null for KYC status, phone and e-mail, so stores that
    // bring their own values have to be added after this loop has run.
    for (const auto &store : documents.all(QStringLiteral("stores"))) {
        const QString id = textOf(store, "_id");
        const bool pp01 = id == phnomPenh;
        documents.update(QStringLiteral("stores"), id,
                         {{"currency_id", nullptr},
                          {"kyc_status", pp01 ? Json("approved") : Json(nullptr)},
                          {"description", pp01 ? Json("Household goods and snacks near Central Market") : Json(nullptr)},
                          {"banner_url", nullptr},
                          {"address", pp01 ? Json("Street 130, Daun Penh, Phnom Penh") : Json(nullptr)},
                          {"phone", pp01 ? Json("+85512345678") : Json(nullptr)},
                          {"contact_email", pp01 ? Json("pp01@orvane.test") : Json(nullptr)},
                          {"telegram_chat_id", nullptr},
                          {"is_deleted", false}});
    }
    // Repeats the approved status set on PP01's store document above; change both together.
    documents.create(kStoreKyc, {{"store_id", str(phnomPenh)},
                                 {"status", "approved"},
                                 {"submission_date", "2026-01-15T09:00:00.000Z"},
                                 {"rejection_reason", nullptr}});
    // Only the full name and phone may be null, as the other texts are converted without a check.
    // Just one account is marked as default, and the riel account shows a second currency.
    const struct {
        const char *accountId;
        const char *fullName;
        const char *email;
        const char *phone;
        const char *currency;
        bool isDefault;
    } accounts[] = {
        {"sokha_chan@aclb", "Sokha Chan", "sokha@orvane.test", "+85512345678", "USD", true},
        {"pp01_riel@wing", nullptr, "pp01@orvane.test", nullptr, "KHR", false},
        {kBakongRefusedAccountId, "Old counter", "counter@orvane.test", nullptr, "USD", false},
    };
    // Raised before each use, so ids start at 1 and follow the order of the array; a new account
    // goes at the end to leave existing ids unchanged.
    int number = 0;
    for (const auto &a : accounts) {
        documents.insertWithId(kBakongAccounts,
                               {{"_id", str(bakongAccountSeedId(++number))},
                                {"store_id", str(phnomPenh)},
                                {"account_id", a.accountId},
                                {"phone_number", a.phone ? Json(a.phone) : Json(nullptr)},
                                {"full_name", a.fullName ? Json(a.fullName) : Json(nullptr)},
                                {"email", a.email},
                                {"status", "active"},
                                {"currency", a.currency},
                                {"is_default", a.isDefault},
                                {"metadata", nullptr},
                                {"created_at", "2026-02-01T08:00:00.000Z"},
                                {"updated_at", "2026-02-01T08:00:00.000Z"}});
    }
}

} // namespace standin::seed
