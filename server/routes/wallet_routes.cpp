/*
 * Keeps each store's wallet and takes withdrawals from request to payout. Amounts are held as
 * whole cents and turned into dollars only in answers. A request reserves money and writes a
 * pending ledger entry together with the withdrawal, which remembers the entry's id. From pending
 * a withdrawal is cancelled, rejected or approved, and from approved it is marked paid. Approval
 * builds the payment QR and leaves the wallet alone; the other moves end in settle, which updates
 * wallet, entry and withdrawal together.
 */
#include "routes/wallet_routes.h"

#include "backend.h"
#include "routes/money_checks.h"
#include "routes/router.h"
#include "routes/store_routes.h"
#include "seed/store_seed.h"
#include "seed/wallet_seed.h"
#include "store/ids.h"
#include "store/khqr.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>

namespace standin {

namespace wallet_routes_detail {

// Larger limits are lowered to this without an error: limit=500 gives pages of 100.
constexpr int kMaxLimit = 100;
constexpr int kNoteMax = 500;
// In cents, so $1; it is divided by 100 where a check expects dollars.
constexpr long long kMinimumCents = 100;
// How long an approved payout's QR stays valid: 24 hours, or 86,400,000 milliseconds.
constexpr qint64 kPayoutLifetimeMs = 24LL * 3600 * 1000;

HttpError walletRefused(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

// Only a missing parameter gets the fallback. One that is present but blank, zero, negative, not a
// number or too large for an int is refused with 422, so page and limit are at least 1 in the
// paging arithmetic.
int walletQueryNumber(const Request &request, const QString &name, int fallback) {
    if (!request.query.hasQueryItem(name)) return fallback;
    bool ok = false;
    const int value = request.queryValue(name).trimmed().toInt(&ok);
    if (!ok || value < 1) throw walletRefused(QStringLiteral("%1 must be a positive whole number").arg(name));
    return value;
}

// Returns a store id that is never empty, which the handlers use as the filter for everything they
// read.
QString boundWalletStore(const Request &request) {
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("store_required"));
    return request.session.storeId;
}

// For answers only: 1234 cents become 12.34. Sums and comparisons stay in whole cents, where no
// rounding can creep in.
Json dollars(long long cents) { return double(cents) / 100.0; }
// A missing field reads as 0.
long long centsOf(const Json &doc, const char *key) { return doc.value(key, 0LL); }

// The store's wallet, made empty on first use.
Json walletOf(Backend &backend, const QString &storeId) {
    // Because a missing wallet is created here, even a plain read of the wallet can write a
    // record.
    const auto found = backend.documents().findBy(seed::kStoreWallets, QStringLiteral("store_id"), str(storeId));
    if (!found.empty()) return found.front();
    return backend.documents().create(
        seed::kStoreWallets, {{"store_id", str(storeId)}, {"currency", "USD"}, {"balance_cents", 0}, {"reserved_cents", 0}, {"status", "active"}});
}

// Reserved money is still part of the balance, so what can be withdrawn is the difference. A
// balance of 10000 cents with 2500 reserved shows as 100, 25 and 75 dollars.
Json presentedWallet(const Json &wallet) {
    const long long balance = centsOf(wallet, "balance_cents");
    const long long reserved = centsOf(wallet, "reserved_cents");
    return {{"store_id", wallet.value("store_id", Json(""))},
            {"currency", wallet.value("currency", Json("USD"))},
            {"balance", dollars(balance)},
            {"reserved", dollars(reserved)},
            {"available", dollars(balance - reserved)},
            {"status", wallet.value("status", Json("active"))}};
}

// The amount keeps its sign, so a payout shows as negative. Fields missing from the entry get a
// default, which keeps the shape of the answer the same for every entry.
Json presentedEntry(const Json &entry) {
    return {{"_id", entry.value("_id", Json(""))},
            {"transaction_id", entry.value("transaction_id", Json(""))},
            {"type", entry.value("type", Json(""))},
            {"amount", dollars(centsOf(entry, "amount_cents"))},
            {"balance_after", dollars(centsOf(entry, "balance_after_cents"))},
            {"status", entry.value("status", Json(""))},
            {"reference_type", entry.value("reference_type", Json(nullptr))},
            {"note", entry.value("note", Json(""))},
            {"created_at", entry.value("created_at", Json(nullptr))},
            {"expires_at", entry.value("expires_at", Json(nullptr))}};
}

// The platform's queue pays out, so it sees the whole receiving id; the store's own reads show it
// as the store's accounts list does.
Json presentedWithdrawal(Backend &backend, const Json &doc, bool expandStore) {
    Json store = doc.value("store_id", Json(""));
    Json account = doc.value("bakong_account_number", Json(nullptr));
    // The record holds the whole id; masking happens only on the way out, so this flag decides who
    // sees it in full.
    if (!expandStore && account.is_string()) account = str(maskedBakongId(textOf(doc, "bakong_account_number")));
    if (expandStore) {
        // With expandStore the "store_id" field becomes an object with id and name instead of a
        // plain id. A store whose record is gone gets an empty name, so its withdrawal still
        // appears in the queue.
        const auto found = backend.documents().get(QStringLiteral("stores"), textOf(doc, "store_id"));
        store = {{"_id", store}, {"name", found ? found->value("name", Json("")) : Json("")}};
    }
    return {{"_id", doc.value("_id", Json(""))},
            {"store_id", store},
            {"amount", dollars(centsOf(doc, "amount_cents"))},
            {"currency", doc.value("currency", Json("USD"))},
            {"status", doc.value("status", Json(""))},
            {"note", doc.value("note", Json(nullptr))},
            {"bakong_account_number", account},
            {"qr_string", doc.value("qr_string", Json(nullptr))},
            {"qr_md5", doc.value("qr_md5", Json(nullptr))},
            {"qr_expires_at", doc.value("qr_expires_at", Json(nullptr))},
            {"payout_reference", doc.value("payout_reference", Json(nullptr))},
            {"created_at", doc.value("created_at", Json(nullptr))},
            {"processed_at", doc.value("processed_at", Json(nullptr))}};
}

// A page of withdrawals, newest first, as the data object the wallet screens read.
Json withdrawalPage(std::vector<Json> all, int page, int limit, const std::function<Json(const Json &)> &present) {
    // Newest first relies on the records arriving in the order they were created.
    std::reverse(all.begin(), all.end());
    const int total = int(all.size());
    Json items = Json::array();
    // With 45 withdrawals and a limit of 20, page 2 covers indexes 20 to 39 and page 3 covers 40
    // to 44. On page 4 the start is already past the total, so the list is empty and no error is
    // raised.
    for (int i = (page - 1) * limit; i < std::min(total, page * limit); ++i) items.push_back(present(all[size_t(i)]));
    // Rounds the page count up: 45 records at 20 a page give (45 + 19) / 20 = 3, and no records
    // give 0.
    return {{"page", page}, {"limit", limit}, {"total", total}, {"items", std::move(items)}, {"total_pages", (total + limit - 1) / limit}};
}

// The amount of a request in cents: whole cents of at least $1.
long long requestedCents(const Json &body) {
    const auto it = body.find("amount");
    if (it == body.end()) throw walletRefused(QStringLiteral("amount must be a number"));
    // The body's amount is in dollars, so the minimum is passed in dollars as well.
    return money_checks::wholeCents(*it, QStringLiteral("amount"), double(kMinimumCents) / 100.0);
}

// An optional text of at most kNoteMax characters, trimmed; a blank one counts as none.
Json optionalNote(const Json &body, const char *key) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) return nullptr;
    if (!it->is_string()) throw walletRefused(QStringLiteral("%1 must be a text").arg(QLatin1String(key)));
    const QString text = qstr(it->get<std::string>()).trimmed();
    // The length is measured after trimming, so surrounding blanks don't count against the limit.
    if (text.size() > kNoteMax) throw walletRefused(QStringLiteral("%1 must be at most %2 characters").arg(QLatin1String(key)).arg(kNoteMax));
    return text.isEmpty() ? Json(nullptr) : Json(str(text));
}

// The store's USD Bakong account that payouts go to: the default one first.
std::optional<Json> payoutAccount(Backend &backend, const QString &storeId) {
    std::optional<Json> chosen;
    // The first active USD account is taken, and a default one met later replaces it. For accounts
    // A, B (default) and C the result is B; without a default it is A. Should several be marked
    // default, the last one wins. The result is empty when no account qualifies.
    for (const auto &account : backend.documents().findBy(seed::kBakongAccounts, QStringLiteral("store_id"), str(storeId))) {
        if (textOf(account, "currency") != QLatin1String("USD") || textOf(account, "status") != QLatin1String("active")) continue;
        if (!chosen || boolOf(account, "is_default")) chosen = account;
    }
    return chosen;
}

// A request that names its account ("bakong_account_id", the account's record id) is refused when
// the money would now go elsewhere: the person was told another account.
void requireNamedAccount(const Json &body, const Json &account) {
    const auto it = body.find("bakong_account_id");
    // Naming the account is optional; without it the withdrawal goes to whichever account
    // payoutAccount chose.
    if (it == body.end() || it->is_null()) return;
    if (!it->is_string()) throw walletRefused(QStringLiteral("bakong_account_id must be a text"));
    // Compares record ids, not Bakong ids. The message shows the current account masked, as the
    // store's other reads do.
    if (qstr(it->get<std::string>()) != textOf(account, "_id"))
        throw HttpError(409,
                        QStringLiteral("The store's payout account is now %1, not the one named: nothing was asked for. "
                                       "Check the account and ask again")
                            .arg(maskedBakongId(textOf(account, "account_id"))),
                        QStringLiteral("account_changed"));
}

// Given a store, only that store's withdrawals are found, and another store's gets the same 404 as
// a missing one. The admin routes pass no store and reach them all.
Json withdrawalFor(Backend &backend, const Request &request, const std::optional<QString> &ownStore) {
    const auto found = backend.documents().get(seed::kStoreWithdrawals, request.params.value(QStringLiteral("id")));
    if (!found || (ownStore && textOf(*found, "store_id") != *ownStore))
        throw HttpError(404, QStringLiteral("Withdrawal not found"), QStringLiteral("not_found"));
    return *found;
}

// Guards each step of a withdrawal's life; `move` is only the wording for the message. Settling
// has no such check of its own, so callers must run this first, or an amount could be settled
// twice.
void requireStatus(const Json &withdrawal, const char *expected, const QString &move) {
    if (textOf(withdrawal, "status") != QLatin1String(expected))
        throw HttpError(409, QStringLiteral("A %1 withdrawal cannot be %2").arg(textOf(withdrawal, "status"), move),
                        QStringLiteral("invalid_status"));
}

// Ends a pending or approved withdrawal: `released` gives its reserved amount back to the
// available money, otherwise the amount leaves the balance; its ledger entry follows, and the
// three changes are one transaction.
void settle(Backend &backend, const Json &withdrawal, const QString &status, bool released, Json fields) {
    auto &documents = backend.documents();
    backend.database().transaction([&] {
        const QString storeId = textOf(withdrawal, "store_id");
        // The wallet is read inside the transaction, so the new figures are worked out from its
        // current state.
        const Json wallet = walletOf(backend, storeId);
        const long long amount = centsOf(withdrawal, "amount_cents");
        // Take a balance of 10000 and 2500 reserved for this withdrawal. Released, the balance
        // stays 10000 and the reserve drops to 0, so 2500 is available again. Paid, the balance
        // becomes 7500 and the reserve 0, and the available amount stays 7500.
        const long long balance = centsOf(wallet, "balance_cents") - (released ? 0 : amount);
        // The reserve is held at 0 or above, even if less was reserved than this withdrawal asks
        // to take off.
        documents.update(seed::kStoreWallets, textOf(wallet, "_id"),
                         {{"balance_cents", balance}, {"reserved_cents", std::max(0LL, centsOf(wallet, "reserved_cents") - amount)}});
        const QString entryId = textOf(withdrawal, "entry_id");
        // A withdrawal without a linked ledger entry still settles; only the entry's update is
        // skipped.
        if (!entryId.isEmpty()) {
            Json entry{{"status", released ? "released" : "completed"}};
            // The entry was written with the balance before any money left. A payment brings it up
            // to date, while a release leaves it, as the balance didn't change.
            if (!released) entry["balance_after_cents"] = balance;
            documents.update(seed::kWalletEntries, entryId, entry);
        }
        // Set last, so the status and time given here win over the same keys in the caller's extra
        // fields.
        fields["status"] = str(status);
        fields["processed_at"] = str(isoUtc(backend.clockMs()));
        documents.update(seed::kStoreWithdrawals, textOf(withdrawal, "_id"), fields);
    });
}

} // namespace wallet_routes_detail

void addWalletRoutes(Router &router, Backend &backend) {
    namespace d = wallet_routes_detail;
    // The handlers run long after this function returns and hold a copy of this pointer, so the
    // backend must outlive them.
    auto *b = &backend;
    const Access wallet = Access::viewManage(QStringLiteral("wallet"));

    router.add(QStringLiteral("GET"), QStringLiteral("my/wallet/store"), wallet, [b](const Request &request) {
        const QString storeId = d::boundWalletStore(request);
        const int page = d::walletQueryNumber(request, QStringLiteral("page"), 1);
        const int limit = std::min(d::walletQueryNumber(request, QStringLiteral("limit"), 20), d::kMaxLimit);
        auto entries = b->documents().findBy(seed::kWalletEntries, QStringLiteral("store_id"), str(storeId));
        // Reversed for the same reason as the withdrawals: the latest movement comes first.
        std::reverse(entries.begin(), entries.end());
        const int total = int(entries.size());
        Json transactions = Json::array();
        // Uses the same window as withdrawalPage; a page past the end gives an empty list.
        for (int i = (page - 1) * limit; i < std::min(total, page * limit); ++i) transactions.push_back(d::presentedEntry(entries[size_t(i)]));
        // The account a withdrawal asked for now is paid to, so the form can name it: masked, as
        // the accounts list shows it to anyone without the password check.
        Json shown = d::presentedWallet(d::walletOf(*b, storeId));
        // Chosen by the same function as in the withdrawal request, so the form names the account
        // that would be paid. It is null when the store has no active USD account, and a request
        // would then be refused.
        const auto account = d::payoutAccount(*b, storeId);
        shown["payout_account"] = account ? Json{{"_id", account->value("_id", Json(""))},
                                                 {"account_id", str(maskedBakongId(textOf(*account, "account_id")))},
                                                 {"full_name", account->value("full_name", Json(nullptr))}}
                                          : Json(nullptr);
        return envelope({{"wallet", std::move(shown)},
                         {"transactions", std::move(transactions)},
                         {"meta", {{"page", page}, {"limit", limit}, {"total", total}, {"total_pages", (total + limit - 1) / limit}}}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("my/wallet/withdrawals"), wallet, [b](const Request &request) {
        const QString storeId = d::boundWalletStore(request);
        const int page = d::walletQueryNumber(request, QStringLiteral("page"), 1);
        const int limit = std::min(d::walletQueryNumber(request, QStringLiteral("limit"), 20), d::kMaxLimit);
        return envelope(d::withdrawalPage(b->documents().findBy(seed::kStoreWithdrawals, QStringLiteral("store_id"), str(storeId)),
                                          page, limit, [b](const Json &doc) { return d::presentedWithdrawal(*b, doc, false); }));
    });

    router.add(QStringLiteral("POST"), QStringLiteral("my/wallet/withdrawals"), wallet, [b](const Request &request) {
        const QString storeId = d::boundWalletStore(request);
        const Json body = request.jsonBody();
        // The amount, the note and the account are all checked before the transaction opens, so a
        // bad request changes nothing in the wallet.
        const long long cents = d::requestedCents(body);
        const Json note = d::optionalNote(body, "note");
        const auto account = d::payoutAccount(*b, storeId);
        if (!account) throw d::walletRefused(QStringLiteral("Add a USD Bakong account before asking for a withdrawal"));
        d::requireNamedAccount(body, *account);
        Json created;
        b->database().transaction([&] {
            // The wallet is read within the transaction, so the check on the available amount and
            // the reservation work from the same figures.
            const Json wallet = d::walletOf(*b, storeId);
            const long long balance = d::centsOf(wallet, "balance_cents");
            const long long reserved = d::centsOf(wallet, "reserved_cents");
            // Money already reserved by open withdrawals can't be asked for again. With a balance
            // of 10000 and 2500 reserved, 7500 cents are accepted and 7501 are refused.
            if (cents > balance - reserved) throw d::walletRefused(QStringLiteral("amount is more than the available balance"));
            // Only the reserve grows here; the balance stays until the withdrawal is marked paid.
            b->documents().update(seed::kStoreWallets, textOf(wallet, "_id"), {{"reserved_cents", reserved + cents}});
            const QString accountId = textOf(*account, "account_id");
            // Created before the withdrawal, which stores this entry's id so that settling can
            // find it. The amount is negative because money is to leave, while balance_after_cents
            // is still the current balance.
            const Json entry = b->documents().create(seed::kWalletEntries,
                                                     {{"store_id", str(storeId)},
                                                      {"transaction_id", str(QStringLiteral("WD-") + newObjectId().right(10).toUpper())},
                                                      {"type", "payout"},
                                                      {"amount_cents", -cents},
                                                      {"balance_after_cents", balance},
                                                      {"status", "pending"},
                                                      {"reference_type", "withdrawal"},
                                                      {"note", str(QStringLiteral("Withdrawal to %1").arg(maskedBakongId(accountId)))},
                                                      {"expires_at", nullptr}});
            // Keeps the whole Bakong id, which the admin queue shows in full. The QR fields and
            // the payout reference stay null until approval and payment fill them.
            created = b->documents().create(seed::kStoreWithdrawals, {{"store_id", str(storeId)},
                                                                      {"user_id", str(request.session.userId)},
                                                                      {"amount_cents", cents},
                                                                      {"currency", "USD"},
                                                                      {"status", "pending"},
                                                                      {"note", note},
                                                                      {"bakong_account_number", str(accountId)},
                                                                      {"qr_string", nullptr},
                                                                      {"qr_md5", nullptr},
                                                                      {"qr_expires_at", nullptr},
                                                                      {"payout_reference", nullptr},
                                                                      {"entry_id", entry.value("_id", Json(""))},
                                                                      {"processed_at", nullptr}});
        });
        return envelope(d::presentedWithdrawal(*b, created, false), QStringLiteral("Withdrawal requested"), 201);
    });

    router.add(QStringLiteral("POST"), QStringLiteral("my/wallet/withdrawals/:id/cancel"), wallet, [b](const Request &request) {
        // Looked up within the caller's own store.
        const Json withdrawal = d::withdrawalFor(*b, request, d::boundWalletStore(request));
        // Once approved, a withdrawal can no longer be cancelled, as its payment QR has already
        // been handed out.
        d::requireStatus(withdrawal, "pending", QStringLiteral("cancelled"));
        d::settle(*b, withdrawal, QStringLiteral("cancelled"), true, Json::object());
        // Read again, because the copy in hand still has the old status and no processing time.
        return envelope(d::presentedWithdrawal(*b, *b->documents().get(seed::kStoreWithdrawals, textOf(withdrawal, "_id")), false),
                        QStringLiteral("Withdrawal cancelled"));
    });

    const Access admin = Access::of(Caller::session);
    router.add(QStringLiteral("GET"), QStringLiteral("admin/store-withdrawals"), admin, [b](const Request &request) {
        const int page = d::walletQueryNumber(request, QStringLiteral("page"), 1);
        const int limit = std::min(d::walletQueryNumber(request, QStringLiteral("limit"), 50), d::kMaxLimit);
        // An empty or blank status means no filter and lists every store's withdrawals.
        const QString status = request.queryValue(QStringLiteral("status")).trimmed();
        static const QStringList known{QStringLiteral("pending"), QStringLiteral("approved"), QStringLiteral("paid"),
                                       QStringLiteral("rejected"), QStringLiteral("cancelled")};
        // An unknown status is refused rather than answered with an empty page, so a misspelt
        // filter is noticed. The match is exact and in lower case.
        if (!status.isEmpty() && !known.contains(status)) throw d::walletRefused(QStringLiteral("status is not a withdrawal status"));
        auto all = status.isEmpty() ? b->documents().all(seed::kStoreWithdrawals)
                                    : b->documents().findBy(seed::kStoreWithdrawals, QStringLiteral("status"), str(status));
        return envelope(d::withdrawalPage(std::move(all), page, limit, [b](const Json &doc) { return d::presentedWithdrawal(*b, doc, true); }));
    });

    router.add(QStringLiteral("POST"), QStringLiteral("admin/store-withdrawals/:id/approve"), admin, [b](const Request &request) {
        const Json withdrawal = d::withdrawalFor(*b, request, std::nullopt);
        d::requireStatus(withdrawal, "pending", QStringLiteral("approved"));
        const QString storeId = textOf(withdrawal, "store_id");
        // The account is chosen again at approval, so a store that changed its default since the
        // request is paid to the new one. The update below replaces the account stored with the
        // request.
        const auto account = d::payoutAccount(*b, storeId);
        if (!account) throw d::walletRefused(QStringLiteral("The store has no USD Bakong account to pay to"));
        const auto store = b->documents().get(QStringLiteral("stores"), storeId);
        const qint64 now = b->clockMs();
        khqr::Payment payment;
        payment.accountId = textOf(*account, "account_id");
        // A store with no record or no name still needs a merchant name in the QR, so a fixed one
        // fills in.
        payment.merchantName = store && !textOf(*store, "name").isEmpty() ? textOf(*store, "name") : QStringLiteral("Orvane Store");
        payment.merchantCity = QStringLiteral("Phnom Penh");
        payment.currency = QStringLiteral("USD");
        // The payment takes dollars: 2550 cents become 25.5.
        payment.amount = double(d::centsOf(withdrawal, "amount_cents")) / 100.0;
        payment.createdMs = now;
        // Counted from the same clock reading as the creation and processing times, so the three
        // agree.
        payment.expiresMs = now + d::kPayoutLifetimeMs;
        const QString qr = khqr::build(payment);
        b->database().transaction([&] {
            // The wallet isn't touched: the amount stays reserved until payment. The MD5 is taken
            // over the exact QR text stored beside it, so the two must change together. Marking
            // the withdrawal paid later overwrites processed_at.
            b->documents().update(seed::kStoreWithdrawals, textOf(withdrawal, "_id"),
                                  {{"status", "approved"},
                                   {"bakong_account_number", str(payment.accountId)},
                                   {"qr_string", str(qr)},
                                   {"qr_md5", str(QString::fromLatin1(QCryptographicHash::hash(qr.toUtf8(), QCryptographicHash::Md5).toHex()))},
                                   {"qr_expires_at", str(isoUtc(payment.expiresMs))},
                                   {"approved_by", str(request.session.userId)},
                                   {"processed_at", str(isoUtc(now))}});
        });
        return envelope(d::presentedWithdrawal(*b, *b->documents().get(seed::kStoreWithdrawals, textOf(withdrawal, "_id")), true),
                        QStringLiteral("Withdrawal approved"));
    });

    router.add(QStringLiteral("POST"), QStringLiteral("admin/store-withdrawals/:id/reject"), admin, [b](const Request &request) {
        const Json body = request.jsonBody();
        // The body is checked before the withdrawal is looked up, so a note that is too long gives
        // 422 even for an unknown id.
        const Json note = d::optionalNote(body, "note");
        const Json withdrawal = d::withdrawalFor(*b, request, std::nullopt);
        // Only a pending withdrawal can be rejected; after approval the one way on is to mark it
        // paid.
        d::requireStatus(withdrawal, "pending", QStringLiteral("rejected"));
        // The reason goes into its own field, so the note the store wrote with its request is
        // kept.
        d::settle(*b, withdrawal, QStringLiteral("rejected"), true, {{"reject_note", note}, {"rejected_by", str(request.session.userId)}});
        return envelope(d::presentedWithdrawal(*b, *b->documents().get(seed::kStoreWithdrawals, textOf(withdrawal, "_id")), true),
                        QStringLiteral("Withdrawal rejected"));
    });

    router.add(QStringLiteral("POST"), QStringLiteral("admin/store-withdrawals/:id/paid"), admin, [b](const Request &request) {
        const Json body = request.jsonBody();
        // The reference follows the rules of a note: optional, trimmed and at most 500 characters,
        // with a blank one stored as null.
        const Json reference = d::optionalNote(body, "payout_reference");
        const Json withdrawal = d::withdrawalFor(*b, request, std::nullopt);
        // Payment needs an earlier approval, which is what fixed the account and built the QR. A
        // second call finds the status "paid" and is refused, so the amount leaves the balance
        // once.
        d::requireStatus(withdrawal, "approved", QStringLiteral("marked paid"));
        // Passing false takes the amount off both the balance and the reserve, and marks the
        // ledger entry completed.
        d::settle(*b, withdrawal, QStringLiteral("paid"), false, {{"payout_reference", reference}, {"paid_by", str(request.session.userId)}});
        return envelope(d::presentedWithdrawal(*b, *b->documents().get(seed::kStoreWithdrawals, textOf(withdrawal, "_id")), true),
                        QStringLiteral("Withdrawal marked paid"));
    });
}

} // namespace standin
