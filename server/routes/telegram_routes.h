#pragma once

#include <QString>

namespace standin {
class Backend;
class Router;
struct Reply;
struct Request;

// The store's chat-bot link, with the stand-in playing the messenger. Every path is answered for
// the caller's store; writes need ("store", "update").
// GET "my/telegram/store-status" {"linked", "chat_id", "chat_type", "group_name", "linked_at",
// "routing_mode", "categories": {"order": {"chat_id"}, "low_stock": {"chat_id"}}};
// GET "my/notifications/preferences" (defaults "km" and all three alerts on);
// POST "my/telegram/store-verify-chat" {"chat_id"} (a numeric text of the chat directory; 422 for
// another text, 404 for an unknown chat); PUT "my/telegram/store-chat-id" {"chat_id"} links it;
// POST "my/telegram/generate-store-group-link" and "my/telegram/generate-category-link"
// {"category": "order" | "low_stock"} give a one-time value as "bot_link"
// ("<origin>/<bot>?startgroup=<value>") and "link_command" ("/link <value>");
// POST "my/telegram/sync-store-group-link" answers the link; DELETE
// "my/telegram/store-category-chat?category=<key>"; PUT "my/telegram/store-routing-mode" {"mode"};
// PUT "my/telegram/notifications" with exactly one boolean of "order_updates", "enable_low_stock",
// "enable_sale_tracking"; PUT "my/telegram/language" {"language": "km" | "en"}; POST
// "my/telegram/store-test-notification" (422 while unlinked); DELETE "my/telegram/store-unlink".
// Messages the bot would post are recorded, never sent.
void addTelegramRoutes(Router &router, Backend &backend);

// The messenger's acts (scripted test routes only): POST "test/telegram/bot-added"
// {"value", "chat_id"} (the bot joins a chat through a link value), POST
// "test/telegram/chat-message" {"chat_id", "text"} ("/link <value>" links that chat), GET
// "test/telegram/messages" (what the bot posted, oldest first).
void addTelegramTestRoutes(Router &router, Backend &backend);

// The bot's web-link page "/<bot>?startgroup=<value>" (test routes only): lists the directory's
// groups, each with a button that adds the bot to it with that value.
bool isChatBotWebPath(const QString &rawPath);
Reply answerChatBotWebPage(Backend &backend, Request &request, const QString &rawPath);

// The bot's username: ORVANE_CHAT_BOT_NAME, else "orvane_alerts_bot".
QString chatBotUsername();
} // namespace standin
