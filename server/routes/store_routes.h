#pragma once

#include "routes/router.h"

namespace standin {
class Backend;

// The profile of the store the session is bound to: GET and PATCH "stores/<id>" (another store's
// id answers 404), GET "stores/<id>/kyc" (404 while the store has no KYC record). A PATCH is JSON
// or multipart/form-data: the text fields "name", "description", "address", "phone",
// "contact_email", "status" (and "logo", "banner_url", "telegram_chat_id" as text), and the image
// parts "logo" and "banner", kept whole and served back as "logo" and "banner_url". Writes need
// ("store", "update"). 422 for a blank name, texts of another JSON type, an e-mail without "@",
// a status other than "active" or "inactive" (a pending store may keep "pending"), image parts
// that are not JPEG, PNG or WebP, and unknown keys.
// The store's Bakong receiving accounts: GET "store/bakong/accounts" ("page", "limit" up to 50),
// POST "store/bakong/accounts", PUT and DELETE "store/bakong/accounts/<id>"; writes need
// ("store", "update"), and a change or removal also a passed "auth/verify-password" whose window
// is still open (403 otherwise). 422 for an account id shorter than 3 characters, an e-mail without "@", a
// currency other than "USD" or "KHR", a flag that is not a boolean, a "metadata" that is not an
// object. One default account per store: a new default clears the others.
// Reading the KYC record and the accounts needs ("settings", "manage") or ("store", "update"), the
// rights that open the settings page; account ids come masked ("so••••clb") unless the caller's
// password window is open, and a masked id in a body stands for the stored id it masks.
// POST "bakong/verify" checks an account: an id that is not "<name>@<bank>" is refused (422).
void addStoreRoutes(Router &router, Backend &backend);
// The session's own store: every write needs ("store", "update").
Access storeUpdateAccess();
// 403 unless the caller holds a right that opens the store settings page, where the store's
// identity, payout accounts, chat-bot link and plan are read.
void requireStoreSettingsReader(Backend &backend, const Request &request);
// A receiving account's id as the accounts list shows it without the password check: "so••••clb".
QString maskedBakongId(const QString &accountId);
} // namespace standin
