#pragma once

// Calls the host itself answers in a further window; application handlers never see them.
namespace window_commands {
inline constexpr const char *kPrefix = "orvane.window/";
inline constexpr const char *kHello = "orvane.window/hello";  // {"windowId": N}, first call of a further window
inline constexpr const char *kShow = "orvane.window/show";
inline constexpr const char *kHide = "orvane.window/hide";
inline constexpr const char *kClose = "orvane.window/close";
} // namespace window_commands
