#pragma once
// A private session bus (dbus-daemon) and a notification server on it that records what it is
// sent, for the tests of desktop notifications: nothing reaches the user's own desktop.
#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

class PrivateBus {
 public:
  // Starts dbus-daemon on a socket in a folder of its own; Address() is empty when it could not.
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  static bool Available();  // dbus-daemon is installed
  const std::string& Address() const { return address_; }

 private:
  std::string folder_;
  std::string address_;
  pid_t daemon_ = -1;
};

// The arguments of one Notify call.
struct Received {
  std::string app, icon, summary, body;
  int timeout = 0;
};

class NotificationServer {
 public:
  // Owns org.freedesktop.Notifications on the bus at address and answers Notify until destroyed.
  explicit NotificationServer(const std::string& address);
  ~NotificationServer();
  NotificationServer(const NotificationServer&) = delete;
  NotificationServer& operator=(const NotificationServer&) = delete;
  bool Ready() const { return bus_ != nullptr; }
  std::vector<Received> Calls();

 private:
  static int OnNotify(sd_bus_message* m, void* self, sd_bus_error* error);
  sd_bus* bus_ = nullptr;
  sd_bus_slot* slot_ = nullptr;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Received> calls_;
  std::thread thread_;
};

}  // namespace test
