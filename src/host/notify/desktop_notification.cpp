#include "host/notify/desktop_notification.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace host {
namespace {

constexpr const char* Service = "org.freedesktop.Notifications";
constexpr const char* Path = "/org/freedesktop/Notifications";
constexpr const char* Interface = "org.freedesktop.Notifications";

struct BusUnref {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};

// The error of a failed call, as the bus or the server words it.
std::string CallError(const sd_bus_error& error, int r) {
  if (sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
      sd_bus_error_has_name(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER)) {
    return "no notification server is running on the session bus";
  }
  if (error.message) return std::string("the notification server refused: ") + error.message;
  return std::string("the notification could not be sent: ") + std::strerror(-r);
}

}  // namespace

std::string BodyText(std::string_view plain) {
  std::string out;
  out.reserve(plain.size());
  for (char c : plain) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string SendDesktopNotification(const Notification& n) {
  sd_bus* raw = nullptr;
  if (int r = sd_bus_open_user(&raw); r < 0) {
    // No address given and none where the session's bus would be.
    if (r == -ENOMEDIUM)
      return "no session bus to send the notification on (DBUS_SESSION_BUS_ADDRESS is not set)";
    return std::string("no session bus to send the notification on: ") + std::strerror(-r);
  }
  std::unique_ptr<sd_bus, BusUnref> bus(raw);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  std::string body = BodyText(n.body);
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
  int r = sd_bus_call_method(bus.get(), Service, Path, Interface, "Notify", &error, &reply, "susssasa{sv}i",
                             std::string(NotificationApp).c_str(), uint32_t{0},
                             std::string(NotificationIcon).c_str(), n.summary.c_str(), body.c_str(), 0, 0,
                             NotificationTimeout);
  std::unique_ptr<sd_bus_message, MessageUnref> answer(reply);
  std::string failure = r < 0 ? CallError(error, r) : "";
  sd_bus_error_free(&error);
  return failure;
}

}  // namespace host
