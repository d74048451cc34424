/*
 * Answers the chat-bot routes of the caller's store and, through the test routes and the web page,
 * plays the messenger's side on the same documents. A store has one link row and one preferences
 * row, both created with defaults on first use and then changed field by field. A chat is linked
 * either directly by its id or by redeeming a one-time value that linkAnswer stored earlier; for
 * the store's own chat both ways end in linkStoreChat. Chats come from a fixed table, so an id
 * outside it cannot be linked. Messages of the bot end as documents, which a test route lists.
 */
#include "routes/telegram_routes.h"

#include "backend.h"
#include "routes/router.h"
#include "routes/store_routes.h"
#include "store/document_store.h"
#include "store/ids.h"
#include "store/json_text.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace standin {

namespace telegram_routes_detail {

// Rows in kLinks and kPreferences use the store id as their "_id", which gives a store one of
// each. Rows in kValues and kMessages carry it in "store_id" instead, since a store can have
// several.
const QString kLinks = QStringLiteral("telegram_store_links");
const QString kValues = QStringLiteral("telegram_link_values");
const QString kMessages = QStringLiteral("telegram_messages");
const QString kPreferences = QStringLiteral("telegram_preferences");
const QString kStores = QStringLiteral("stores");

// Chats the messenger knows: id, title, type.
struct DirectoryChat {
    // Kept as text, like the "chat_id" of the requests and documents, so lookups compare strings
    // and the minus sign of group ids is part of the id.
    const char *id;
    const char *title;
    const char *type;
};
constexpr DirectoryChat kDirectory[] = {
    {"-1001234567890", "Phnom Penh Central Team", "supergroup"},
    {"-1009876543210", "PP01 Orders", "group"},
    {"-1005550001111", "PP01 Stock Room", "group"},
    {"7012345678", "Sokha Chan", "private"},
};

// Returns a pointer into the static table, valid for the whole run, or null for an unknown id. The
// comparison is exact, so callers trim the id first where blanks may surround it.
const DirectoryChat *directoryChat(const QString &id) {
    for (const auto &chat : kDirectory)
        if (id == QLatin1String(chat.id)) return &chat;
    return nullptr;
}

// Builds the 422 error but does not throw it; callers write `throw refused(...)`.
HttpError refused(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

// Takes the store from the session, not from the body or query, so a request cannot name another
// store. Without a selected store it throws 403 "store_required"; handlers that use only this
// check call it for that effect.
QString boundStore(const Request &request) {
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("store_required"));
    return request.session.storeId;
}

// Reads the store's link row, or inserts the unlinked default and returns that. Handlers call it
// before an update even when they ignore the result, so that the row to be changed exists.
Json linkOf(Backend &backend, const QString &storeId) {
    if (auto found = backend.documents().get(kLinks, storeId)) return *found;
    return backend.documents().insertWithId(
        kLinks, {{"_id", str(storeId)}, {"linked", false}, {"routing_mode", "all_in_one"}, {"categories", Json::object()}});
}

// Works like linkOf for the alert preferences: the first read, even by a GET, stores the defaults.
// Language "km" and three switches set to true are what a store has until it changes them.
Json preferencesOf(Backend &backend, const QString &storeId) {
    if (auto found = backend.documents().get(kPreferences, storeId)) return *found;
    return backend.documents().insertWithId(kPreferences, {{"_id", str(storeId)},
                                                           {"telegram_language", "km"},
                                                           {"order_updates", true},
                                                           {"enable_low_stock", true},
                                                           {"enable_sale_tracking", true}});
}

// A missing or non-boolean "linked" counts as not linked, instead of raising a type error.
bool isLinked(const Json &link) {
    const auto it = link.find("linked");
    return it != link.end() && it->is_boolean() && it->get<bool>();
}

// Picks the public part of a link row. The defaults make all five keys present in the answer, with
// null for a chat that was never set, so clients need not test for absent keys.
Json linkFields(const Json &link) {
    return {{"linked", link.value("linked", Json(false))},
            {"chat_id", link.value("chat_id", Json(nullptr))},
            {"chat_type", link.value("chat_type", Json(nullptr))},
            {"group_name", link.value("group_name", Json(nullptr))},
            {"linked_at", link.value("linked_at", Json(nullptr))}};
}

// Stands in for posting to the chat: the text is stored with its store and chat and nothing leaves
// the process.
void record(Backend &backend, const QString &storeId, const QString &chatId, const QString &text) {
    backend.documents().create(kMessages, {{"store_id", str(storeId)}, {"chat_id", str(chatId)}, {"text", str(text)}});
}

// Falls back to the store id when no store document exists, so that message texts can still be
// built.
QString storeName(Backend &backend, const QString &storeId) {
    const auto store = backend.documents().get(kStores, storeId);
    return store ? textOf(*store, "name") : storeId;
}

// The store's own chat becomes `chat`.
void linkStoreChat(Backend &backend, const QString &storeId, const DirectoryChat &chat) {
    // Called for its effect: it inserts the default row on a store's first link, so the update
    // below has a row to change. Routing mode and categories are not among the updated fields.
    linkOf(backend, storeId);
    backend.documents().update(kLinks, storeId,
                               {{"linked", true},
                                {"chat_id", chat.id},
                                {"chat_type", chat.type},
                                {"group_name", chat.title},
                                {"linked_at", str(nowIso())}});
    // The store document holds a second copy of the chat id. It is changed only if that document
    // exists, and the unlink route must clear it together with the link row.
    if (backend.documents().get(kStores, storeId)) backend.documents().update(kStores, storeId, {{"telegram_chat_id", chat.id}});
    // Written last, once the link is stored, so the chat's greeting follows a completed change.
    record(backend, storeId, QString::fromLatin1(chat.id),
           QStringLiteral("✅ This chat now receives the alerts of %1").arg(storeName(backend, storeId)));
}

// Accepts only a JSON string: " -1009876543210 " gives "-1009876543210", while the number
// -1009876543210 and the text "@orders" are both refused with 422. Whether the chat exists is left
// to knownChat.
QString requireChatIdText(const Json &body) {
    const auto it = body.find("chat_id");
    if (it == body.end() || !it->is_string()) throw refused(QStringLiteral("chat_id must be a text"));
    const QString id = qstr(it->get<std::string>()).trimmed();
    // Static, so the pattern is compiled once. The optional minus admits group ids, which are
    // negative in the directory.
    static const QRegularExpression numeric(QStringLiteral("^-?\\d+$"));
    if (!numeric.match(id).hasMatch()) throw refused(QStringLiteral("chat_id must be numeric"));
    return id;
}

// The throwing form of directoryChat, for handlers that cannot go on without a chat. The reference
// points into the static table, so callers may keep it.
const DirectoryChat &knownChat(const QString &id) {
    const DirectoryChat *chat = directoryChat(id);
    if (!chat) throw HttpError(404, QStringLiteral("Chat not found. Add the bot to the chat first."), QStringLiteral("chat_not_found"));
    return *chat;
}

// These keys serve both as the "purpose" of a link value and as keys of the "categories" object. A
// further category must be admitted here before the routes accept it.
bool isCategory(const QString &key) { return key == QLatin1String("order") || key == QLatin1String("low_stock"); }

// A one-time value for the store's chat ("store") or a category chat.
Json linkAnswer(Backend &backend, const Request &request, const QString &storeId, const QString &purpose) {
    // Removes the store's earlier values for the same purpose, so only the newest link of that
    // purpose works. Asking for a "low_stock" link leaves an open "order" or "store" link usable.
    for (const auto &old : backend.documents().findBy(kValues, QStringLiteral("store_id"), str(storeId)))
        if (textOf(old, "purpose") == purpose) backend.documents().remove(kValues, textOf(old, "_id"));
    // The prefix, "s_" for the store's chat and "c_" for a category, only tells the two kinds
    // apart by eye. redeem reads the purpose from the stored row, not from the prefix.
    const QString value = QStringLiteral("%1_%2").arg(purpose == QLatin1String("store") ? QStringLiteral("s") : QStringLiteral("c"),
                                                      randomToken(8));
    backend.documents().create(kValues, {{"value", str(value)}, {"store_id", str(storeId)}, {"purpose", str(purpose)}});
    // Uses the host the client itself addressed, so the link leads back to this server under a
    // name the client can reach. The path must match isChatBotWebPath for the page to open.
    const QString host = request.headers.value(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    QUrl link(QStringLiteral("http://%1/%2").arg(host, chatBotUsername()));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("startgroup"), value);
    link.setQuery(query);
    // Both forms carry the same value, so whichever is used first consumes it and the other then
    // fails.
    return {{"bot_link", str(link.toString(QUrl::FullyEncoded))}, {"link_command", str(QStringLiteral("/link ") + value)}};
}

// The messenger side: the chat joins through a link value; false for an unknown or used value.
bool redeem(Backend &backend, const QString &value, const DirectoryChat &chat) {
    // Searches by the value alone, without a session: the row found tells which store and purpose
    // it was issued for.
    const auto found = backend.documents().findBy(kValues, QStringLiteral("value"), str(value));
    if (found.empty()) return false;
    const Json entry = found.front();
    // Removed before any linking, which makes the value one-time: a second redeem finds no row and
    // returns false. The entry was copied above because its fields are still needed.
    backend.documents().remove(kValues, textOf(entry, "_id"));
    const QString storeId = textOf(entry, "store_id");
    const QString purpose = textOf(entry, "purpose");
    if (purpose == QLatin1String("store")) {
        linkStoreChat(backend, storeId, chat);
        return true;
    }
    Json link = linkOf(backend, storeId);
    // The categories object is read whole, changed and written back, so linking "order" keeps an
    // existing "low_stock" chat. Linking the same category again replaces its chat.
    Json categories = link.value("categories", Json::object());
    categories[str(purpose)] = {{"chat_id", chat.id}};
    backend.documents().update(kLinks, storeId, {{"categories", categories}});
    record(backend, storeId, QString::fromLatin1(chat.id), QStringLiteral("✅ This group now receives %1 alerts").arg(purpose));
    return true;
}

QString htmlEscaped(const QString &text) { return text.toHtmlEscaped(); }

} // namespace telegram_routes_detail

// Reads the environment at each call, and a blank value counts as unset. Links, the web page and
// its path check all take the name from here, so they agree with one another.
QString chatBotUsername() {
    const QString configured = qEnvironmentVariable("ORVANE_CHAT_BOT_NAME").trimmed();
    return configured.isEmpty() ? QStringLiteral("orvane_alerts_bot") : configured;
}

void addTelegramRoutes(Router &router, Backend &backend) {
    namespace d = telegram_routes_detail;
    auto *b = &backend;
    // One access rule is shared by all routes of this function, the reading ones included; the two
    // GETs add a further check of their own.
    const Access access = storeUpdateAccess();

    router.add(QStringLiteral("GET"), QStringLiteral("my/telegram/store-status"), access, [b](const Request &request) {
        requireStoreSettingsReader(*b, request);
        const Json link = d::linkOf(*b, d::boundStore(request));
        Json answer = d::linkFields(link);
        // Routing mode and categories are added only here; the routes that answer with linkFields
        // alone leave them out.
        answer["routing_mode"] = link.value("routing_mode", "all_in_one");
        answer["categories"] = link.value("categories", Json::object());
        return envelope(answer);
    });
    router.add(QStringLiteral("GET"), QStringLiteral("my/notifications/preferences"), access, [b](const Request &request) {
        requireStoreSettingsReader(*b, request);
        Json preferences = d::preferencesOf(*b, d::boundStore(request));
        // These fields belong to the stored document, not to the preferences. Erasing a key that
        // is absent does nothing, so a freshly inserted row needs no special case.
        preferences.erase("_id");
        preferences.erase("created_at");
        preferences.erase("updated_at");
        return envelope(preferences);
    });
    // Checks the chat without linking it: nothing is stored, and no Backend is captured. The call
    // to boundStore still refuses a caller who has no store selected.
    router.add(QStringLiteral("POST"), QStringLiteral("my/telegram/store-verify-chat"), access, [](const Request &request) {
        d::boundStore(request);
        const auto &chat = d::knownChat(d::requireChatIdText(request.jsonBody()));
        return envelope({{"chat_id", chat.id}, {"title", chat.title}, {"chat_type", chat.type}}, QStringLiteral("Chat verified"));
    });
    router.add(QStringLiteral("PUT"), QStringLiteral("my/telegram/store-chat-id"), access, [b](const Request &request) {
        const QString storeId = d::boundStore(request);
        // The id is checked while the argument is evaluated, before linkStoreChat runs, so a 422
        // or 404 leaves the present link as it was.
        d::linkStoreChat(*b, storeId, d::knownChat(d::requireChatIdText(request.jsonBody())));
        return envelope(d::linkFields(d::linkOf(*b, storeId)), QStringLiteral("Telegram linked"));
    });
    router.add(QStringLiteral("POST"), QStringLiteral("my/telegram/generate-store-group-link"), access, [b](const Request &request) {
        return envelope(d::linkAnswer(*b, request, d::boundStore(request), QStringLiteral("store")));
    });
    // Lets a client fetch the state after the bot has joined a group. It reads the row that redeem
    // has already changed and contacts no messenger.
    router.add(QStringLiteral("POST"), QStringLiteral("my/telegram/sync-store-group-link"), access, [b](const Request &request) {
        return envelope(d::linkFields(d::linkOf(*b, d::boundStore(request))));
    });
    router.add(QStringLiteral("POST"), QStringLiteral("my/telegram/generate-category-link"), access, [b](const Request &request) {
        const QString storeId = d::boundStore(request);
        const Json body = request.jsonBody();
        // A missing or non-text category becomes an empty string, which isCategory then refuses,
        // so all bad inputs get the same 422.
        const QString key = body.contains("category") && body["category"].is_string() ? qstr(body["category"].get<std::string>()) : QString();
        if (!d::isCategory(key)) throw d::refused(QStringLiteral("category must be order or low_stock"));
        // A category chat is an addition to the store's own chat, so no value is issued until that
        // one is linked.
        if (!d::isLinked(d::linkOf(*b, storeId))) throw d::refused(QStringLiteral("Link the store's chat first"));
        return envelope(d::linkAnswer(*b, request, storeId, key));
    });
    router.add(QStringLiteral("DELETE"), QStringLiteral("my/telegram/store-category-chat"), access, [b](const Request &request) {
        const QString storeId = d::boundStore(request);
        const QString key = request.queryValue(QStringLiteral("category"));
        if (!d::isCategory(key)) throw d::refused(QStringLiteral("category must be order or low_stock"));
        Json categories = d::linkOf(*b, storeId).value("categories", Json::object());
        // Erasing a category with no chat changes nothing, so repeating the request succeeds too.
        // The other category stays, because the whole object is written back.
        categories.erase(str(key));
        b->documents().update(d::kLinks, storeId, {{"categories", categories}});
        return envelope(nullptr, QStringLiteral("Category chat unlinked"));
    });
    router.add(QStringLiteral("PUT"), QStringLiteral("my/telegram/store-routing-mode"), access, [b](const Request &request) {
        const QString storeId = d::boundStore(request);
        const Json body = request.jsonBody();
        const QString mode = body.contains("mode") && body["mode"].is_string() ? qstr(body["mode"].get<std::string>()) : QString();
        // Only the mode is stored. Category chats are kept when switching to "all_in_one" and are
        // there again after switching back.
        if (mode != QLatin1String("all_in_one") && mode != QLatin1String("separate"))
            throw d::refused(QStringLiteral("mode must be all_in_one or separate"));
        d::linkOf(*b, storeId);
        b->documents().update(d::kLinks, storeId, {{"routing_mode", str(mode)}});
        return envelope(nullptr, QStringLiteral("Routing updated"));
    });
    router.add(QStringLiteral("PUT"), QStringLiteral("my/telegram/notifications"), access, [b](const Request &request) {
        const QString storeId = d::boundStore(request);
        const Json body = request.jsonBody();
        // An empty object has size 0 and two switches have size 2; both are refused, so one
        // request changes exactly one alert.
        if (body.size() != 1) throw d::refused(QStringLiteral("send exactly one alert switch"));
        const auto first = body.begin();
        const std::string key = first.key();
        const Json value = first.value();
        // The key becomes a field name in the update below, so this list is what keeps a request
        // from writing other fields, such as "_id" or "telegram_language".
        if (key != "order_updates" && key != "enable_low_stock" && key != "enable_sale_tracking")
            throw d::refused(QStringLiteral("%1 is not an alert switch").arg(qstr(key)));
        if (!value.is_boolean()) throw d::refused(QStringLiteral("%1 must be a boolean").arg(qstr(key)));
        d::preferencesOf(*b, storeId);
        b->documents().update(d::kPreferences, storeId, {{key, value}});
        return envelope(nullptr, QStringLiteral("Preferences updated"));
    });
    router.add(QStringLiteral("PUT"), QStringLiteral("my/telegram/language"), access, [b](const Request &request) {
        const QString storeId = d::boundStore(request);
        const Json body = request.jsonBody();
        // Wrong types collapse to an empty text here, so they fall under the same refusal as an
        // unsupported code. The comparison is case-sensitive: "EN" is refused.
        const QString code = body.contains("language") && body["language"].is_string() ? qstr(body["language"].get<std::string>()) : QString();
        if (code != QLatin1String("km") && code != QLatin1String("en")) throw d::refused(QStringLiteral("language must be km or en"));
        d::preferencesOf(*b, storeId);
        b->documents().update(d::kPreferences, storeId, {{"telegram_language", str(code)}});
        return envelope(nullptr, QStringLiteral("Language updated"));
    });
    router.add(QStringLiteral("POST"), QStringLiteral("my/telegram/store-test-notification"), access, [b](const Request &request) {
        const QString storeId = d::boundStore(request);
        const Json link = d::linkOf(*b, storeId);
        if (!d::isLinked(link)) throw d::refused(QStringLiteral("No Telegram chat is linked"));
        // Goes to the store's own chat whatever the routing mode, and does not consult the alert
        // switches.
        d::record(*b, storeId, textOf(link, "chat_id"), QStringLiteral("🔔 Test notification from %1").arg(d::storeName(*b, storeId)));
        return envelope(nullptr, QStringLiteral("Test notification sent"));
    });
    router.add(QStringLiteral("DELETE"), QStringLiteral("my/telegram/store-unlink"), access, [b](const Request &request) {
        const QString storeId = d::boundStore(request);
        d::linkOf(*b, storeId);
        // Puts each field back to its unlinked default, including routing mode and both category
        // chats, so a later link starts afresh. The alert preferences and language live in another
        // row and survive.
        b->documents().update(d::kLinks, storeId,
                              {{"linked", false}, {"chat_id", nullptr}, {"chat_type", nullptr}, {"group_name", nullptr},
                               {"linked_at", nullptr}, {"routing_mode", "all_in_one"}, {"categories", Json::object()}});
        if (b->documents().get(d::kStores, storeId)) b->documents().update(d::kStores, storeId, {{"telegram_chat_id", nullptr}});
        return envelope(nullptr, QStringLiteral("Telegram disconnected"));
    });
}

void addTelegramTestRoutes(Router &router, Backend &backend) {
    namespace d = telegram_routes_detail;
    auto *b = &backend;
    router.add(QStringLiteral("POST"), QStringLiteral("test/telegram/bot-added"), Access::of(Caller::none), [b](const Request &request) {
        const Json body = request.jsonBody();
        const QString value = qstr(body.value("value", std::string()));
        // knownChat is evaluated before redeem is entered, so an unknown chat gives 404 without
        // using up the value. An unknown or used value gives 422.
        if (!d::redeem(*b, value, d::knownChat(qstr(body.value("chat_id", std::string())))))
            throw d::refused(QStringLiteral("Unknown or used link value"));
        return envelope({{"linked", true}});
    });
    router.add(QStringLiteral("POST"), QStringLiteral("test/telegram/chat-message"), Access::of(Caller::none), [b](const Request &request) {
        const Json body = request.jsonBody();
        const auto &chat = d::knownChat(qstr(body.value("chat_id", std::string())));
        const QString text = qstr(body.value("text", std::string())).trimmed();
        bool linked = false;
        // The prefix with its blank is six characters, hence mid(6): "/link s_ab" yields "s_ab".
        // Any other text, or a value that cannot be redeemed, is answered with "linked" false, not
        // an error.
        if (text.startsWith(QLatin1String("/link "))) linked = d::redeem(*b, text.mid(6).trimmed(), chat);
        return envelope({{"linked", linked}});
    });
    router.add(QStringLiteral("GET"), QStringLiteral("test/telegram/messages"), Access::of(Caller::none), [b](const Request &) {
        Json items = Json::array();
        for (const auto &message : b->documents().all(d::kMessages))
            items.push_back({{"store_id", message.at("store_id")}, {"chat_id", message.at("chat_id")}, {"text", message.at("text")}});
        return envelope(items);
    });
}

// Matches exactly two paths, by default "/orvane_alerts_bot" and "/orvane_alerts_bot/add"; a
// trailing slash or a longer path is not the bot's.
bool isChatBotWebPath(const QString &rawPath) {
    const QString base = QLatin1Char('/') + chatBotUsername();
    return rawPath == base || rawPath == base + QStringLiteral("/add");
}

Reply answerChatBotWebPage(Backend &backend, Request &request, const QString &rawPath) {
    namespace d = telegram_routes_detail;
    const QString bot = chatBotUsername();
    QString body;
    if (rawPath.endsWith(QLatin1String("/add")) && request.method == QLatin1String("POST")) {
        // A form body writes a blank as "+", which QUrlQuery leaves alone, so it is replaced
        // before parsing. A real plus arrives as "%2B" and survives, since it is decoded only
        // later.
        const QUrlQuery form(QString::fromUtf8(request.body).replace(u'+', u' '));
        const QString value = form.queryItemValue(QStringLiteral("startgroup"), QUrl::FullyDecoded);
        const auto *chat = d::directoryChat(form.queryItemValue(QStringLiteral("chat_id"), QUrl::FullyDecoded));
        // The null test comes first: an unknown chat does not use up the value, and chat->title
        // below is read only when `done` is true.
        const bool done = chat && d::redeem(backend, value, *chat);
        body = done ? QStringLiteral("<p>@%1 joined %2 and linked it.</p>").arg(d::htmlEscaped(bot), d::htmlEscaped(QString::fromLatin1(chat->title)))
                    : QStringLiteral("<p>This link was already used or is unknown.</p>");
    } else {
        const QString value = request.queryValue(QStringLiteral("startgroup"));
        body = QStringLiteral("<h1>@%1</h1><p>Add the bot to a group:</p>").arg(d::htmlEscaped(bot));
        for (const auto &chat : d::kDirectory) {
            // A "startgroup" link is for groups, so the private chat gets no button.
            if (QLatin1String(chat.type) == QLatin1String("private")) continue;
            // The value comes from the query string and is escaped before it enters the attribute.
            // Passing all arguments in one arg call matters as well: a "%1" inside a value is not
            // taken for a placeholder.
            body += QStringLiteral("<form method=\"post\" action=\"/%1/add\"><input type=\"hidden\" name=\"startgroup\" value=\"%2\">"
                                   "<input type=\"hidden\" name=\"chat_id\" value=\"%3\"><button>%4</button></form>")
                        .arg(d::htmlEscaped(bot), d::htmlEscaped(value), QString::fromLatin1(chat.id), d::htmlEscaped(QString::fromLatin1(chat.title)));
        }
    }
    return Reply::raw(200, QStringLiteral("<!doctype html><meta charset=\"utf-8\"><title>@%1</title>%2").arg(d::htmlEscaped(bot), body).toUtf8(),
                      QByteArrayLiteral("text/html; charset=utf-8"));
}

} // namespace standin
