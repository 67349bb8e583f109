#include "host/notify/desktop_notification.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "support/notification_server.h"
#include "support/scoped_environment.h"

namespace {

// Points the session bus at address for a test's length.
struct SessionBus : testing_support::ScopedEnvironment {
  explicit SessionBus(const std::string& address) : ScopedEnvironment("DBUS_SESSION_BUS_ADDRESS", address) {}
};

TEST(DesktopNotification, ReachesTheServerWithItsTextEscaped) {
  if (!test::PrivateBus::Available()) GTEST_SKIP() << "dbus-daemon is not installed";
  test::PrivateBus bus;
  ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
  test::NotificationServer server(bus.Address());
  ASSERT_TRUE(server.Ready());
  SessionBus session(bus.Address());

  EXPECT_EQ(host::SendDesktopNotification({"MORVEL: today", "12/25/2026 Fri Tom & Jerry <3"}), "");

  std::vector<test::Received> calls = server.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].app, "MORVEL");
  EXPECT_EQ(calls[0].icon, host::NotificationIcon);
  EXPECT_EQ(calls[0].summary, "MORVEL: today");
  EXPECT_EQ(calls[0].body, "12/25/2026 Fri Tom &amp; Jerry &lt;3");
  EXPECT_EQ(calls[0].timeout, -1);
}

TEST(DesktopNotification, SaysWhatIsMissing) {
  if (!test::PrivateBus::Available()) GTEST_SKIP() << "dbus-daemon is not installed";
  struct Case {
    bool daemon;  // a bus is there, with no notification server on it
    const char* says;
  };
  for (Case c : {Case{false, "no session bus"}, Case{true, "no notification server"}}) {
    std::optional<test::PrivateBus> bus;
    std::string address = "unix:path=/nonexistent/morvel-test-bus";
    if (c.daemon) {
      bus.emplace();
      ASSERT_FALSE(bus->Address().empty());
      address = bus->Address();
    }
    SessionBus session(address);
    std::string error = host::SendDesktopNotification({"MORVEL", "x"});
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// The bus a test is given takes connections at once: its socket is there a moment before the
// daemon listens on it, and a test that was refused then read "no session bus" for what it
// meant to see. The moment is short, so it is looked for over many buses.
TEST(PrivateBus, TakesConnectionsOnceMade) {
  if (!test::PrivateBus::Available()) GTEST_SKIP() << "dbus-daemon is not installed";
  const std::string prefix = "unix:path=";
  for (int round = 0; round < 40; ++round) {
    test::PrivateBus bus;
    ASSERT_EQ(bus.Address().rfind(prefix, 0), 0u) << bus.Address();
    std::string path = bus.Address().substr(prefix.size());
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof where.sun_path);
    std::memcpy(where.sun_path, path.data(), path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    int r = connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where);
    int why = errno;
    close(fd);
    ASSERT_EQ(r, 0) << "round " << round << ": " << std::strerror(why);
  }
}

}  // namespace
