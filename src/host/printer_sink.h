#pragma once
// The host side of the machine's printer on LPT1. The bytes arrive exactly as the guest prints
// them (CR LF and LF CR line ends, form feeds) and are passed on unchanged, to one of:
//
// - a host file (--printer FILE; by default lpt1.txt in the folder that holds drive C:'s
//   folder): every byte is appended as it comes, the file flushed at each line feed and form
//   feed so that another program can follow it;
// - a command (--printer '|COMMAND'): the bytes are collected into printouts and each printout
//   is handed to the command on its standard input, as `lp` takes a print job. The text after
//   the bar is the user's own command line: it is run by /bin/sh -c, because running the
//   user's command is what the option is for; its output is discarded and a failure is told on
//   standard error when the session ends.
//
// Where a printout ends: a printer sees no jobs, only bytes, and MORVEL sends a form feed after
// every 53 lines as well as at the end of a listing. The page break is followed at once by the
// next page's header, the closing one by nothing until the user prints again. So a printout is
// the bytes up to and including a form feed after which the printer gets nothing for a quiet
// period (a second of real time); whatever is left when the session ends is a printout too. A
// headless run passes its virtual time in moments of real time, so the printouts of one script
// usually reach the command as one job.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/host_link.h"

namespace host {

// The file the printer writes to when --printer names none.
std::filesystem::path DefaultPrinterFile(const std::filesystem::path& driveC);

// The sink the --printer option names: "|COMMAND" a command, anything else a file, empty the
// default file.
std::unique_ptr<machine::PrinterPort> MakePrinterSink(const std::string& option,
                                                      const std::filesystem::path& driveC);

// Every byte appended to a host file, which is opened when the printer is first used.
class FilePrinter : public machine::PrinterPort {
 public:
  explicit FilePrinter(std::filesystem::path path) : path_(std::move(path)) {}
  ~FilePrinter() override;
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;

  // Not ready while the file cannot be opened for appending (it is tried again each time).
  bool Ready() const override;
  bool Write(uint8_t byte) override;

 private:
  std::filesystem::path path_;
  mutable std::FILE* file_ = nullptr;
};

// The bytes of the printouts, and when one has ended; the time is given, so the rule can be
// followed without a clock.
class PrintoutCollector {
 public:
  using Clock = std::chrono::steady_clock;
  explicit PrintoutCollector(Clock::duration quiet) : quiet_(quiet) {}

  void Take(uint8_t byte, Clock::time_point now);
  // The printout that has ended by now, taken out; none while the last byte is no form feed
  // or the quiet period after it has not passed.
  std::optional<std::string> Ended(Clock::time_point now);
  // When the bytes collected end a printout unless more come first.
  std::optional<Clock::time_point> EndsAt() const;
  // Everything collected, ended or not, taken out.
  std::string Rest();

 private:
  Clock::duration quiet_;
  std::string bytes_;
  Clock::time_point last_{};
};

// Each printout handed to a command, on a thread of its own so the guest never waits for it.
class CommandPrinter : public machine::PrinterPort {
 public:
  static constexpr std::chrono::milliseconds QuietPeriod{1000};

  explicit CommandPrinter(std::string command, PrintoutCollector::Clock::duration quiet = QuietPeriod);
  // Hands over what is left, waits for the commands, and tells of any that failed.
  ~CommandPrinter() override;
  CommandPrinter(const CommandPrinter&) = delete;
  CommandPrinter& operator=(const CommandPrinter&) = delete;

  bool Ready() const override { return true; }
  bool Write(uint8_t byte) override;

 private:
  void Work();
  // The command run on one printout; the reason when it failed.
  std::optional<std::string> Hand(const std::string& printout) const;

  std::string command_;
  std::mutex mutex_;
  std::condition_variable wake_;
  PrintoutCollector collector_;
  bool stopping_ = false;
  std::vector<std::string> failures_;
  std::thread worker_;
};

}  // namespace host
