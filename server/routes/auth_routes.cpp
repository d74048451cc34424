/*
 * Handles accounts from registration through sign-in to password changes. A sign-in passes the
 * password, the account's status, the e-mail verification, the choice of store and the second
 * factor in that order; a step that needs more input answers with a flag, and the store and
 * second-factor steps also hand out a temporary token that the next call brings back. One-time
 * codes go through checkCode and requireCode, and passwords through answerPassword, which keeps
 * the count of misses in the document store. Sessions themselves are opened by Backend::signIn.
 */
#include "routes/auth_routes.h"

#include "backend.h"
#include "routes/router.h"
#include "seed/demo_seed.h"
#include "store/document_store.h"
#include "store/ids.h"
#include "store/json_text.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace standin {

namespace {

// These name what a code or temporary token was issued for, and the issuing and the checking call
// must use the same one. kSecondFactor labels both a token and a code; kStoreSelect labels a token
// only, since that step sends no code.
const QString kVerifyEmail = QStringLiteral("verify_email");
const QString kResetPassword = QStringLiteral("reset_password");
const QString kSecondFactor = QStringLiteral("mfa");
const QString kStoreSelect = QStringLiteral("store_select");

// How long a right answer to auth/verify-password stays good, five minutes.
constexpr qint64 kPasswordCheckValidMs = 5LL * 60 * 1000;
// The password check opens the payout accounts, so guessing at it is cut short.
constexpr int kPasswordMissesAllowed = 5;
// The window slides: each miss leaves the count 15 minutes after it happened, not all of them
// together.
constexpr qint64 kPasswordMissWindowMs = 15LL * 60 * 1000;
const QString kPasswordMisses = QStringLiteral("password_misses");

const Access kAppOnly = Access::of(Caller::appToken);
// The password reset accepts either caller, so it can also run inside an open session;
// changePassword then spares that session if it is the account's own.
const Access kAppOrSession = Access::of(Caller::appOrSession);
const Access kSessionOnly = Access::of(Caller::session);

// Built in one place so that an unknown identifier and a wrong password at sign-in give the same
// status, text and code.
HttpError invalidCredentials() {
    return HttpError(401, QStringLiteral("Invalid credentials"), QStringLiteral("invalid_credentials"));
}

// Checked only after the password, so a wrong one learns nothing about the account.
void requireActiveAccount(const Json &user) {
    // Only the two statuses tested here block an account; any other value passes. Calls that
    // continue an earlier step run this again, because the status may have changed since that
    // step.
    const auto status = textOf(user, "status");
    if (status == QLatin1String("suspended"))
        throw HttpError(403, QStringLiteral("This account is suspended"), QStringLiteral("account_suspended"));
    if (status == QLatin1String("inactive"))
        throw HttpError(403, QStringLiteral("This account is inactive; ask the store's owner to switch it back on"),
                        QStringLiteral("account_inactive"));
}

// Unknown accounts get the same answer as a wrong code, so codes reveal no accounts.
void requireCode(CodeStore::Result result) {
    // There is no default case, so a compiler can warn when a new result is not handled. Whatever
    // does not return or throw inside the switch ends at the refusal below it.
    switch (result) {
    case CodeStore::Result::accepted: return;
    case CodeStore::Result::expired:
        throw HttpError(422, QStringLiteral("Code expired"), QStringLiteral("code_expired"));
    case CodeStore::Result::exhausted:
        throw HttpError(422, QStringLiteral("Too many wrong codes; ask for a new one"), QStringLiteral("too_many_attempts"));
    case CodeStore::Result::wrong:
    case CodeStore::Result::none: break;
    }
    throw HttpError(422, QStringLiteral("Invalid code"), QStringLiteral("invalid_code"));
}

// A code send the caller asked for too soon is refused the way a busy server refuses it: 429 with
// the wait in the message; none when the send may go.
std::optional<Reply> refuseEarlyCodeSend(Backend &backend, const QString &purpose, const QString &identifier) {
    // The limit is kept under the identifier as given, not under an account, so callers can ask
    // before they look anyone up.
    const qint64 waitMs = backend.takeCodeSend(purpose, identifier);
    if (waitMs <= 0) return std::nullopt;
    // Rounded up, so the caller is never told to come back too early: 1 ms gives 1 second. A wait
    // of 61 seconds reads "2 minutes", and since the minutes branch starts at 61 seconds it needs
    // no singular form.
    const qint64 seconds = (waitMs + 999) / 1000;
    const auto message =
        seconds <= 60
            ? QStringLiteral("Please wait %1 %2 before asking for another code")
                  .arg(seconds)
                  .arg(seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds"))
            : QStringLiteral("Too many codes requested. Please try again in %1 minutes").arg((seconds + 59) / 60);
    Reply reply = failure(429, message, QStringLiteral("too_many_requests"));
    reply.headers.append({"Retry-After", QByteArray::number(seconds)});
    return reply;
}

// A missing user gives `none`, which requireCode turns into a throw. The routes depend on this:
// once requireCode has returned, they dereference the user without testing it again.
CodeStore::Result checkCode(Backend &backend, const std::optional<Json> &user, const QString &purpose,
                            const QString &code, bool spend) {
    if (!user) return CodeStore::Result::none;
    return backend.codes().check(textOf(*user, "_id"), purpose, code, spend);
}

Json storeList(const std::vector<Json> &stores) {
    // Starts as an array so that an account without stores gives [] and not null.
    Json list = Json::array();
    for (const auto &store : stores) list.push_back(Accounts::storeInfo(store));
    return list;
}

// The last step of every sign-in: the second factor when the account has one, else a session.
Reply finishSignIn(Backend &backend, const Json &user, const QString &storeId) {
    // The store chosen so far travels inside the temporary token, so auth/mfa/verify can open the
    // session for it without asking again. No session exists until the code is accepted.
    if (boolOf(user, "mfa_enabled")) {
        const auto temp = backend.tokens().issueTemp({textOf(user, "_id"), storeId}, kSecondFactor);
        backend.issueCode(user, kSecondFactor, textOf(user, "email"));
        return envelope({{"mfa_required", true}, {"temp_token", str(temp)}},
                        QStringLiteral("Enter the code we sent you"));
    }
    return envelope(backend.signIn(user, storeId), QStringLiteral("Signed in"));
}

// The store a session binds to after the password: the one asked for (it must be the
// account's), else the only one; several without a choice mean the caller must choose.
std::optional<QString> storeFor(Backend &backend, const Json &user, const QString &requested) {
    // The result has three meanings: nullopt asks the caller to choose, an empty text means the
    // account has no store, and any other text is the store's id. Test the optional itself, not
    // the text, to tell the first two apart.
    const auto userId = textOf(user, "_id");
    if (!requested.isEmpty()) {
        if (!backend.accounts().belongsTo(userId, requested))
            throw HttpError(403, QStringLiteral("This account has no access to that store"), QStringLiteral("store_forbidden"));
        return requested;
    }
    const auto stores = backend.accounts().storesOf(userId);
    if (stores.size() > 1) return std::nullopt;
    return stores.empty() ? QString() : textOf(stores.front(), "_id");
}

// Never asks for a choice: with several stores it takes the first one storesOf lists, and it gives
// an empty text when there are none.
QString firstStoreId(Backend &backend, const QString &userId) {
    const auto stores = backend.accounts().storesOf(userId);
    return stores.empty() ? QString() : textOf(stores.front(), "_id");
}

// Who is guessing: a sign-in comes from an address and, where the program names it, a device;
// an open session's password check is that session's own. Misses count per account and guesser,
// so someone else's misses never shut the owner out.
struct Guesser {
    QString key;
    QString address;  // empty for a session's own check
};

Guesser signInGuesser(const Request &request) {
    // The client writes this header, so its length is capped before it becomes part of a stored
    // key. Without the header, callers from one address share one key.
    const auto device = request.headers.value(QStringLiteral("x-device-id")).trimmed().left(200);
    // Both values go in with one arg() call, which replaces in a single pass; a "%2" inside the
    // address would otherwise be taken for the second place.
    return {QStringLiteral("address %1 device %2").arg(request.peerAddress, device), request.peerAddress};
}

// With no address, the check per address is skipped for sessions, and their misses do not add to
// any address's count.
Guesser sessionGuesser(const Request &request) { return {QStringLiteral("session ") + request.session.sessionId, {}}; }

// A guesser that makes up a new device for each try still waits once its address has missed this often.
constexpr int kAddressMissesAllowed = 4 * kPasswordMissesAllowed;

// Drops what has left the window and skips entries that are not whole numbers; a record without
// the list counts as no misses. A miss exactly 15 minutes old is already out.
std::vector<qint64> recentMisses(const Json &record, qint64 now) {
    std::vector<qint64> misses;
    for (const auto &at : record.value("at_ms", Json::array()))
        if (at.is_number_integer() && at.get<qint64>() > now - kPasswordMissWindowMs) misses.push_back(at.get<qint64>());
    return misses;
}

// 429 with the wait in words once the window holds `allowed` wrong answers (oldest first).
std::optional<Reply> refuseGuessing(std::vector<qint64> misses, qint64 now, int allowed) {
    if (misses.size() < size_t(allowed)) return std::nullopt;
    // The misses of an address are gathered from several records, so they do not arrive in order
    // of time, and the next step picks one by position.
    std::sort(misses.begin(), misses.end());
    // The wait ends when the miss that is `allowed` from the newest leaves the window, since fewer
    // than `allowed` then remain. With 5 allowed, misses at minutes 0 to 4 and now at minute 6, it
    // is 0 + 15 - 6 = 9 minutes. With 22 misses and 20 allowed, the third oldest decides.
    const qint64 waitMs = misses.at(misses.size() - size_t(allowed)) + kPasswordMissWindowMs - now;
    // Rounded up like the seconds below: a wait of 61 seconds is announced as 2 minutes.
    const qint64 minutes = std::max<qint64>(1, (waitMs + 59999) / 60000);
    // The wait in both languages of the program, so the window shows it in its own.
    Json body = {{"success", false},
                 {"message", str(QStringLiteral("Too many wrong passwords. Please try again in %1 %2")
                                     .arg(minutes)
                                     .arg(minutes == 1 ? QStringLiteral("minute") : QStringLiteral("minutes")))},
                 {"message_kh", str(QStringLiteral("ពាក្យសម្ងាត់ខុសច្រើនដងពេក។ សូមព្យាយាមម្ដងទៀតក្នុងរយៈពេល %1 នាទី").arg(minutes))},
                 {"error_code", "too_many_passwords"}};
    Reply reply = Reply::json(429, body);
    reply.headers.append({"Retry-After", QByteArray::number((waitMs + 999) / 1000)});
    return reply;
}

// One count of wrong passwords per account and guesser, whichever call they come through: while
// it is full even the right password is refused to that guesser; a wrong one counts, a right one
// clears that guesser's count.
struct PasswordAnswer {
    // To be looked at first: when it is set the password was not compared, and `matches` being
    // false says nothing about it.
    std::optional<Reply> refused;
    bool matches = false;
};
// Collects the recent misses, refuses if either count is full, and only then compares the password
// and updates the guesser's record. The fifth wrong answer is still answered as wrong; the sixth
// try within the window gets the 429.
PasswordAnswer answerPassword(Backend &backend, const QString &userId, const Guesser &guesser, const QString &password) {
    auto &documents = backend.documents();
    const qint64 now = backend.clockMs();
    std::optional<Json> record;
    std::vector<qint64> misses;
    std::vector<qint64> fromAddress;
    for (auto &kept : documents.findBy(kPasswordMisses, QStringLiteral("user_id"), str(userId))) {
        const auto recent = recentMisses(kept, now);
        // Runs before the guesser is compared, so misses from other devices at the same address
        // are counted too. The records are those of one account, so the address count never mixes
        // accounts.
        if (!guesser.address.isEmpty() && textOf(kept, "address") == guesser.address)
            fromAddress.insert(fromAddress.end(), recent.begin(), recent.end());
        if (textOf(kept, "guesser") != guesser.key) continue;
        misses = recent;
        // The move must stay last in the loop body, because the texts above are read from `kept`.
        record = std::move(kept);
    }
    // A refused try returns before anything is written, so trying again during the wait does not
    // make the wait longer.
    if (auto refused = refuseGuessing(misses, now, kPasswordMissesAllowed)) return {std::move(refused), false};
    if (auto refused = refuseGuessing(fromAddress, now, kAddressMissesAllowed)) return {std::move(refused), false};
    const bool matches = backend.accounts().passwordMatches(userId, password);
    // The usual case, a right password with nothing to clear, ends here without a write.
    if (matches && !record) return {std::nullopt, true};
    // The old record goes in either case. After a right password nothing replaces it; after a
    // wrong one a new record takes over the recent misses, so outdated ones are not carried along
    // and the list holds five at most.
    if (record) documents.remove(kPasswordMisses, textOf(*record, "_id"));
    if (!matches) {
        misses.push_back(now);
        documents.create(kPasswordMisses, {{"user_id", str(userId)},
                                           {"guesser", str(guesser.key)},
                                           {"address", str(guesser.address)},
                                           {"at_ms", Json(misses)}});
    }
    return {std::nullopt, matches};
}

} // namespace

// The handlers return a reply for an expected outcome and throw HttpError for a refusal, apart
// from the 429 replies and the bare 401 of auth/refresh. They capture the backend as a pointer and
// run later, so it must outlive the router.
void addAuthRoutes(Router &router, Backend &backend) {
    auto *b = &backend;

    router.add(QStringLiteral("POST"), QStringLiteral("auth/login"), kAppOnly, [b](const Request &request) {
        const auto body = request.jsonBody();
        const auto identifier = requireText(body, "identifier");
        const auto password = requireText(body, "password");
        const auto requestedStore = optionalText(body, "store_id").value_or(QString());

        const auto user = b->accounts().findUser(identifier);
        if (!user) throw invalidCredentials();
        // A miss can be counted only for an existing account, which is why the lookup above comes
        // first.
        const auto checked = answerPassword(*b, textOf(*user, "_id"), signInGuesser(request), password);
        if (checked.refused) return *checked.refused;
        if (!checked.matches) throw invalidCredentials();
        requireActiveAccount(*user);

        // Stops before a store is looked up or a token issued. The identifier goes back as it was
        // typed, because auth/verify-otp finds the account by it again.
        if (!boolOf(*user, "email_verified")) {
            b->issueCode(*user, kVerifyEmail, identifier);
            return envelope({{"verify_required", true}, {"identifier", str(identifier)}},
                            QStringLiteral("Email verification required"));
        }
        const auto storeId = storeFor(*b, *user, requestedStore);
        // Tests for "must choose", not for an empty id: an account without any store goes on to
        // finishSignIn with an empty text.
        if (!storeId) {
            const auto userId = textOf(*user, "_id");
            // The token vouches for the user alone; its store part stays empty until
            // auth/select-store supplies one.
            const auto temp = b->tokens().issueTemp({userId, {}}, kStoreSelect);
            return envelope({{"store_select_required", true},
                             {"stores", storeList(b->accounts().storesOf(userId))},
                             {"temp_token", str(temp)}},
                            QStringLiteral("Select a store"));
        }
        return finishSignIn(*b, *user, *storeId);
    });

    // Known identifiers list their stores; anything else answers the same empty result.
    router.add(QStringLiteral("GET"), QStringLiteral("auth/user-stores"), kAppOnly, [b](const Request &request) {
        const auto identifier = request.queryValue(QStringLiteral("identifier")).trimmed();
        if (identifier.isEmpty())
            throw HttpError(422, QStringLiteral("identifier is required"), QStringLiteral("validation_error"));
        const auto user = b->accounts().findUser(identifier);
        if (!user) return envelope({{"found", false}, {"stores", Json::array()}});
        const auto stores = b->accounts().storesOf(textOf(*user, "_id"));
        return envelope({{"found", true}, {"stores", storeList(stores)}});
    });

    router.add(QStringLiteral("POST"), QStringLiteral("auth/select-store"), kAppOnly, [b](const Request &request) {
        const auto body = request.jsonBody();
        const auto tempToken = requireText(body, "temp_token");
        const auto storeId = requireText(body, "store_id");
        // Looked at without being spent, so a refusal further down leaves the token usable and the
        // caller can pick another store without typing the password again.
        const auto grant = b->tokens().peekTemp(tempToken, kStoreSelect);
        if (!grant)
            throw HttpError(401, QStringLiteral("Invalid or expired temporary token"), QStringLiteral("invalid_temp_token"));
        const auto user = b->accounts().user(grant->userId);
        // The account may have been removed between the password step and this one.
        if (!user) throw invalidCredentials();
        requireActiveAccount(*user);
        if (!b->accounts().belongsTo(grant->userId, storeId))
            throw HttpError(403, QStringLiteral("This account has no access to that store"), QStringLiteral("store_forbidden"));
        // Spent once the checks above have passed and before the sign-in goes on, as the token has
        // done its work.
        b->tokens().spendTemp(tempToken);
        return finishSignIn(*b, *user, storeId);
    });

    router.add(QStringLiteral("POST"), QStringLiteral("auth/register/store"), kAppOnly, [b](const Request &request) {
        const auto body = request.jsonBody();
        const auto password = requireText(body, "password");
        const auto firstName = requireText(body, "first_name");
        const auto lastName = requireText(body, "last_name");
        const auto email = requireText(body, "email").trimmed();
        const auto storeName = requireText(body, "store_name").trimmed();
        auto userName = optionalText(body, "user_name").value_or(QString()).trimmed();
        const auto phone = optionalText(body, "phone_number").value_or(QString()).trimmed();

        // Needs at least one character on both sides of the first "@": a missing "@" gives -1,
        // "@shop" gives 0 and "shop@" gives the last position. The position is used again below to
        // cut the user name.
        const auto at = email.indexOf(QLatin1Char('@'));
        if (at <= 0 || at == email.size() - 1)
            throw HttpError(422, QStringLiteral("email must be an e-mail address"), QStringLiteral("validation_error"));
        auto &docs = b->documents();
        // E-mail addresses and user names are compared without regard to case, phone numbers
        // exactly as text. Name and phone are optional and are checked only when given.
        if (!docs.findByTextIgnoringCase(QStringLiteral("users"), QStringLiteral("email"), email).empty())
            throw HttpError(422, QStringLiteral("This e-mail address is already registered"), QStringLiteral("email_taken"));
        if (!userName.isEmpty() &&
            !docs.findByTextIgnoringCase(QStringLiteral("users"), QStringLiteral("user_name"), userName).empty())
            throw HttpError(422, QStringLiteral("This user name is taken"), QStringLiteral("user_name_taken"));
        if (!phone.isEmpty() && !docs.findBy(QStringLiteral("users"), QStringLiteral("phone_number"), Json(str(phone))).empty())
            throw HttpError(422, QStringLiteral("This phone number is already registered"), QStringLiteral("phone_taken"));
        if (userName.isEmpty()) {
            // The part before "@", made unique with a number when needed.
            const auto base = email.left(at);
            userName = base;
            // For an address starting with "shop@" this tries shop, then shop2, shop3 and so on
            // until one is free.
            for (int n = 2; !docs.findByTextIgnoringCase(QStringLiteral("users"), QStringLiteral("user_name"), userName).empty(); ++n)
                userName = base + QString::number(n);
        }

        // Declared outside the transaction because the code and the answer below need both values
        // afterwards.
        Json user;
        QString storeId;
        // The user, the password, the store and the owner role belong together: an account left
        // without its store or role could not work as an owner. The order matters too, since the
        // store needs the user's id and the role needs the store's.
        b->database().transaction([&] {
            user = docs.create(QStringLiteral("users"), {{"user_name", str(userName)},
                                                         {"first_name", str(firstName)},
                                                         {"last_name", str(lastName)},
                                                         {"email", str(email)},
                                                         {"phone_number", textOrNull(phone)},
                                                         {"user_type", "store"},
                                                         {"gender", nullptr},
                                                         {"profile_photo", nullptr},
                                                         {"email_verified", false},
                                                         {"mfa_enabled", false}});
            const auto userId = textOf(user, "_id");
            b->accounts().setPassword(userId, password);
            storeId = textOf(b->accounts().createStore(storeName, userId), "_id");
            // The account is the new store's own: only it changes the account.
            user = *docs.update(QStringLiteral("users"), userId, {{"store_id", str(storeId)}});
            b->accounts().grantRole(userId, storeId, seed::createStoreOwnerRole(b->accounts(), storeId));
        });
        // Comes after the transaction, so a registration that throws inside it sends no code.
        b->issueCode(user, kVerifyEmail, email);
        // The token keys are present but null: the account gets its first session from
        // auth/verify-otp.
        return envelope({{"access_token", nullptr},
                         {"refresh_token", nullptr},
                         {"user", Accounts::publicUser(user, storeId)},
                         {"message", "Verification code sent"}},
                        QStringLiteral("Registered; verify the e-mail address"), 201);
    });

    router.add(QStringLiteral("POST"), QStringLiteral("auth/verify-otp"), kAppOnly, [b](const Request &request) {
        const auto body = request.jsonBody();
        const auto identifier = requireText(body, "identifier");
        const auto code = requireText(body, "code");
        auto user = b->accounts().findUser(identifier);
        requireCode(checkCode(*b, user, kVerifyEmail, code, true));
        requireActiveAccount(*user);
        const auto userId = textOf(*user, "_id");
        // The updated document replaces the one read before, so the sign-in works with
        // email_verified already true.
        user = b->documents().update(QStringLiteral("users"), userId, {{"email_verified", true}});
        // There is no store choice in this step, so the session is bound to the account's first
        // store.
        return envelope(b->signIn(*user, firstStoreId(*b, userId)), QStringLiteral("E-mail verified"));
    });

    router.add(QStringLiteral("POST"), QStringLiteral("auth/resend-verification"), kAppOnly, [b](const Request &request) {
        const auto email = requireText(request.jsonBody(), "email").trimmed();
        // Asked before the lookup, so the wait applies in the same way to addresses that belong to
        // no account.
        if (auto refused = refuseEarlyCodeSend(*b, kVerifyEmail, email)) return *refused;
        const auto users = b->documents().findByTextIgnoringCase(QStringLiteral("users"), QStringLiteral("email"), email);
        // An address that is unknown or already verified gets no code, but the answer below is the
        // same for both.
        if (!users.empty() && !boolOf(users.front(), "email_verified")) b->issueCode(users.front(), kVerifyEmail, email);
        return envelope({{"message", "If the address needs verifying, a new code is on its way"}},
                        QStringLiteral("Verification code sent"));
    });

    router.add(QStringLiteral("POST"), QStringLiteral("auth/mfa/verify"), kAppOrSession, [b](const Request &request) {
        const auto body = request.jsonBody();
        const auto code = requireText(body, "code");
        const auto tempToken = requireText(body, "temp_token");
        // Peeked at first and spent at the end: a mistyped code throws in between, and the caller
        // can try again with the same temporary token.
        const auto grant = b->tokens().peekTemp(tempToken, kSecondFactor);
        if (!grant)
            throw HttpError(401, QStringLiteral("Invalid or expired temporary token"), QStringLiteral("invalid_temp_token"));
        const auto user = b->accounts().user(grant->userId);
        // If the account is gone by now this answers "Invalid code", and the lines below are not
        // reached.
        requireCode(checkCode(*b, user, kSecondFactor, code, true));
        requireActiveAccount(*user);
        b->tokens().spendTemp(tempToken);
        // The store comes from the token, as settled before the second factor, and not from this
        // request.
        return envelope(b->signIn(*user, grant->storeId), QStringLiteral("Signed in"));
    });

    router.add(QStringLiteral("POST"), QStringLiteral("auth/forgot-password"), kAppOrSession, [b](const Request &request) {
        const auto identifier = requireText(request.jsonBody(), "identifier").trimmed();
        // The wait is checked for the identifier as typed, whether or not it belongs to an
        // account.
        if (auto refused = refuseEarlyCodeSend(*b, kResetPassword, identifier)) return *refused;
        if (const auto user = b->accounts().findUser(identifier)) b->issueCode(*user, kResetPassword, identifier);
        return envelope({{"message", "If the account exists, a code is on its way"}}, QStringLiteral("Code sent"));
    });

    router.add(QStringLiteral("POST"), QStringLiteral("auth/verify-reset-otp"), kAppOrSession, [b](const Request &request) {
        const auto body = request.jsonBody();
        const auto identifier = requireText(body, "identifier").trimmed();
        const auto code = requireText(body, "code");
        // Passes false for `spend`, because auth/reset-password has to present the same code once
        // more.
        requireCode(checkCode(*b, b->accounts().findUser(identifier), kResetPassword, code, false));
        return envelope({{"message", "Code accepted"}}, QStringLiteral("Code accepted"));
    });

    router.add(QStringLiteral("PATCH"), QStringLiteral("auth/reset-password"), kAppOrSession, [b](const Request &request) {
        const auto body = request.jsonBody();
        const auto identifier = requireText(body, "identifier").trimmed();
        const auto code = requireText(body, "code");
        const auto newPassword = requireText(body, "new_password");
        const auto user = b->accounts().findUser(identifier);
        // This is the call that spends the code; the user can be dereferenced below because a
        // missing one has been refused here.
        requireCode(checkCode(*b, user, kResetPassword, code, true));
        const auto userId = textOf(*user, "_id");
        changePassword(*b, request, userId, newPassword);
        return envelope({{"message", "Password changed"}}, QStringLiteral("Password changed"));
    });

    // A wrong password is an answer here, not a failure.
    router.add(QStringLiteral("POST"), QStringLiteral("auth/verify-password"), kSessionOnly, [b](const Request &request) {
        const auto password = requireText(request.jsonBody(), "password");
        const auto userId = request.session.userId;
        // A session outliving its account opens nothing.
        const auto user = b->accounts().user(userId);
        if (!user) throw HttpError(401, QStringLiteral("This account no longer exists"), QStringLiteral("account_not_found"));
        requireActiveAccount(*user);
        // Counted under the session's own key, so misses at the sign-in page do not block this
        // check, nor the other way round.
        const auto checked = answerPassword(*b, userId, sessionGuesser(request), password);
        if (checked.refused) return *checked.refused;
        const bool verified = checked.matches;
        // For a wrong password this is the present moment and goes into the answer only. Nothing
        // is recorded then, so a check passed earlier keeps its own end time. The clock is
        // nowMs(), the same one passwordCheckOpen compares with.
        const qint64 until = nowMs() + (verified ? kPasswordCheckValidMs : 0);
        if (verified) recordPasswordCheck(b->documents(), userId, until);
        return envelope({{"verified", verified}, {"expires_at", str(isoUtc(until))}});
    });

    // The renewal answer is bare (no envelope), as the client's renewal connection expects. An
    // account that may no longer work gets no new pair: removed, suspended or switched off.
    router.add(QStringLiteral("POST"), QStringLiteral("auth/refresh"), kAppOnly, [b](const Request &request) {
        const auto body = request.jsonBody();
        const auto it = body.find("refresh_token");
        // A missing token or one that is not text ends in the same 401 as an unknown one, in the
        // bare form this caller expects.
        const auto token = it != body.end() && it->is_string() ? qstr(it->get<std::string>()) : QString();
        // Peeked at first, so the account can be judged before the pair is exchanged.
        const auto grant = token.isEmpty() ? std::nullopt : b->tokens().peekRefresh(token);
        const auto invalid = Reply::json(401, {{"success", false}, {"message", "Invalid refresh token"}});
        if (!grant) return invalid;
        const auto user = b->accounts().user(grant->userId);
        if (!user) {
            // The account is gone, so its other sessions are ended as well, not just the one
            // asking.
            b->tokens().endSessions(grant->userId);
            return invalid;
        }
        // Throws before the exchange below, so this refusal does not rotate the refresh token.
        requireActiveAccount(*user);
        const auto pair = b->tokens().rotate(token);
        // The exchange can still fail after a successful peek, so its result is tested separately.
        if (!pair) return invalid;
        return Reply::json(200, {{"access_token", str(pair->accessToken)}, {"refresh_token", str(pair->refreshToken)}});
    });
}

// Sets the password first, then withdraws reset codes still open, which could otherwise set yet
// another password, and ends the account's sessions. The session making the request survives if it
// belongs to this account; when the caller is not signed in, or is signed in as someone else, none
// is spared.
void changePassword(Backend &backend, const Request &request, const QString &userId, const QString &password) {
    backend.accounts().setPassword(userId, password);
    backend.codes().revoke(userId, kResetPassword);
    const bool own = request.signedIn && request.session.userId == userId;
    backend.tokens().endSessions(userId, {}, own ? request.session.sessionId : QString());
}

// Keeps one record per user by updating the one found. The new end time replaces the old one and
// is not added to it.
void recordPasswordCheck(DocumentStore &documents, const QString &userId, qint64 untilMs) {
    const auto found = documents.findBy(kPasswordChecks, QStringLiteral("user_id"), str(userId));
    if (found.empty())
        documents.create(kPasswordChecks, {{"user_id", str(userId)}, {"until_ms", untilMs}});
    else
        documents.update(kPasswordChecks, textOf(found.front(), "_id"), {{"until_ms", untilMs}});
}

// Open up to and including the stored moment. A user without a record, or a record without
// "until_ms", which reads as 0, counts as closed.
bool passwordCheckOpen(const DocumentStore &documents, const QString &userId) {
    for (const auto &check : documents.findBy(kPasswordChecks, QStringLiteral("user_id"), str(userId)))
        if (check.value("until_ms", qint64(0)) >= nowMs()) return true;
    return false;
}

} // namespace standin
