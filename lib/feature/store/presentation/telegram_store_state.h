#pragma once

#include <QString>

#include <optional>

namespace store {

// How alerts are routed once the store is linked.
enum class TgRoutingMode { allInOne, separate };

// The chat linked for one alert category.
struct TgCategoryChat {
    std::optional<QString> chatId;
    bool linked() const { return chatId && !chatId->isEmpty(); }
    bool operator==(const TgCategoryChat &) const = default;
};

// What the chat-bot page shows of the store's link.
struct TgStoreState {
    bool isLoading = true;
    bool linked = false;
    std::optional<QString> chatId;
    std::optional<QString> chatType;
    std::optional<QString> groupName;
    std::optional<QString> linkedAt;
    std::optional<QString> botUsername;
    std::optional<QString> generatedGroupLink;
    std::optional<QString> generatedGroupCommand;
    QString language = QStringLiteral("km");
    bool orderAlerts = true;
    bool lowStockAlerts = true;
    bool saleTrackingAlerts = true;
    TgRoutingMode routingMode = TgRoutingMode::allInOne;
    TgCategoryChat orderChat;
    TgCategoryChat lowStockChat;
    std::optional<QString> error;  // the last failed link generation or disconnect

    bool isGroup() const { return chatType == QLatin1String("group") || chatType == QLatin1String("supergroup"); }
    static TgStoreState initial() { return {}; }
    static TgStoreState blank() {
        TgStoreState s;
        s.isLoading = false;
        return s;
    }
    bool operator==(const TgStoreState &) const = default;
};

// Everything the page draws: the link state and the page's own flags.
struct TelegramStoreView {
    TgStoreState state;
    // A failed status load: the page offers a retry instead of guessing the link.
    std::optional<QString> loadError;
    std::optional<QString> verifiedChatId;
    std::optional<QString> verifiedTitle;
    std::optional<QString> verifiedChatType;
    bool verifying = false;
    bool linking = false;
    bool sendingTest = false;
    std::optional<QString> linkingCategory;
    // The bot link the system could not open (no program takes it): the page offers it to copy.
    std::optional<QString> unopenedLink;
    bool operator==(const TelegramStoreView &) const = default;
};

// "Order Notifications", "Low Stock Alerts", else "POS Sale Notifications".
QString categoryLabel(const QString &key);

} // namespace store
