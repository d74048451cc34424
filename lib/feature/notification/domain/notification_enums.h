#pragma once

namespace notification {

// What a notification is about, from its wire type; the inbox draws one icon per category.
enum class NotificationCategory { order, promo, system, review, account, payment, wallet, product };

// The inbox's tabs, in the order the chips show them.
enum class NotificationTab { all, unread, order, system };

} // namespace notification
