#include "host/notify/desktop_notification.h"

#include <dlfcn.h>
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace host {
namespace {

// libsystemd is loaded when a notification is sent, not at every start of morvel: it brings
// half a dozen libraries with it (libgcrypt, the compressors), whose loading costs more than a
// whole visit of a small event file. The functions sent through, taken from it by name.
struct SdBus {
  void* library = nullptr;
  std::string error;  // why it could not be loaded
  decltype(&sd_bus_open_user) openUser = nullptr;
  decltype(&sd_bus_call_method) callMethod = nullptr;
  decltype(&sd_bus_error_free) errorFree = nullptr;
  decltype(&sd_bus_error_has_name) errorHasName = nullptr;
  decltype(&sd_bus_message_unref) messageUnref = nullptr;
  decltype(&sd_bus_flush_close_unref) flushCloseUnref = nullptr;
};

constexpr const char* LibraryName = "libsystemd.so.0";

template <typename F>
bool Take(SdBus& bus, F& f, const char* name) {
  f = reinterpret_cast<F>(::dlsym(bus.library, name));
  if (!f) bus.error = std::string(name) + " is not in " + LibraryName;
  return f != nullptr;
}

const SdBus& Library() {
  static const SdBus loaded = [] {
    SdBus bus;
    bus.library = ::dlopen(LibraryName, RTLD_LAZY | RTLD_LOCAL);
    if (!bus.library) {
      const char* why = ::dlerror();
      bus.error = std::string(LibraryName) + " cannot be loaded: " + (why ? why : "not found");
      return bus;
    }
    bool whole = Take(bus, bus.openUser, "sd_bus_open_user") &&
                 Take(bus, bus.callMethod, "sd_bus_call_method") &&
                 Take(bus, bus.errorFree, "sd_bus_error_free") &&
                 Take(bus, bus.errorHasName, "sd_bus_error_has_name") &&
                 Take(bus, bus.messageUnref, "sd_bus_message_unref") &&
                 Take(bus, bus.flushCloseUnref, "sd_bus_flush_close_unref");
    if (!whole) bus.library = nullptr;
    return bus;
  }();
  return loaded;
}

constexpr const char* Service = "org.freedesktop.Notifications";
constexpr const char* Path = "/org/freedesktop/Notifications";
constexpr const char* Interface = "org.freedesktop.Notifications";

struct BusUnref {
  void operator()(sd_bus* bus) const { Library().flushCloseUnref(bus); }
};
struct MessageUnref {
  void operator()(sd_bus_message* m) const { Library().messageUnref(m); }
};

// The error of a failed call, as the bus or the server words it.
std::string CallError(const sd_bus_error& error, int r) {
  const SdBus& sd = Library();
  if (sd.errorHasName(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
      sd.errorHasName(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER)) {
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
  const SdBus& sd = Library();
  if (!sd.library) return "no session bus to send the notification on: " + sd.error;
  sd_bus* raw = nullptr;
  if (int r = sd.openUser(&raw); r < 0) {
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
  int r =
      sd.callMethod(bus.get(), Service, Path, Interface, "Notify", &error, &reply, "susssasa{sv}i",
                    std::string(NotificationApp).c_str(), uint32_t{0}, std::string(NotificationIcon).c_str(),
                    n.summary.c_str(), body.c_str(), 0, 0, NotificationTimeout);
  std::unique_ptr<sd_bus_message, MessageUnref> answer(reply);
  std::string failure = r < 0 ? CallError(error, r) : "";
  sd.errorFree(&error);
  return failure;
}

}  // namespace host
