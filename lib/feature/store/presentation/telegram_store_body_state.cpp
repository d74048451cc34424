/*
 * Links a store to Telegram chats: it sends the requests, turns the JSON answers into one emitted
 * view and reports results through hooks. The coroutines that send requests check isClosed() after
 * waiting, before they touch the view again. Two self-renewing timers, one for the store's group
 * and one for a category chat, ask the server to sync until a link shows up; a timer id of 0 means
 * none is pending. linkChatId needs an earlier verifyChatId, and addBotToGroup needs a link from
 * generateGroupLink. loadStatus rebuilds the inner state from the server, while routing, alert and
 * language changes show at once and are rolled back on failure.
 */
#include "feature/store/presentation/telegram_store_body_state.h"

#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/platform/url_launcher.h"
#include "core/state/detached.h"
#include "core/utils/json.h"
#include "core/widgets/refresh_clock.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>

#include <string_view>
#include <tuple>

namespace store {

namespace telegram_store_body_detail {

// The envelope's data; a missing one is an empty object, anything else but an object fails.
Json dataObject(const ApiResponse<Json> &response) {
    // With an empty object the optional lookups that follow find nothing and take their defaults,
    // so an answer without data is no error. An array or a plain string throws instead and ends up
    // in the calling coroutine's catch.
    if (!response.data || response.data->is_null()) return Json::object();
    if (!response.data->is_object()) throw JsonReadError(QStringLiteral("The answer is not an object"));
    return *response.data;
}

// "linked" counts only as the JSON value true.
bool linkedFlag(const Json &data) {
    // The type is tested before the value is read, so a number 1 or the text "true" gives false.
    const auto it = data.find("linked");
    return it != data.end() && it->is_boolean() && it->get<bool>();
}

// Walks status → "categories" → key → "chat_id" and checks each level. A missing level, or one
// that is not an object, gives no chat id, which loadStatus stores as a category without a chat.
std::optional<QString> categoryChatId(const Json &status, const char *key) {
    const auto categories = status.find("categories");
    if (categories == status.end() || !categories->is_object()) return std::nullopt;
    const auto entry = categories->find(key);
    if (entry == categories->end() || !entry->is_object()) return std::nullopt;
    return json::optString(*entry, "chat_id");
}

// "bot_link" and "link_command" of a generated link, each empty text when absent.
std::pair<QString, QString> linkAndCommand(const ApiResponse<Json> &answer) {
    // Callers test both texts with isEmpty(), so an absent field and an empty one are treated
    // alike.
    const Json data = dataObject(answer);
    return {json::optString(data, "bot_link").value_or(QString()), json::optString(data, "link_command").value_or(QString())};
}

void copyToClipboard(const QString &text) {
    if (auto *clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

} // namespace telegram_store_body_detail

namespace tbd = telegram_store_body_detail;

// The words that open the "linked!" and "unlinked" messages. Any key besides "order" and
// "low_stock" gets the sale label, so a new category needs its own line here.
QString categoryLabel(const QString &key) {
    if (key == QLatin1String("order")) return QStringLiteral("Order Notifications");
    if (key == QLatin1String("low_stock")) return QStringLiteral("Low Stock Alerts");
    return QStringLiteral("POS Sale Notifications");
}

// Rethrows the stored exception to find its type: an AppException shows its own message,
// everything else the general sentence. The pointer must hold an exception, because rethrowing a
// null one is undefined; callers pass it after a catch has filled it.
QString telegramApiError(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &e) {
        return e.message;
    } catch (...) {
        return QStringLiteral("Something went wrong. Please try again.");
    }
}

// Without a clock the system one is used, so the timer code needs no null test. The chat id text
// is taken from the member store_, not from the parameter, which has been moved from by then; this
// relies on store_ being declared before chatIdText_. Nothing is requested here: the status
// arrives with loadStatus.
TelegramStoreBodyState::TelegramStoreBodyState(std::shared_ptr<ApiClient> api, StoreModel store,
                                               std::shared_ptr<UrlLauncher> launcher,
                                               std::shared_ptr<RefreshClock> clock, Settings settings)
    : Cubit(TelegramStoreView{}), api_(std::move(api)), store_(std::move(store)), launcher_(std::move(launcher)),
      clock_(clock ? std::move(clock) : RefreshClock::system()), settings_(std::move(settings)),
      chatIdText_(store_.telegramChatId.value_or(QString())) {}

// Inside a destructor the call resolves to this class's own close(), so both timers are cancelled
// even if nobody closed the object before.
TelegramStoreBodyState::~TelegramStoreBodyState() { close(); }

// Cancels the timers before the base closes. The category part is written out instead of calling
// stopCategoryPolling, which could emit a view on the way out. A second call finds both ids at 0
// and cancels nothing.
void TelegramStoreBodyState::close() {
    stopLinkPolling();
    if (categoryTimer_) clock_->cancel(categoryTimer_);
    categoryTimer_ = 0;
    // A categoryTick still waiting for the server holds a ticket; this makes it out of date.
    categoryPolls_.invalidate();
    Cubit::close();
}

// A failed link generation or disconnect: not loading, its text kept for the screens.
void TelegramStoreBodyState::failLinkOperation(const std::exception_ptr &failure) {
    const QString text = telegramApiError(failure);
    emit(with(state(), [&](auto &s) {
        s.state.isLoading = false;
        s.state.error = text;
    }));
}

// Messages are dropped once the object is closed or while no hook is set, so callers need not test
// for either.
void TelegramStoreBodyState::say(bool success, const QString &text) const {
    if (!isClosed() && hooks_.message) hooks_.message(success, text);
}

void TelegramStoreBodyState::onChatIdChanged(const QString &text) {
    chatIdText_ = text;
    const auto &view = state();
    // An edit after a check discards the result, so linkChatId cannot send an id that differs from
    // the field. Outer spaces do not count: with "-100123" verified, typing "-100123 " keeps the
    // result, while "-1001234" clears it.
    if (view.verifiedChatId && text.trimmed() != *view.verifiedChatId)
        emit(with(view, [](auto &s) { s.verifiedChatId.reset(), s.verifiedTitle.reset(), s.verifiedChatType.reset(); }));
}

// Fetches the status, then the preferences, and emits after both have been read, so a failure of
// either leaves the previous state whole. `silent` hides failures alone; a successful silent load
// updates the view like any other.
QCoro::Task<> TelegramStoreBodyState::loadStatus(bool silent) {
    // Held until the coroutine ends, because members are used again after each co_await.
    auto self = keepAlive();
    std::exception_ptr failure;
    try {
        const auto statusAnswer = co_await api_->get(QStringLiteral("my/telegram/store-status"));
        const Json status = tbd::dataObject(statusAnswer);
        const auto preferencesAnswer = co_await api_->get(QStringLiteral("my/notifications/preferences"));
        const Json preferences = tbd::dataObject(preferencesAnswer);
        if (isClosed()) co_return;
        // Starting from blank drops old values that the server no longer sends. The bot name and
        // the generated link and command are copied over by hand below, since they are not read
        // from these answers; without that, a reload during a category poll would wipe a link the
        // user is still working with.
        TgStoreState next = TgStoreState::blank();
        const TgStoreState &current = state().state;
        next.linked = tbd::linkedFlag(status);
        next.chatId = json::optString(status, "chat_id");
        next.chatType = json::optString(status, "chat_type");
        next.groupName = json::optString(status, "group_name");
        next.linkedAt = json::optString(status, "linked_at");
        next.botUsername = current.botUsername;
        next.generatedGroupLink = current.generatedGroupLink;
        next.generatedGroupCommand = current.generatedGroupCommand;
        // Missing preferences mean Khmer and all alerts on: an empty answer gives "km" and three
        // times true.
        next.language = json::optString(preferences, "telegram_language").value_or(QStringLiteral("km"));
        next.orderAlerts = json::optBool(preferences, "order_updates").value_or(true);
        next.lowStockAlerts = json::optBool(preferences, "enable_low_stock").value_or(true);
        next.saleTrackingAlerts = json::optBool(preferences, "enable_sale_tracking").value_or(true);
        // Anything but the exact text "separate", a missing value included, means one chat for
        // everything.
        next.routingMode = json::optString(status, "routing_mode") == QLatin1String("separate") ? TgRoutingMode::separate
                                                                                                : TgRoutingMode::allInOne;
        next.orderChat.chatId = tbd::categoryChatId(status, "order");
        next.lowStockChat.chatId = tbd::categoryChatId(status, "low_stock");
        emit(with(state(), [&](auto &s) {
            s.state = next;
            s.loadError.reset();
        }));
        // The link may have been made by another route, so a load that finds it also ends the
        // group poll.
        if (next.linked) stopLinkPolling();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed silent load changes nothing; categoryTick relies on this and tries again on its
    // next turn.
    if (isClosed() || silent) co_return;
    const QString text = telegramApiError(failure);
    emit(with(state(), [&](auto &s) {
        s.state.isLoading = false;
        s.loadError = text;
    }));
}

QCoro::Task<> TelegramStoreBodyState::retryLoad() {
    auto self = keepAlive();
    // loadStatus does not raise the loading flag itself, so it is raised here. If the load fails,
    // loadStatus lowers it again and sets a new loadError.
    emit(with(state(), [](auto &s) {
        s.loadError.reset();
        s.state.isLoading = true;
    }));
    co_await loadStatus();
}

// Checks the typed id with the server and keeps the answer in verifiedChatId, which linkChatId
// requires. The text is copied first, so typing during the request does not change what is sent or
// reported.
QCoro::Task<> TelegramStoreBodyState::verifyChatId() {
    auto self = keepAlive();
    const QString text = chatIdText_.trimmed();
    if (text.isEmpty()) {
        say(false, QStringLiteral("Enter a Telegram chat ID first"));
        co_return;
    }
    // An optional minus and digits: "-1001234567890" passes, "@shop" and "12a" do not. The pattern
    // is static, so it is built once.
    static const QRegularExpression numeric(QStringLiteral("^-?\\d+$"));
    if (!numeric.match(text).hasMatch()) {
        say(false, QStringLiteral("Chat ID must be numeric (e.g. -1001234567890)"));
        co_return;
    }
    // The earlier result goes before the request starts; if this check fails, nothing is left that
    // could be linked.
    emit(with(state(), [](auto &s) {
        s.verifying = true;
        s.verifiedChatId.reset(), s.verifiedTitle.reset(), s.verifiedChatType.reset();
    }));
    std::exception_ptr failure;
    try {
        // Named apart from the co_await: GCC 12 cannot keep a braced list inside an awaited call.
        RequestArgs args{.data = Json{{"chat_id", json::str(text)}}};
        const auto answer = co_await api_->post(QStringLiteral("my/telegram/store-verify-chat"), std::move(args));
        const Json data = tbd::dataObject(answer);
        const auto chatId = json::optString(data, "chat_id");
        const auto title = json::optString(data, "title");
        const auto chatType = json::optString(data, "chat_type");
        if (isClosed()) co_return;
        emit(with(state(), [&](auto &s) {
            // The server's form of the id wins over the typed one. If "123" was typed and
            // "-100123" came back, the latter is what linkChatId sends and what onChatIdChanged
            // compares later edits with.
            s.verifiedChatId = chatId.value_or(text);
            s.verifiedTitle = title;
            s.verifiedChatType = chatType;
            s.verifying = false;
        }));
        say(true, QStringLiteral("Chat verified: ") + title.value_or(text));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    emit(with(state(), [](auto &s) { s.verifying = false; }));
    say(false, telegramApiError(failure));
}

// Sends the id that was verified, not the current text of the field. It is copied before the wait,
// so an edit meanwhile does not alter the request.
QCoro::Task<> TelegramStoreBodyState::linkChatId() {
    auto self = keepAlive();
    const auto verified = state().verifiedChatId;
    if (!verified) {
        say(false, QStringLiteral("Tap Verify first"));
        co_return;
    }
    emit(with(state(), [](auto &s) { s.linking = true; }));
    std::exception_ptr failure;
    try {
        RequestArgs args{.data = Json{{"chat_id", json::str(*verified)}}};
        co_await api_->put(QStringLiteral("my/telegram/store-chat-id"), std::move(args));
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    if (failure) {
        emit(with(state(), [](auto &s) { s.linking = false; }));
        say(false, telegramApiError(failure));
        co_return;
    }
    say(true, QStringLiteral("Telegram linked successfully!"));
    // The verification is used up: linking again needs a new verifyChatId.
    emit(with(state(), [](auto &s) {
        s.linking = false;
        s.verifiedChatId.reset(), s.verifiedTitle.reset(), s.verifiedChatType.reset();
    }));
    // The answer to the PUT is not read, so the new chat reaches the view through this reload.
    co_await loadStatus();
}

// Asks for a new group link, puts its command on the clipboard and starts the poll that notices
// when the group is linked. The old link and command are cleared first, so they are not on show
// while the request runs or after it fails.
QCoro::Task<> TelegramStoreBodyState::generateGroupLink() {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.state.isLoading = true;
        s.state.error.reset();
        s.state.generatedGroupLink.reset();
        s.state.generatedGroupCommand.reset();
    }));
    std::exception_ptr failure;
    QString link;
    QString command;
    try {
        const auto answer = co_await api_->post(QStringLiteral("my/telegram/generate-store-group-link"));
        std::tie(link, command) = tbd::linkAndCommand(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    if (failure) {
        failLinkOperation(failure);
        co_return;
    }
    const auto username = botUsernameFromLink(link);
    emit(with(state(), [&](auto &s) {
        s.state.isLoading = false;
        s.state.generatedGroupLink = link;
        s.state.generatedGroupCommand = command;
        // A link whose host is not the configured one yields no name, and the known bot name then
        // stays.
        if (username) s.state.botUsername = username;
    }));
    if (!command.isEmpty()) {
        tbd::copyToClipboard(command);
        say(true, QStringLiteral("Copied! Add bot to group — it may auto-link, or paste the command in the group."));
    }
    // Polling starts even without a command, because the bot may link the group by itself once
    // added.
    startLinkPolling();
}

// Opens the generated link in the messenger. Does nothing without a link or after closing. The
// poll is restarted before the opening, so its first tick comes a full interval from now.
void TelegramStoreBodyState::addBotToGroup() {
    const auto link = state().state.generatedGroupLink;
    if (!link || isClosed()) return;
    startLinkPolling();
    const bool opened = openGroupBotLink(*link);
    // unopenedLink keeps a link that could not be opened so the page can show it; a later success
    // removes it.
    emit(with(state(), [&](auto &s) {
        if (opened) s.unopenedLink.reset();
        else s.unopenedLink = link;
    }));
    if (!opened) say(false, QStringLiteral("Could not open Telegram. Copy the /link command and add the bot manually."));
}

// Clears the view's fields and leaves the poll timer alone; syncGroupLink stops the timer itself
// before calling this.
void TelegramStoreBodyState::cancelGeneratedLink() {
    emit(with(state(), [](auto &s) {
        s.state.generatedGroupLink.reset();
        s.state.generatedGroupCommand.reset();
        s.unopenedLink.reset();
    }));
}

// Asks the server to look for the group link and merges the answer into the state. It serves both
// the user's own check and the poll, which passes `silent` to hide "not linked yet" and failures;
// a fresh link is announced either way.
QCoro::Task<> TelegramStoreBodyState::syncGroupLink(bool silent) {
    auto self = keepAlive();
    std::exception_ptr failure;
    try {
        const auto answer = co_await api_->post(QStringLiteral("my/telegram/sync-store-group-link"));
        const Json data = tbd::dataObject(answer);
        const bool linked = tbd::linkedFlag(data);
        const auto chatId = json::optString(data, "chat_id");
        const auto chatType = json::optString(data, "chat_type");
        const auto groupName = json::optString(data, "group_name");
        const auto linkedAt = json::optString(data, "linked_at");
        if (isClosed()) co_return;
        // Read after the wait, so a link that loadStatus found meanwhile counts as known. Success
        // is announced on the change from false to true; true to true says nothing.
        const bool wasLinked = state().state.linked;
        emit(with(state(), [&](auto &s) {
            // The flag is overwritten each time, and a missing one counts as false. The details
            // below change just where the answer has them, so a short answer does not erase a
            // known group name.
            s.state.linked = linked;
            if (chatId) s.state.chatId = chatId;
            if (chatType) s.state.chatType = chatType;
            if (groupName) s.state.groupName = groupName;
            if (linkedAt) s.state.linkedAt = linkedAt;
        }));
        if (linked && !wasLinked) {
            stopLinkPolling();
            cancelGeneratedLink();
            say(true, QStringLiteral("Telegram group linked successfully!"));
        } else if (!silent && !linked) {
            say(false, QStringLiteral("Not linked yet. Paste /link in the group, then tap Check again."));
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed() || silent) co_return;
    say(false, telegramApiError(failure));
}

// Stopping first keeps a single timer alive however often this is called.
void TelegramStoreBodyState::startLinkPolling() {
    stopLinkPolling();
    scheduleLinkTick();
}

void TelegramStoreBodyState::stopLinkPolling() {
    if (linkTimer_) clock_->cancel(linkTimer_);
    linkTimer_ = 0;
}

// Each callback arms the next timer before it starts linkTick. The order matters: linkTick may
// stop the poll before its first wait, and a timer armed after that would keep the poll running.
// The guarded pointer covers a callback that fires after the object is gone.
void TelegramStoreBodyState::scheduleLinkTick() {
    QPointer<TelegramStoreBodyState> guard(this);
    linkTimer_ = clock_->schedule(pollIntervalMs, [guard] {
        if (!guard) return;
        guard->scheduleLinkTick();
        // A tick still waiting for the server lets this one pass.
        if (!guard->linkTickRunning_) detached(guard->linkTick(), "[TelegramStorePage]");
    });
}

QCoro::Task<> TelegramStoreBodyState::linkTick() {
    auto self = keepAlive();
    // Another route may have linked the store since the last tick; the timer just armed is then
    // cancelled.
    if (isClosed() || state().state.linked) {
        stopLinkPolling();
        co_return;
    }
    // Keeps requests from overlapping. If the tick at 3 s waits 7 s for its answer, the ticks at 6
    // s and 9 s send nothing and the one at 12 s asks again. syncGroupLink catches request
    // failures itself, so the flag is lowered after them too.
    linkTickRunning_ = true;
    co_await syncGroupLink(true);
    linkTickRunning_ = false;
}

// Gets a link for one category, opens it, starts that category's poll and asks the page for the
// progress sheet. The key is taken by value because the coroutine may outlive the caller's string.
// linkingCategory stays set after success until stopCategoryPolling clears it.
QCoro::Task<> TelegramStoreBodyState::linkCategoryChat(QString key) {
    auto self = keepAlive();
    emit(with(state(), [&](auto &s) { s.linkingCategory = key; }));
    std::exception_ptr failure;
    QString link;
    QString command;
    try {
        RequestArgs args{.data = Json{{"category", json::str(key)}}};
        const auto answer = co_await api_->post(QStringLiteral("my/telegram/generate-category-link"), std::move(args));
        std::tie(link, command) = tbd::linkAndCommand(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    if (failure) {
        emit(with(state(), [](auto &s) { s.linkingCategory.reset(); }));
        say(false, telegramApiError(failure));
        co_return;
    }
    if (!command.isEmpty()) tbd::copyToClipboard(command);
    // An empty link counts as opened: there is nothing to open, so no failure is reported and the
    // sheet gets no unopened link.
    const bool opened = link.isEmpty() || openGroupBotLink(link);
    if (!opened)
        say(false, QStringLiteral("Could not open Telegram. Add the bot manually and paste the /link command from your clipboard."));
    // Comes before the hook, so a sheet that closes while the hook is still running finds a poll
    // to stop through categorySheetClosed.
    startCategoryPolling(key);
    if (!isClosed() && hooks_.openCategorySheet) hooks_.openCategorySheet(key, command, opened ? QString() : link);
}

// The new ticket puts earlier ones out of date, so a tick still waiting for a previous category
// announces nothing when it returns.
void TelegramStoreBodyState::startCategoryPolling(const QString &key) {
    if (categoryTimer_) clock_->cancel(categoryTimer_);
    scheduleCategoryTick(key, categoryPolls_.next());
}

// Runs when the sheet closes and when categoryTick finds the link. The second of two calls finds
// no timer and no linkingCategory, so it emits nothing.
void TelegramStoreBodyState::stopCategoryPolling() {
    if (categoryTimer_) clock_->cancel(categoryTimer_);
    categoryTimer_ = 0;
    categoryPolls_.invalidate();
    if (!isClosed() && state().linkingCategory) emit(with(state(), [](auto &s) { s.linkingCategory.reset(); }));
}

// Works like scheduleLinkTick, with the next timer armed before the tick starts. The ticket is
// passed on unchanged, so one invalidation ends the whole chain, even for a callback that still
// fires.
void TelegramStoreBodyState::scheduleCategoryTick(QString key, RequestGeneration::Ticket ticket) {
    QPointer<TelegramStoreBodyState> guard(this);
    categoryTimer_ = clock_->schedule(pollIntervalMs, [guard, key, ticket] {
        if (!guard || !guard->categoryPolls_.isCurrent(ticket)) return;
        guard->scheduleCategoryTick(key, ticket);
        if (!guard->categoryTickRunning_) detached(guard->categoryTick(key, ticket), "[TelegramStorePage]");
    });
}

// One round of the category poll: the POST makes the server sync, then a silent loadStatus fetches
// the chats by category, as the POST's own answer is not read. Both steps survive a failed
// request, so the running flag is lowered again.
QCoro::Task<> TelegramStoreBodyState::categoryTick(QString key, RequestGeneration::Ticket ticket) {
    auto self = keepAlive();
    if (isClosed()) {
        stopCategoryPolling();
        co_return;
    }
    categoryTickRunning_ = true;
    try {
        co_await api_->post(QStringLiteral("my/telegram/sync-store-group-link"));
    } catch (...) {
        // The next tick tries again.
    }
    if (!isClosed()) co_await loadStatus(true);
    categoryTickRunning_ = false;
    // A poll stopped or restarted meanwhile (sheet closed, page gone) announces nothing.
    if (isClosed() || !categoryPolls_.isCurrent(ticket)) co_return;
    const auto &link = state().state;
    // The chats compared here are the two that loadStatus fills, for "order" and "low_stock".
    const bool linked = key == QLatin1String("order") ? link.orderChat.linked() : link.lowStockChat.linked();
    if (!linked) co_return;
    // The poll ends before the sheet is closed, so when the closing sheet reports back,
    // stopCategoryPolling has nothing left to clear.
    stopCategoryPolling();
    if (hooks_.closeCategorySheet) hooks_.closeCategorySheet();
    say(true, categoryLabel(key) + QStringLiteral(" linked!"));
}

// Removes one category's chat. The category travels in the query, not in a body, and the reload at
// the end is what takes the chat out of the view.
QCoro::Task<> TelegramStoreBodyState::unlinkCategoryChat(QString key) {
    auto self = keepAlive();
    std::exception_ptr failure;
    try {
        RequestArgs args{.query = {{QStringLiteral("category"), key}}};
        co_await api_->del(QStringLiteral("my/telegram/store-category-chat"), std::move(args));
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    if (failure) {
        say(false, telegramApiError(failure));
        co_return;
    }
    say(true, categoryLabel(key) + QStringLiteral(" unlinked"));
    co_await loadStatus();
}

// Shows the new mode at once and sends it afterwards; a failure puts the old mode back and says
// why. Choosing the current mode sends nothing.
QCoro::Task<> TelegramStoreBodyState::setRoutingMode(TgRoutingMode mode) {
    auto self = keepAlive();
    const TgRoutingMode previous = state().state.routingMode;
    if (mode == previous) co_return;
    emit(with(state(), [&](auto &s) { s.state.routingMode = mode; }));
    std::exception_ptr failure;
    try {
        // "separate" is also the word loadStatus looks for when it reads the mode back.
        const char *wire = mode == TgRoutingMode::separate ? "separate" : "all_in_one";
        RequestArgs args{.data = Json{{"mode", wire}}};
        co_await api_->put(QStringLiteral("my/telegram/store-routing-mode"), std::move(args));
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed() || !failure) co_return;
    emit(with(state(), [&](auto &s) { s.state.routingMode = previous; }));
    say(false, telegramApiError(failure));
}

// Shared by the three alert switches: `field` names the member to flip and `wireKey` its name in
// the request. The view changes first; if true becomes false and the PUT fails, the switch returns
// to true without a message.
QCoro::Task<> TelegramStoreBodyState::toggle(const char *wireKey, bool TgStoreState::*field, bool value) {
    auto self = keepAlive();
    const bool previous = state().state.*field;
    emit(with(state(), [&](auto &s) { s.state.*field = value; }));
    bool failed = false;
    try {
        RequestArgs args{.data = Json{{wireKey, value}}};
        co_await api_->put(QStringLiteral("my/telegram/notifications"), std::move(args));
    } catch (...) {
        failed = true;
    }
    if (isClosed() || !failed) co_return;
    emit(with(state(), [&](auto &s) { s.state.*field = previous; }));
}

// This key and the two below are the names loadStatus reads from the preferences for the same
// fields; keep both places in step.
QCoro::Task<> TelegramStoreBodyState::toggleOrderAlerts(bool value) { return toggle("order_updates", &TgStoreState::orderAlerts, value); }
QCoro::Task<> TelegramStoreBodyState::toggleLowStockAlerts(bool value) {
    return toggle("enable_low_stock", &TgStoreState::lowStockAlerts, value);
}
QCoro::Task<> TelegramStoreBodyState::toggleSaleTrackingAlerts(bool value) {
    return toggle("enable_sale_tracking", &TgStoreState::saleTrackingAlerts, value);
}

// Same pattern as toggle, for a text: the new code shows at once and a failure quietly restores
// the previous one. The code is sent as given, without a check against known languages.
QCoro::Task<> TelegramStoreBodyState::setLanguage(QString code) {
    auto self = keepAlive();
    const QString previous = state().state.language;
    emit(with(state(), [&](auto &s) { s.state.language = code; }));
    bool failed = false;
    try {
        RequestArgs args{.data = Json{{"language", json::str(code)}}};
        co_await api_->put(QStringLiteral("my/telegram/language"), std::move(args));
    } catch (...) {
        failed = true;
    }
    if (isClosed() || !failed) co_return;
    emit(with(state(), [&](auto &s) { s.state.language = previous; }));
}

QCoro::Task<> TelegramStoreBodyState::sendTestNotification() {
    auto self = keepAlive();
    // Without a linked chat there is nowhere to send the test, so it ends without a message.
    if (!state().state.chatId) co_return;
    emit(with(state(), [](auto &s) { s.sendingTest = true; }));
    std::exception_ptr failure;
    try {
        co_await api_->post(QStringLiteral("my/telegram/store-test-notification"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    if (failure) say(false, telegramApiError(failure));
    else say(true, QStringLiteral("Test notification sent to your Telegram!"));
    // Reached after success and failure alike, so the busy mark does not stay behind.
    emit(with(state(), [](auto &s) { s.sendingTest = false; }));
}

// Disconnects the store. On failure the chat data stays and failLinkOperation stores the error
// text in the state.
QCoro::Task<> TelegramStoreBodyState::unlink() {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.state.isLoading = true;
        s.state.error.reset();
    }));
    std::exception_ptr failure;
    try {
        co_await api_->del(QStringLiteral("my/telegram/store-unlink"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    if (failure) {
        failLinkOperation(failure);
        co_return;
    }
    // The whole inner state goes back to blank, including the bot name, any generated link, the
    // language and the alert switches. No reload follows, so these stay blank until the next
    // loadStatus.
    emit(with(state(), [](auto &s) { s.state = TgStoreState::blank(); }));
    say(true, QStringLiteral("Telegram disconnected"));
}

// Takes the first path part of a link on the configured web host: "<base>/my_bot?startgroup=abc"
// gives "my_bot". Letter case in the host is ignored. Another host, or a link without a path,
// gives nothing.
std::optional<QString> TelegramStoreBodyState::botUsernameFromLink(const QString &link) const {
    const QUrl url(link, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty() || url.host().compare(settings_.webLinkBase.host(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty()) return std::nullopt;
    return segments.first();
}

// Adds the slash between base and name when the base lacks it, so both ways of writing the setting
// give the same link. The name is percent-encoded to remain a single path part.
QString TelegramStoreBodyState::botWebLink() const {
    QString base = settings_.webLinkBase.toString();
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    const QString bot = state().state.botUsername.value_or(settings_.defaultBotUsername);
    return base + QString::fromLatin1(QUrl::toPercentEncoding(bot));
}

// Turns a missing launcher, an invalid address and a standard exception from the launcher into
// false, so callers have one kind of failure to handle.
bool TelegramStoreBodyState::open(const QUrl &url) const {
    if (!launcher_ || !url.isValid()) return false;
    try {
        return launcher_->openUrl(url);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[TelegramStorePage] Cannot open a link:" << e.what();
        return false;
    }
}

bool TelegramStoreBodyState::openThroughApp(const QString &link, const char *startKey) {
    const QUrl url(link, QUrl::TolerantMode);
    const auto username = botUsernameFromLink(link);
    // Fully decoded here and encoded again below; otherwise "%20" would turn into "%2520".
    const QString start = QUrlQuery(url).queryItemValue(QString::fromLatin1(startKey), QUrl::FullyDecoded);
    // Adding to a group needs a value, so a link without one goes straight to the web form. A
    // plain "start" may be empty.
    const bool wantsValue = std::string_view(startKey) == "startgroup";
    if (username && (!wantsValue || !start.isEmpty())) {
        const QByteArray app = "tg://resolve?domain=" + QUrl::toPercentEncoding(*username) + '&' + startKey + '=' +
                               QUrl::toPercentEncoding(start);
        // The text is already encoded, hence fromEncoded. If the app does not open, the code goes
        // on to the web link.
        if (open(QUrl::fromEncoded(app, QUrl::StrictMode))) return true;
    }
    return open(url);
}

// The key is both the parameter looked up in the web link and the one written into the app's link.
bool TelegramStoreBodyState::openGroupBotLink(const QString &link) { return openThroughApp(link, "startgroup"); }
bool TelegramStoreBodyState::openBotLink(const QString &link) { return openThroughApp(link, "start"); }

} // namespace store
