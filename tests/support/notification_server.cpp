#include "support/notification_server.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace test {

bool PrivateBus::Available() {
  return access("/usr/bin/dbus-daemon", X_OK) == 0;
}

PrivateBus::PrivateBus() {
  char pattern[] = "/tmp/morvel-bus-XXXXXX";
  if (!mkdtemp(pattern)) return;
  folder_ = pattern;
  std::string socket = folder_ + "/bus";
  std::string listen = "--address=unix:path=" + socket;
  // The daemon writes its address on this pipe once it listens: its socket is there a moment
  // before (between bind and listen), and a connection then is refused.
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return;
  std::string printTo = "--print-address=" + std::to_string(ready[1]);
  daemon_ = fork();
  if (daemon_ == 0) {
    // Its complaints (it cannot raise its file limit as a user) are not the test's.
    freopen("/dev/null", "w", stderr);
    fcntl(ready[1], F_SETFD, 0);
    execl("/usr/bin/dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", listen.c_str(),
          printTo.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  // A line, or the end of the pipe when the daemon could not start (or never ran).
  std::string printed;
  char buffer[256];
  while (daemon_ > 0 && printed.find('\n') == std::string::npos) {
    ssize_t n = read(ready[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    printed.append(buffer, size_t(n));
  }
  close(ready[0]);
  if (printed.find('\n') != std::string::npos) address_ = "unix:path=" + socket;
}

PrivateBus::~PrivateBus() {
  if (daemon_ > 0) {
    kill(daemon_, SIGTERM);
    waitpid(daemon_, nullptr, 0);
  }
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

NotificationServer::NotificationServer(const std::string& address) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return;
  if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
      sd_bus_start(bus) < 0) {
    sd_bus_unref(bus);
    return;
  }
  static const sd_bus_vtable table[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", &NotificationServer::OnNotify,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };
  if (sd_bus_add_object_vtable(bus, &slot_, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                               table, this) < 0 ||
      sd_bus_request_name(bus, "org.freedesktop.Notifications", 0) < 0) {
    sd_bus_unref(bus);
    return;
  }
  bus_ = bus;
  thread_ = std::thread([this] {
    while (!stop_) {
      if (sd_bus_process(bus_, nullptr) > 0) continue;
      sd_bus_wait(bus_, 50'000);  // microseconds: the stop flag is looked at as often
    }
  });
}

NotificationServer::~NotificationServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  sd_bus_slot_unref(slot_);
  if (bus_) sd_bus_flush_close_unref(bus_);
}

std::vector<Received> NotificationServer::Calls() {
  std::lock_guard lock(mutex_);
  return calls_;
}

int NotificationServer::OnNotify(sd_bus_message* m, void* self, sd_bus_error*) {
  auto& server = *static_cast<NotificationServer*>(self);
  const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
  uint32_t replaces = 0;
  int timeout = 0;
  int r = sd_bus_message_read(m, "susss", &app, &replaces, &icon, &summary, &body);
  if (r >= 0) r = sd_bus_message_skip(m, "asa{sv}");
  if (r >= 0) r = sd_bus_message_read(m, "i", &timeout);
  if (r < 0) return r;
  {
    std::lock_guard lock(server.mutex_);
    server.calls_.push_back({app, icon, summary, body, timeout});
  }
  return sd_bus_reply_method_return(m, "u", uint32_t(server.calls_.size()));
}

}  // namespace test
