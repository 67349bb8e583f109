#include "mainscreen/opening.h"

#include <optional>
#include <string>

#include "datasegment/morvel.h"
#include "platform/runtime/text_file.h"
#include "screenkit/key_input.h"
#include "screenkit/screen_layout.h"
#include "store/event_file.h"
#include "store/event_table.h"

namespace morvel {

namespace {
constexpr uint8_t LightGrey = 7;
constexpr size_t PasswordLength = 10;
constexpr size_t DaysTextLength = 6;  // "-32768"
constexpr char Bel = 7;
constexpr int16_t NoticeMin = -32768;
constexpr int32_t NoticeMax = 32767;
// A password is kept doubled in the header: only bytes from the space up to 7Fh come back as
// they were, and none of them doubles into a line end or the end-of-file marker.
constexpr uint8_t FirstStorable = 0x20;
constexpr uint8_t FirstHighByte = 0x80;

constexpr std::string_view DaysQuestion = "Please specify how many days notice you would like...";
constexpr std::string_view NotANumber =
    "That is not a whole number of days. Please type a number such as 14.";
constexpr std::string_view OutOfRange =
    "That is not a whole number from -32768 to 32767. Please type one such as 14.";
constexpr std::string_view PasswordQuestion = "Enter a PASSWORD (10 characters max.): ";
constexpr std::string_view ConfirmQuestion = "Enter the PASSWORD again for confirmation: ";
constexpr std::string_view PasswordsDiffer = "The passwords do not match. Try again.";
constexpr std::string_view NotStorable =
    "Only printable characters below 128 can be kept in a password. Try again.";

// A password is read with the console's own editing, one '*' shown for each character typed:
// the user sees the keys arrive, and the screen holds no trace of the secret itself.
rt::Console::LineRead ReadSecret(Morvel& m) {
  return m.console().ReadLine(PasswordLength, rt::Console::Echo::Masked);
}

enum class DaysAnswer { Number, NotANumber, OutOfRange, Left };

// The days notice of a new file: a whole number in the header's 16-bit range.
DaysAnswer ReadDaysNotice(Morvel& m, int16_t& days) {
  rt::Console::LineRead answer = m.console().ReadLine(DaysTextLength, rt::Console::Echo::Shown);
  if (answer.escaped) return DaysAnswer::Left;
  std::optional<long> value = rt::WholeNumber(answer.text);
  if (!value) return DaysAnswer::NotANumber;
  if (*value < NoticeMin || *value > NoticeMax) return DaysAnswer::OutOfRange;
  days = int16_t(*value);
  return DaysAnswer::Number;
}

// One password question of the set-up. ESC ends the line as ENTER does, what was typed
// standing, so that the next question starts on a row of its own.
std::string AskNewPassword(Morvel& m, std::string_view question) {
  rt::Console con = m.console();
  con.Write(question);
  rt::Console::LineRead typed = ReadSecret(m);
  if (typed.escaped) con.WriteLn();
  return typed.text;
}

// The set-up's questions: the days notice (DaysNotice, and its text for the header) and the
// password of the new file. False when the user left with ESC at the days notice.
bool AskNewFileSettings(Morvel& m, std::string& daysText, std::string& password) {
  const ColourSettings& c = m.colours();
  rt::Console con = m.console();
  con.TextBackground(c.ScreenBackground);
  con.TextColor(c.DialogText);
  con.ClrScr();

  int16_t days = 0;
  for (;;) {
    con.Write(DaysQuestion);
    DaysAnswer answer = ReadDaysNotice(m, days);
    if (answer == DaysAnswer::Number) break;
    if (answer == DaysAnswer::Left) return false;
    con.WriteLn(answer == DaysAnswer::OutOfRange ? OutOfRange : NotANumber);
  }
  m.dates().DaysNotice = days;
  daysText = rt::IntToText(days);

  con.WriteLn("If you would like your event file to be PASSWORD protected and ENCRYPTED,");
  con.WriteLn("enter a password. The password can contain up to 10 characters. Once a");
  con.WriteLn("password has been assigned, it cannot be changed or deleted. Be SURE");
  con.WriteLn("you remember this password and that you do not reveal it to others");
  con.WriteLn("without good reason. If you do not require password protection and");
  con.WriteLn("encryption, just press ENTER.");
  con.WriteLn();

  int x = con.WhereX();
  int y = con.WhereY();
  con.TextColor(LightGrey);
  for (;;) {
    for (int row : {y, y + 1}) {
      con.GotoXY(x, row);
      con.ClrEol();
    }
    con.GotoXY(x, y);
    std::string first = AskNewPassword(m, PasswordQuestion);
    std::string second = AskNewPassword(m, ConfirmQuestion);
    if (first == second && StorablePassword(first)) {
      password = first;
      return true;
    }
    con.Write(std::string(1, Bel));
    con.ClrEol();  // the message of an earlier try may be longer
    con.WriteLn(first == second ? NotStorable : PasswordsDiffer);
  }
}

// The new event file: its header line alone.
void CreateNewEventFile(Morvel& m, const std::string& daysText, const std::string& password) {
  StoreState& s = m.store();
  std::string scrambled;
  if (!password.empty()) {
    s.TextBuffer = password;
    ScrambleText(m);
    scrambled = rt::Copy(s.TextBuffer, 1, PasswordLength);
  }
  CreateEventFile(m, daysText + " " + scrambled);
}

// Asked until the right password is typed; ESC leaves the visit instead.
bool AskPassword(Morvel& m) {
  StoreState& s = m.store();
  rt::Console con = m.console();
  for (;;) {
    s.FileProtected = 1;
    con.ClrScr();
    con.TextColor(LightGrey);
    con.WriteLn("The event file " + s.EventFile.str() + " is password protected.");
    con.Write("Please enter the password: ");
    rt::Console::LineRead typed = ReadSecret(m);
    if (typed.escaped) return false;
    if (TakePassword(m, typed.text)) return true;
  }
}

// The first-run set-up; false when the user left it, and then no file is created.
bool FirstRunSetup(Morvel& m) {
  std::string daysText;
  std::string password;
  if (!AskNewFileSettings(m, daysText, password)) return false;
  CreateNewEventFile(m, daysText, password);
  return true;
}
}  // namespace

bool StorablePassword(std::string_view password) {
  for (char ch : password) {
    if (uint8_t(ch) < FirstStorable || uint8_t(ch) >= FirstHighByte) return false;
  }
  return true;
}

bool EventFileExists(Morvel& m, std::string_view name) {
  StoreState& s = m.store();
  rt::TextFile file(m, s.eventFileRec);
  file.Assign(name);
  file.Reset(rt::Untested);
  // Only a file that is not there is missing: one that is there but refused (a link that leads
  // nowhere, host files that differ only in case) is never taken for a new one.
  uint16_t error = rt::IoResult(m);
  if (error == rt::io::FileNotFound || error == rt::io::PathNotFound) return false;
  if (error != 0) return true;
  file.Close(rt::Untested);
  rt::IoResult(m);
  return true;
}

bool OpenVisitFile(Morvel& m) {
  StoreState& s = m.store();
  if (!EventFileExists(m, s.EventFile)) {
    if (!FirstRunSetup(m)) return false;
  } else {
    rt::SetFileAttributes(m, s.EventFile, ArchiveOnly);
  }
  OpenEventFile(m, rt::Tested);
  s.FileProtected = 0;
  ParseHeader(m);
  if (!s.HeaderPassword.Empty()) return AskPassword(m);
  s.EventPassword.Clear();
  return true;
}

AfterCommand SwitchEventFile(Morvel& m, std::string_view name) {
  VisitState& v = m.visit();
  StoreState& s = m.store();
  rt::Console con = m.console();
  rt::SetFileAttributes(m, s.EventFile, ReadOnly);
  v.EventFileName = rt::UpCase(name);
  s.EventFile = v.EventFileName;
  if (!EventFileExists(m, v.EventFileName)) {
    con.WriteLn();
    con.WriteLn("Morvel file " + v.EventFileName.str() + " does not exist.");
    con.Write("Would you like to create it? ");
    ReadKeyStroke(m);
    if (m.input().ExtendedKey || (m.input().LastKey != 'Y' && m.input().LastKey != 'y')) {
      v.EventFileName = DefaultEventFile;
    }
  }
  rt::SetFileAttributes(m, v.EventFileName, ArchiveOnly);
  s.EventFile = v.EventFileName;
  con.Window(1, 1, ScreenWidth, ScreenHeight);
  con.TextBackground(m.colours().ScreenBackground);
  con.ClrScr();
  v.ListRow = 1;
  v.ViewPast = 0;
  v.ViewAll = 0;
  return AfterCommand::SwitchFile;
}

}  // namespace morvel
