#pragma once
#include <string>
#include <string_view>

namespace host {

// One desktop notification, as the freedesktop notifications interface shows it: a summary
// line and a body of plain text (escaped here for servers that read the body as markup).
struct Notification {
  std::string summary;
  std::string body;
};

// The application name and icon every notification carries, and how long it stays up (the
// server's own default: -1).
constexpr std::string_view NotificationApp = "MORVEL";
constexpr std::string_view NotificationIcon = "x-office-calendar";
constexpr int NotificationTimeout = -1;

// Sends n to the notification server on the user's session bus
// (org.freedesktop.Notifications.Notify). Empty on success, else what went wrong, worded for
// the user: no session bus, no server on it, the server's own error.
std::string SendDesktopNotification(const Notification& n);

// Text as the body's markup reads it: &, < and > as entities, so that a server that takes the
// body as markup shows it as typed and one that takes it as plain text shows the same.
std::string BodyText(std::string_view plain);

}  // namespace host
