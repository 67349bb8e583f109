// The host's printer sinks: a file that gets every byte as printed, and a command that gets
// each printout, a printout ending at a form feed that nothing follows for a while.
#include "host/printer_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/guest/options.h"
#include "platform/dos/dos_fixture.h"

namespace host {
namespace {

using namespace std::chrono_literals;
using dos_test::ReadHostFile;
using dos_test::TempFolder;
using Clock = PrintoutCollector::Clock;

// Bytes as the guest prints them: LF CR after the header, CR LF after each line, form feeds.
const std::string PageOne = "**** DATE PRINTED: Mon 03/15/1993 ****\n\r\r\n03/15/1993 Mon a\r\n\f";
const std::string PageTwo = "**** DATE PRINTED: Mon 03/15/1993 ****\n\r\r\n03/16/1993 Tue b\r\n\f";

void Print(machine::PrinterPort& printer, const std::string& bytes) {
  for (char c : bytes) ASSERT_TRUE(printer.Write(uint8_t(c)));
}

// What the destructor of a command printer tells on standard error.
class ErrorCapture {
 public:
  ErrorCapture() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~ErrorCapture() { std::cerr.rdbuf(old_); }
  std::string Text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* old_;
};

TEST(PrinterSink, DefaultFileLiesBesideDriveC) {
  struct {
    const char* intent;
    std::filesystem::path driveC;
    std::filesystem::path file;
  } cases[] = {
      {"the folder that holds drive C:'s folder", "/home/u/.local/share/morvel/c",
       "/home/u/.local/share/morvel/lpt1.txt"},
      {"a trailing slash names the same folder", "/data/c/", "/data/lpt1.txt"},
      {"a relative folder is taken from the current one", "here/c",
       std::filesystem::current_path() / "here/lpt1.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultPrinterFile(c.driveC), c.file) << c.intent;
}

TEST(PrinterSink, OptionChoosesTheSink) {
  TempFolder dir;
  EXPECT_NE(dynamic_cast<FilePrinter*>(MakePrinterSink("", dir.path() / "c").get()), nullptr);
  EXPECT_NE(dynamic_cast<FilePrinter*>(MakePrinterSink("out.txt", dir.path() / "c").get()), nullptr);
  EXPECT_NE(dynamic_cast<CommandPrinter*>(MakePrinterSink("|cat >/dev/null", dir.path() / "c").get()),
            nullptr);
}

TEST(PrinterSink, PrinterOption) {
  struct {
    const char* intent;
    std::vector<std::string> args;
    std::string printer;
    bool error;
  } cases[] = {
      {"not given: the default file", {"EVENTS"}, "", false},
      {"a file", {"--printer", "out.prn", "EVENTS"}, "out.prn", false},
      {"a command, with = and blanks in it", {"--printer=|lp -d office"}, "|lp -d office", false},
      {"a bar alone names no command", {"--printer", "|"}, "", true},
      {"the option needs a value", {"--printer"}, "", true},
  };
  for (const auto& c : cases) {
    ParseResult r = ParseOptions(c.args);
    EXPECT_EQ(!r.error.empty(), c.error) << c.intent << ": " << r.error;
    if (!c.error) {
      EXPECT_EQ(r.options.printer, c.printer) << c.intent;
    }
  }
}

TEST(PrinterSink, FileGetsEveryByteAppended) {
  TempFolder dir;
  const auto file = dir.path() / "lpt1.txt";
  dos_test::WriteHostFile(file, "earlier\f");
  {
    FilePrinter printer(file);
    ASSERT_TRUE(printer.Ready());
    Print(printer, PageOne);
    EXPECT_EQ(ReadHostFile(file), "earlier\f" + PageOne) << "flushed at the form feed, while still open";
  }
  {
    FilePrinter printer(file);
    Print(printer, PageTwo);
  }
  EXPECT_EQ(ReadHostFile(file), "earlier\f" + PageOne + PageTwo);
}

TEST(PrinterSink, FileThatCannotBeOpenedIsNotReady) {
  TempFolder dir;
  FilePrinter printer(dir.path() / "missing" / "lpt1.txt");
  EXPECT_FALSE(printer.Ready());
  EXPECT_FALSE(printer.Write('a'));
  std::filesystem::create_directory(dir.path() / "missing");
  EXPECT_TRUE(printer.Ready()) << "tried again once the folder is there";
}

TEST(PrinterSink, PrintoutEndsAtAFormFeedFollowedByQuiet) {
  const Clock::time_point t0{};
  struct Step {
    std::string bytes;
    Clock::duration at;  // when they arrive
  };
  struct {
    const char* intent;
    std::vector<Step> steps;
    Clock::duration lookAt;
    std::string ended;  // empty: no printout has ended
  } cases[] = {
      {"a form feed and then quiet ends the printout", {{PageOne, 0s}}, 1s, PageOne},
      {"not before the quiet period has passed", {{PageOne, 0s}}, 999ms, ""},
      {"a page break followed by the next page is inside the printout",
       {{PageOne, 0s}, {PageTwo, 10ms}},
       1010ms,
       PageOne + PageTwo},
      {"the quiet period counts from the last byte", {{PageOne, 0s}, {PageTwo, 10ms}}, 1009ms, ""},
      {"bytes without a closing form feed never end by themselves", {{"03/15/1993 Mon a\r\n", 0s}}, 60s, ""},
      {"a later byte after the form feed keeps it open", {{PageOne, 0s}, {"x", 900ms}}, 5s, ""},
  };
  for (const auto& c : cases) {
    PrintoutCollector collector(1s);
    for (const Step& s : c.steps) {
      for (char b : s.bytes) collector.Take(uint8_t(b), t0 + s.at);
    }
    std::optional<std::string> ended = collector.Ended(t0 + c.lookAt);
    EXPECT_EQ(ended.value_or(""), c.ended) << c.intent;
    if (ended) {
      EXPECT_EQ(collector.Rest(), "") << c.intent << ": taken out";
    } else {
      EXPECT_FALSE(collector.Rest().empty()) << c.intent << ": still collected";
    }
  }
}

TEST(PrinterSink, CommandGetsEachPrintoutWhole) {
  TempFolder dir;
  // Each run of the command writes a file of its own, named by the shell's process id.
  const std::string command = "cat > '" + dir.path().string() + "/job.'$$";
  auto jobs = [&] {
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      all.push_back(ReadHostFile(e.path()));
    return all;
  };
  {
    // A long quiet period: nothing ends before the session does, which hands over the rest.
    CommandPrinter printer(command, 1h);
    Print(printer, PageOne + PageTwo);
  }
  EXPECT_EQ(jobs(), std::vector<std::string>{PageOne + PageTwo}) << "two pages, one printout";
  std::filesystem::remove_all(dir.path());
  std::filesystem::create_directory(dir.path());
  {
    CommandPrinter printer(command, 1ms);
    Print(printer, PageOne);
    // The first job is handed before the second printout begins (waiting, within reason).
    for (int i = 0; i < 500 && jobs().empty(); ++i) std::this_thread::sleep_for(10ms);
    Print(printer, PageTwo);
  }
  std::vector<std::string> handed = jobs();
  std::sort(handed.begin(), handed.end());
  EXPECT_EQ(handed, (std::vector<std::string>{PageOne, PageTwo}))
      << "a printout after the quiet is a new job";
}

TEST(PrinterSink, FailingCommandIsToldAtTheEnd) {
  struct {
    const char* intent;
    std::string command;
    std::string told;
  } cases[] = {
      {"a command that fails", "cat >/dev/null; exit 3",
       "the command 'cat >/dev/null; exit 3' ended with exit status 3"},
      {"a command that reads nothing and succeeds: the rest is refused", "exec 0<&-; sleep 0.2",
       "did not take the whole printout"},
      {"a command that does not exist", "no-such-printer-command", "ended with exit status 127"},
  };
  for (const auto& c : cases) {
    ErrorCapture errors;
    {
      CommandPrinter printer(c.command, 1h);
      // More than a pipe holds, so that a command that reads nothing makes the write fail.
      Print(printer, std::string(256 * 1024, 'x') + "\f");
    }
    EXPECT_NE(errors.Text().find(c.told), std::string::npos) << c.intent << ": " << errors.Text();
  }
}

TEST(PrinterSink, GoodCommandTellsNothing) {
  TempFolder dir;
  const auto out = dir.path() / "printed";
  ErrorCapture errors;
  {
    CommandPrinter printer("cat > '" + out.string() + "'", 1h);
    Print(printer, PageOne);
  }
  EXPECT_EQ(ReadHostFile(out), PageOne);
  EXPECT_EQ(errors.Text(), "");
}

}  // namespace
}  // namespace host
