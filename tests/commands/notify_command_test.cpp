// morvel --notify, the real binary, against a notification server of the test's own on a
// private session bus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "commands/command_process.h"
#include "host/session.h"
#include "support/notification_server.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;

class TempDrive {
 public:
  TempDrive() {
    char pattern[] = "/tmp/morvel-notify-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempDrive() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name) << bytes;
  }
  std::string Path() const { return path_.string(); }

 private:
  fs::path path_;
};

// Three events around 01/03/2027: today's, tomorrow's (with a CP437 letter), one later on.
constexpr const char* EventFile =
    "14\r\n"
    "01/03/2027\r\nSun Dentist at 10 & <bring card>\r\n"
    "01/04/2027\r\nMon M\x81ller's birthday\r\n"
    "01/09/2027\r\nSat Not yet\r\n";

TEST(NotifyCommand, SendsTodaysAndTomorrowsEventsOfEachFile) {
  if (!test::PrivateBus::Available()) GTEST_SKIP() << "dbus-daemon is not installed";
  test::PrivateBus bus;
  ASSERT_FALSE(bus.Address().empty());
  test::NotificationServer server(bus.Address());
  ASSERT_TRUE(server.Ready());
  TempDrive drive;
  drive.Write("COMEVENT", EventFile);
  drive.Write("WORK", "14\r\n01/03/2027\r\nSun Standup\r\n");

  struct Case {
    std::vector<std::string> files;
    const char* summary;
    const char* body;
  };
  const Case cases[] = {
      {{},
       "MORVEL: 1 event today, 1 event tomorrow",
       "Today: 01/03/2027 Sun Dentist at 10 &amp; &lt;bring card&gt;\nTomorrow: 01/04/2027 Mon Müller's "
       "birthday"},
      {{"comevent", "work"},
       "MORVEL: 2 events today, 1 event tomorrow",
       "Today: 01/03/2027 Sun Dentist at 10 &amp; &lt;bring card&gt;\nTomorrow: 01/04/2027 Mon Müller's "
       "birthday\nToday: 01/03/2027 Sun Standup"},
  };
  size_t sent = 0;
  for (const Case& c : cases) {
    std::vector<std::string> args{"--drive-c", drive.Path(), "--date", "2027-01-03", "--notify"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    commands_test::CommandOutcome run = commands_test::RunMorvelCommand(
        {.args = args, .environment = {"DBUS_SESSION_BUS_ADDRESS=" + bus.Address()}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "") << "the notification's text goes to the desktop, not to standard output";
    std::vector<test::Received> calls = server.Calls();
    ASSERT_EQ(calls.size(), ++sent);
    EXPECT_EQ(calls.back().summary, c.summary);
    EXPECT_EQ(calls.back().body, c.body);
  }
}

TEST(NotifyCommand, SendsNothingForNoEventsAndSaysWhenThereIsNoBus) {
  TempDrive drive;
  drive.Write("COMEVENT", "14\r\n01/09/2027\r\nSat Not yet\r\n");
  std::vector<std::string> args{"--drive-c", drive.Path(), "--date", "2027-01-03", "--notify"};
  // No bus at all: nothing to send is no failure.
  commands_test::CommandOutcome quiet = commands_test::RunMorvelCommand(
      {.args = args, .environment = {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"}});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");

  drive.Write("COMEVENT", EventFile);
  commands_test::CommandOutcome noBus = commands_test::RunMorvelCommand(
      {.args = args, .unset = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}});
  EXPECT_EQ(noBus.status, host::NotifyFailedStatus);
  EXPECT_NE(noBus.err.find("no session bus"), std::string::npos) << noBus.err;
}

// libsystemd (and what it brings) is loaded only to send a notification, not at every start.
TEST(NotifyCommand, LibsystemdLoadedOnlyToSend) {
  TempDrive drive;
  drive.Write("COMEVENT", EventFile);
  std::string morvel = commands_test::MorvelBinary() + " --drive-c '" + drive.Path() + "' --date 2027-01-03 ";
  auto listed = testing_support::RunCommand("LD_DEBUG=libs " + morvel + "--list 2>&1 >/dev/null");
  EXPECT_EQ(listed.output.find("libsystemd"), std::string::npos) << listed.output;
  auto notified =
      testing_support::RunCommand("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus LD_DEBUG=libs " +
                                  morvel + "--notify 2>&1 >/dev/null");
  EXPECT_NE(notified.output.find("libsystemd"), std::string::npos) << "a notification loads it";
}

}  // namespace
