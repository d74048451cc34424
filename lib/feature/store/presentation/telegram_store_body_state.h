#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/store/domain/entities/store_model.h"
#include "feature/store/presentation/telegram_store_state.h"

#include <QUrl>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>

class ApiClient;
class RefreshClock;
class UrlLauncher;

namespace store {

// The chat-bot page's state and every call it makes: the store's link, the manual chat id, the
// group and category link flows with their 3 s polls, routing, alert switches, language, test
// message and disconnect. The page shows what the hooks ask for (messages, the progress sheet).
class TelegramStoreBodyState final : public Cubit<TelegramStoreView> {
public:
    struct Hooks {
        std::function<void(bool success, const QString &text)> message;
        // `unopenedLink`: the bot link when the messenger could not be opened, else empty.
        std::function<void(const QString &key, const QString &command, const QString &unopenedLink)> openCategorySheet;
        std::function<void()> closeCategorySheet;  // only the sheet that openCategorySheet opened
    };
    struct Settings {
        QUrl webLinkBase;   // the messenger's public web links, e.g. "<base>/<bot>"
        QString defaultBotUsername;
    };
    static constexpr int pollIntervalMs = 3000;

    TelegramStoreBodyState(std::shared_ptr<ApiClient> api, StoreModel store, std::shared_ptr<UrlLauncher> launcher,
                           std::shared_ptr<RefreshClock> clock, Settings settings);
    ~TelegramStoreBodyState() override;

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    const StoreModel &store() const { return store_; }
    const Settings &settings() const { return settings_; }
    // The manual chat-id field: it starts with the store's chat id.
    const QString &chatIdText() const { return chatIdText_; }
    void onChatIdChanged(const QString &text);

    QCoro::Task<> loadStatus(bool silent = false);
    QCoro::Task<> retryLoad();
    QCoro::Task<> verifyChatId();
    QCoro::Task<> linkChatId();
    QCoro::Task<> generateGroupLink();
    void addBotToGroup();
    void cancelGeneratedLink();
    QCoro::Task<> syncGroupLink(bool silent = false);
    QCoro::Task<> linkCategoryChat(QString key);
    // The progress sheet closed, whichever way.
    void categorySheetClosed() { stopCategoryPolling(); }
    // After the user confirmed.
    QCoro::Task<> unlinkCategoryChat(QString key);
    QCoro::Task<> setRoutingMode(TgRoutingMode mode);
    QCoro::Task<> toggleOrderAlerts(bool value);
    QCoro::Task<> toggleLowStockAlerts(bool value);
    QCoro::Task<> toggleSaleTrackingAlerts(bool value);
    QCoro::Task<> setLanguage(QString code);
    QCoro::Task<> sendTestNotification();
    QCoro::Task<> unlink();

    // Tries the messenger app first ("tg://resolve?domain=<bot>&startgroup=<value>", the value
    // percent-encoded), then the web link; whether anything opened.
    bool openGroupBotLink(const QString &link);
    // The same with "&start=<value>".
    bool openBotLink(const QString &link);
    std::optional<QString> botUsernameFromLink(const QString &link) const;
    // "<base>/<bot>" for the state's bot, else the default one.
    QString botWebLink() const;

    bool linkPolling() const { return linkTimer_ != 0; }
    bool categoryPolling() const { return categoryTimer_ != 0; }

    void close() override;

private:
    void say(bool success, const QString &text) const;
    void failLinkOperation(const std::exception_ptr &failure);
    bool open(const QUrl &url) const;
    bool openThroughApp(const QString &link, const char *startKey);
    void startLinkPolling();
    void stopLinkPolling();
    void scheduleLinkTick();
    QCoro::Task<> linkTick();
    void startCategoryPolling(const QString &key);
    void stopCategoryPolling();
    void scheduleCategoryTick(QString key, RequestGeneration::Ticket ticket);
    QCoro::Task<> categoryTick(QString key, RequestGeneration::Ticket ticket);
    QCoro::Task<> toggle(const char *wireKey, bool TgStoreState::*field, bool value);

    std::shared_ptr<ApiClient> api_;
    StoreModel store_;
    std::shared_ptr<UrlLauncher> launcher_;
    std::shared_ptr<RefreshClock> clock_;
    Settings settings_;
    Hooks hooks_;
    QString chatIdText_;
    int linkTimer_ = 0;
    bool linkTickRunning_ = false;
    int categoryTimer_ = 0;
    bool categoryTickRunning_ = false;
    RequestGeneration categoryPolls_;
};

// The text of a failure as the chat-bot page shows it.
QString telegramApiError(const std::exception_ptr &failure);

} // namespace store
