/*
 * Serves a store's own profile, its KYC record and its Bakong receiving accounts, and checks
 * Bakong ids. A request is first tied to the session's store, then its body is turned into a
 * checked set of fields, and only then is the store or account document written, so a refused body
 * changes neither. Account ids are masked in the list, and a masked id that comes back in an
 * update or a check is turned into the stored one before use. The handlers keep no state of their
 * own between requests; they share the backend's documents and the caller's password check window.
 */
#include "routes/store_routes.h"

#include "backend.h"
#include "routes/auth_routes.h"
#include "routes/multipart_body.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "seed/store_seed.h"
#include "store/document_store.h"
#include "store/ids.h"
#include "store/json_text.h"
#include "store/upload_store.h"

#include <QSet>

#include <algorithm>

namespace standin {

namespace store_routes_detail {

const QString kStores = QStringLiteral("stores");
constexpr int kBakongMaxLimit = 50;

HttpError storeRefused(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

QString boundStore(const Request &request) {
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("store_required"));
    return request.session.storeId;
}

// The caller's own store; any other id is unknown to it.
Json ownStore(Backend &backend, const Request &request) {
    const QString id = request.params.value(QStringLiteral("id"));
    const auto found = backend.documents().get(kStores, id);
    // A foreign id and a missing one give the same 404, so the answer does not tell whether
    // another store exists. boundStore is evaluated first here, so a session without a store gets
    // its 403 instead.
    if (id != boundStore(request) || !found) throw HttpError(404, QStringLiteral("Store not found"), QStringLiteral("not_found"));
    return *found;
}

// Takes the store by value: the picture addresses are rewritten for the answer only, and the
// stored document stays as it is.
Json presentedStore(Json store, const Request &request) {
    const QString base = product_records::baseOf(request);
    for (const char *key : {"logo", "banner_url"})
        if (store.contains(key)) store[key] = product_records::absolute(store[key], base);
    return store;
}

// Judges by the leading bytes, not by the file name or the declared type. WebP is a RIFF container
// with four size bytes between the two marks, hence the look at offset 8; mid() returns fewer
// bytes on a short file, so nothing is read past its end.
bool isStoreImage(const QByteArray &bytes) {
    return bytes.startsWith("\xFF\xD8\xFF") || bytes.startsWith("\x89PNG\r\n\x1A\n") ||
           (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP");
}

// One text field of a profile change: null clears it, a blank name is refused.
Json profileText(const QString &key, const Json &value) {
    if (value.is_null() && key != QLatin1String("name")) return nullptr;
    if (!value.is_string()) throw storeRefused(QStringLiteral("%1 must be a text").arg(key));
    const QString text = qstr(value.get<std::string>()).trimmed();
    if (key == QLatin1String("name") && text.isEmpty()) throw storeRefused(QStringLiteral("name must not be blank"));
    if (key == QLatin1String("contact_email") && !text.isEmpty() && !text.contains(QLatin1Char('@')))
        throw storeRefused(QStringLiteral("contact_email must be an e-mail address"));
    return str(text);
}

// A seller switches the store on or off; "pending" is the review's, kept only where it already is.
Json profileStatus(const Json &value, const Json &store) {
    const QString text = value.is_string() ? qstr(value.get<std::string>()) : QString();
    if (text == QLatin1String("active") || text == QLatin1String("inactive")) return str(text);
    // Lets a pending store send its whole profile back with the status unchanged, while an active
    // or inactive store cannot be moved to pending.
    if (text == QLatin1String("pending") && textOf(store, "status") == text) return str(text);
    throw storeRefused(QStringLiteral("status must be active or inactive"));
}

const QSet<QString> &profileTextKeys() {
    static const QSet<QString> keys{QStringLiteral("name"),    QStringLiteral("description"), QStringLiteral("logo"),
                                    QStringLiteral("banner_url"), QStringLiteral("address"), QStringLiteral("phone"),
                                    QStringLiteral("contact_email"), QStringLiteral("telegram_chat_id")};
    return keys;
}

// Both body forms pass their text fields through here, so this decides what a seller may change: a
// key such as _id is refused with 422 rather than dropped silently.
Json profileField(const QString &key, const Json &value, const Json &store) {
    if (key == QLatin1String("status")) return profileStatus(value, store);
    if (!profileTextKeys().contains(key)) throw storeRefused(QStringLiteral("%1 cannot be changed here").arg(key));
    return profileText(key, value);
}

Json profileChange(Backend &backend, const Request &request, const Json &store) {
    Json fields = Json::object();
    if (!request.headers.value(QStringLiteral("content-type")).startsWith(QLatin1String("multipart/form-data"))) {
        const Json body = request.jsonBody();
        if (!body.is_object()) throw storeRefused(QStringLiteral("the body must be an object"));
        for (const auto &[key, value] : body.items()) fields[key] = profileField(qstr(key), value, store);
        // A picture named by address is a file sent for this store, or the one it shows now.
        for (const char *key : {"logo", "banner_url"}) {
            const auto it = fields.find(key);
            if (it == fields.end() || !it->is_string()) continue;
            const QString held = textOf(store, key);
            uploads::requireOwnAddress(backend, uploads::uploaderOf(request), product_records::baseOf(request),
                                       QLatin1String(key), qstr(it->get<std::string>()),
                                       held.isEmpty() ? QStringList() : QStringList{held});
        }
        return fields;
    }
    for (const auto &part : multipartParts(request)) {
        // A part without a file name is a text field and meets the same field checks as in JSON. A
        // form part has no null, so a blank one stores an empty text.
        if (part.fileName.isEmpty()) {
            fields[str(part.name)] = profileField(part.name, str(QString::fromUtf8(part.bytes)), store);
            continue;
        }
        if (part.name != QLatin1String("logo") && part.name != QLatin1String("banner"))
            throw storeRefused(QStringLiteral("%1 is not an image of the store").arg(part.name));
        if (!isStoreImage(part.bytes)) throw storeRefused(QStringLiteral("%1 must be a JPEG, PNG or WebP file").arg(part.name));
        const auto stored = uploads::storeWhole(backend, part.fileName, part.contentType, part.bytes);
        fields[part.name == QLatin1String("logo") ? "logo" : "banner_url"] = stored.at("url");
    }
    return fields;
}

// ---- Bakong receiving accounts

Json ownAccount(Backend &backend, const Request &request) {
    // The lookup is by id alone, over all stores' accounts, so the store_id comparison below is
    // what keeps a caller to its own; a mismatch looks like a missing account.
    const auto found = backend.documents().get(seed::kBakongAccounts, request.params.value(QStringLiteral("id")));
    if (!found || textOf(*found, "store_id") != boundStore(request))
        throw HttpError(404, QStringLiteral("Bakong account not found"), QStringLiteral("not_found"));
    return *found;
}

// Treats null like an absent key. The pointer leads into body, so it holds only while that object
// lives and is not changed.
const Json *given(const Json &body, const char *key) {
    const auto it = body.find(key);
    return it == body.end() || it->is_null() ? nullptr : &*it;
}

// An absent optional key and a blank one both give an empty text, so a caller that must tell them
// apart asks given() first. A required key may still be blank here; bakongFields catches that with
// its length and @ checks.
QString bakongText(const Json &body, const char *key, bool required) {
    const Json *value = given(body, key);
    if (!value) {
        if (required) throw storeRefused(QStringLiteral("%1 is required").arg(QLatin1String(key)));
        return {};
    }
    if (!value->is_string()) throw storeRefused(QStringLiteral("%1 must be a text").arg(QLatin1String(key)));
    return qstr(value->get<std::string>()).trimmed();
}

// The checked account fields of a create or update body; a verify body is read the same way.
Json bakongFields(const Json &body, bool requireCurrency) {
    if (!body.is_object()) throw storeRefused(QStringLiteral("the body must be an object"));
    const QString accountId = bakongText(body, "account_id", true);
    if (accountId.size() < 3) throw storeRefused(QStringLiteral("account_id must have at least 3 characters"));
    const QString email = bakongText(body, "email", true);
    if (!email.contains(QLatin1Char('@'))) throw storeRefused(QStringLiteral("email must be an e-mail address"));
    Json fields{{"account_id", str(accountId)}, {"email", str(email)}};
    for (const char *key : {"phone_number", "full_name"}) {
        const Json *value = given(body, key);
        // An absent key is written as null, so an update that leaves out the phone number or the
        // full name clears it.
        fields[key] = value ? Json(str(bakongText(body, key, false))) : Json(nullptr);
    }
    if (const Json *currency = given(body, "currency")) {
        // The match is exact, so "usd" is refused. On an update the currency may be absent, and
        // then the fields carry no currency key.
        const QString text = currency->is_string() ? qstr(currency->get<std::string>()) : QString();
        if (text != QLatin1String("USD") && text != QLatin1String("KHR")) throw storeRefused(QStringLiteral("currency must be USD or KHR"));
        fields["currency"] = str(text);
    } else if (requireCurrency) {
        throw storeRefused(QStringLiteral("currency is required"));
    }
    return fields;
}

// Builds on bakongFields, which has to run first because it makes sure that body is an object.
// With creating set, a currency is demanded and a missing status becomes active; without it, a
// missing status stays out of the fields.
Json bakongChange(const Json &body, bool creating) {
    Json fields = bakongFields(body, creating);
    const Json *isDefault = given(body, "is_default");
    if (isDefault && !isDefault->is_boolean()) throw storeRefused(QStringLiteral("is_default must be a boolean"));
    // An absent flag counts as false on an update too, so a client must send true again to keep
    // the account as the default.
    fields["is_default"] = isDefault ? isDefault->get<bool>() : false;
    if (given(body, "status")) fields["status"] = str(bakongText(body, "status", false));
    else if (creating) fields["status"] = "active";
    if (const Json *metadata = given(body, "metadata")) {
        if (!metadata->is_object()) throw storeRefused(QStringLiteral("metadata must be an object"));
        fields["metadata"] = *metadata;
    }
    return fields;
}

// The store keeps one default account.
void clearOtherDefaults(Backend &backend, const QString &storeId, const QString &keepId) {
    for (const auto &account : backend.documents().findBy(seed::kBakongAccounts, QStringLiteral("store_id"), str(storeId)))
        if (textOf(account, "_id") != keepId && account.value("is_default", false))
            backend.documents().update(seed::kBakongAccounts, textOf(account, "_id"), {{"is_default", false}});
}

// A Bakong id names the holder and the bank: "<name>@<bank>".
bool bakongIdKnown(const QString &accountId) {
    // Only the form is judged: "dara@bank" gives two filled parts and passes, "dara@" has an empty
    // second part, and "a@b@c" gives three.
    const auto parts = accountId.split(QLatin1Char('@'));
    return parts.size() == 2 && !parts[0].isEmpty() && !parts[1].isEmpty();
}

// Changing or removing a receiving account needs a fresh password check, as the client asks for.
void requirePasswordCheck(Backend &backend, const Request &request) {
    if (!passwordCheckOpen(backend.documents(), request.session.userId))
        throw HttpError(403, QStringLiteral("Password verification required"), QStringLiteral("password_verification_required"));
}

// An absent parameter takes the fallback, but one that is present and empty fails the number
// conversion and is refused, as are 0 and negative values.
int pageNumber(const Request &request, const QString &name, int fallback) {
    if (!request.query.hasQueryItem(name)) return fallback;
    bool ok = false;
    const int value = request.queryValue(name).trimmed().toInt(&ok);
    if (!ok || value < 1) throw storeRefused(QStringLiteral("%1 must be a positive whole number").arg(name));
    return value;
}

// Either right is enough. storeAccess sets a permission for writes only, so the handlers that show
// the KYC record or the accounts call this themselves.
void requireSettingsReader(Backend &backend, const Request &request) {
    const QString store = boundStore(request);
    const auto &accounts = backend.accounts();
    if (accounts.hasPermission(request.session.userId, store, QStringLiteral("settings"), QStringLiteral("manage")) ||
        accounts.hasPermission(request.session.userId, store, QStringLiteral("store"), QStringLiteral("update")))
        return;
    throw HttpError(403, QStringLiteral("Missing permission settings manage"), QStringLiteral("forbidden"));
}

// One bullet anywhere marks the id as masked. It is the same character that maskedBakongId writes,
// so the two must change together.
bool isMaskedBakongId(const QString &accountId) { return accountId.contains(QChar(0x2022)); }

// Full ids leave the server only while the caller's password check is open.
Json shownAccount(Json account, bool reveal) {
    if (!reveal) account["account_id"] = str(maskedBakongId(textOf(account, "account_id")));
    return account;
}

// A masked id in a body names the account it masks: it stands for the stored id, never for itself.
Json unmaskedFields(Json fields, const QString &storedId) {
    const QString given = textOf(fields, "account_id");
    if (!isMaskedBakongId(given)) return fields;
    // Only the mask of this very account is accepted back. On a create storedId is empty, so a
    // masked id is refused there.
    if (storedId.isEmpty() || given != maskedBakongId(storedId))
        throw storeRefused(QStringLiteral("account_id must be the full Bakong id"));
    fields["account_id"] = str(storedId);
    return fields;
}

// The store's own account that a masked id stands for, when there is one.
QString storedIdBehindMask(Backend &backend, const QString &storeId, const QString &masked) {
    // Different ids can share a mask, and then the first account listed wins. An update does not
    // search like this; it compares with the one account it names.
    for (const auto &account : backend.documents().findBy(seed::kBakongAccounts, QStringLiteral("store_id"), str(storeId)))
        if (maskedBakongId(textOf(account, "account_id")) == masked) return textOf(account, "account_id");
    return {};
}

Access storeAccess() {
    Access access = Access::of(Caller::session);
    const Permission update{QStringLiteral("store"), QStringLiteral("update")};
    access.create = update;
    access.update = update;
    access.remove = update;
    return access;
}

} // namespace store_routes_detail

Access storeUpdateAccess() { return store_routes_detail::storeAccess(); }

// The first 2 and the last 3 characters, as the settings page masks them.
QString maskedBakongId(const QString &accountId) {
    const QString trimmed = accountId.trimmed();
    const QString bullets = QString(4, QChar(0x2022));
    // Ids under 7 characters are hidden whole, since 2 + 3 shown characters would give nearly all
    // of them away. "dara@bank" becomes "da", four bullets and "ank"; the fixed number of bullets
    // also hides the length of a longer id.
    if (trimmed.size() < 7) return QString(6, QChar(0x2022));
    return trimmed.left(2) + bullets + trimmed.right(3);
}

void requireStoreSettingsReader(Backend &backend, const Request &request) {
    store_routes_detail::requireSettingsReader(backend, request);
}

void addStoreRoutes(Router &router, Backend &backend) {
    namespace d = store_routes_detail;
    // The handlers run after this function has returned, so they copy a pointer to the backend;
    // the backend must outlive the router.
    auto *b = &backend;
    const Access access = d::storeAccess();

    router.add(QStringLiteral("GET"), QStringLiteral("stores/:id"), access, [b](const Request &request) {
        return envelope(d::presentedStore(d::ownStore(*b, request), request));
    });
    router.add(QStringLiteral("PATCH"), QStringLiteral("stores/:id"), access, [b](const Request &request) {
        const Json store = d::ownStore(*b, request);
        // The store is checked before the body is read, so a request for another store's id saves
        // no image.
        const Json fields = d::profileChange(*b, request, store);
        const auto saved = b->documents().update(d::kStores, textOf(store, "_id"), fields);
        return envelope(d::presentedStore(*saved, request), QStringLiteral("Store updated"));
    });
    router.add(QStringLiteral("GET"), QStringLiteral("stores/:id/kyc"), access, [b](const Request &request) {
        const Json store = d::ownStore(*b, request);
        d::requireSettingsReader(*b, request);
        const auto records = b->documents().findBy(seed::kStoreKyc, QStringLiteral("store_id"), store.at("_id"));
        if (records.empty()) throw HttpError(404, QStringLiteral("No KYC record"), QStringLiteral("not_found"));
        Json kyc = records.back();
        kyc.erase("_id");
        kyc.erase("created_at");
        kyc.erase("updated_at");
        return envelope(kyc);
    });

    router.add(QStringLiteral("GET"), QStringLiteral("store/bakong/accounts"), access, [b](const Request &request) {
        d::requireSettingsReader(*b, request);
        const bool reveal = passwordCheckOpen(b->documents(), request.session.userId);
        const int page = d::pageNumber(request, QStringLiteral("page"), 1);
        const int limit = std::min(d::pageNumber(request, QStringLiteral("limit"), 20), d::kBakongMaxLimit);
        const auto accounts =
            b->documents().findBy(seed::kBakongAccounts, QStringLiteral("store_id"), str(d::boundStore(request)));
        Json items = Json::array();
        // Page 3 with limit 20 starts at item 40. The casts come before the product, so a huge
        // page number does not overflow int; past the end the loop adds nothing and the answer is
        // an empty page with the full count.
        const size_t first = size_t(page - 1) * size_t(limit);
        for (size_t i = first; i < accounts.size() && i < first + size_t(limit); ++i) items.push_back(d::shownAccount(accounts.at(i), reveal));
        return pageEnvelope(std::move(items), page, limit, int(accounts.size()));
    });
    // Where KHQR payments and withdrawals go: a right of its own, not the settings editor's.
    const Access payouts = Access::viewManage(QStringLiteral("payout"));
    router.add(QStringLiteral("POST"), QStringLiteral("store/bakong/accounts"), payouts, [b](const Request &request) {
        const QString storeId = d::boundStore(request);
        Json fields = d::unmaskedFields(d::bakongChange(request.jsonBody(), true), {});
        fields["store_id"] = str(storeId);
        // bakongChange leaves the key out when the body has no metadata; a new account gets it
        // with null.
        if (!fields.contains("metadata")) fields["metadata"] = nullptr;
        const Json created = b->documents().create(seed::kBakongAccounts, std::move(fields));
        if (created.value("is_default", false)) d::clearOtherDefaults(*b, storeId, textOf(created, "_id"));
        return envelope(created, QStringLiteral("Bakong account created"), 201);
    });
    router.add(QStringLiteral("PUT"), QStringLiteral("store/bakong/accounts/:id"), payouts, [b](const Request &request) {
        const Json account = d::ownAccount(*b, request);
        // Ownership comes first: another store's account answers 404 before the password check can
        // answer 403.
        d::requirePasswordCheck(*b, request);
        const auto saved = b->documents().update(seed::kBakongAccounts, textOf(account, "_id"),
                                                 d::unmaskedFields(d::bakongChange(request.jsonBody(), false), textOf(account, "account_id")));
        if (saved->value("is_default", false)) d::clearOtherDefaults(*b, textOf(account, "store_id"), textOf(account, "_id"));
        return envelope(*saved, QStringLiteral("Bakong account updated"));
    });
    router.add(QStringLiteral("DELETE"), QStringLiteral("store/bakong/accounts/:id"), payouts, [b](const Request &request) {
        const Json account = d::ownAccount(*b, request);
        d::requirePasswordCheck(*b, request);
        b->documents().remove(seed::kBakongAccounts, textOf(account, "_id"));
        return envelope({{"id", account.at("_id")}}, QStringLiteral("Bakong account deleted"));
    });
    // A check changes nothing: any signed-in store may ask, also about its own accounts by their masked ids.
    router.add(QStringLiteral("POST"), QStringLiteral("bakong/verify"), Access::of(Caller::session), [b](const Request &request) {
        const QString storeId = d::boundStore(request);
        const Json fields = d::bakongFields(request.jsonBody(), true);
        QString accountId = textOf(fields, "account_id");
        // When no account matches, the id becomes empty, splits into one empty part and is refused
        // just below with the same 422 as a malformed id.
        if (d::isMaskedBakongId(accountId)) accountId = d::storedIdBehindMask(*b, storeId, accountId);
        if (!d::bakongIdKnown(accountId))
            throw HttpError(422, QStringLiteral("Bakong account not found"), QStringLiteral("bakong_account_not_found"));
        return envelope({{"verified", true}}, QStringLiteral("Bakong account verified"));
    });
}

} // namespace standin
