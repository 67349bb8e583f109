#include "mainscreen/opening.h"

#include <optional>
#include <string>

#include "platform/runtime/text_file.h"
#include "start/morvel.h"
#include "store/event_file.h"
#include "store/event_table.h"

namespace morvel {

namespace {
constexpr uint8_t LightGrey = 7;
constexpr uint8_t Black = 0;
constexpr size_t PasswordLength = 10;
constexpr char Bel = 7;
constexpr int16_t NoticeMin = -32768;
constexpr int32_t NoticeMax = 32767;

// A password is read with the console's own editing, and nothing is shown as it is typed: not
// even the cursor moves, so the screen holds no trace of the secret.
rt::Console::LineRead ReadSecret(Morvel& m) {
  return m.console().ReadLine(PasswordLength, rt::Console::Echo::None);
}

// The days notice of a new file: a whole number in the header's 16-bit range.
bool ReadDaysNotice(Morvel& m, int16_t& days) {
  rt::Console::LineRead answer = m.console().ReadLine(6, rt::Console::Echo::Shown);
  if (answer.escaped) m.console().WriteLn();
  std::optional<long> value = rt::WholeNumber(answer.text);
  if (answer.escaped || !value || *value < NoticeMin || *value > NoticeMax) return false;
  days = int16_t(*value);
  return true;
}

void FirstRunSetup(Morvel& m) {
  const ColourSettings& c = m.colours();
  StoreState& s = m.store();
  rt::Console con = m.console();
  con.TextBackground(c.ScreenBackground);
  con.TextColor(c.DialogText);
  con.ClrScr();

  int16_t days = 0;
  for (;;) {
    con.Write("Please specify how many days notice you would like...");
    if (ReadDaysNotice(m, days)) break;
    con.WriteLn("That is not a whole number of days. Please type a number such as 14.");
  }
  m.dates().DaysNotice = days;
  std::string daysText = rt::IntToText(days);

  con.WriteLn("If you would like your event file to be PASSWORD protected and ENCRYPTED,");
  con.WriteLn("enter a password. The password can contain up to 10 characters. Once a");
  con.WriteLn("password has been assigned, it cannot be changed or deleted. Be SURE");
  con.WriteLn("you remember this password and that you do not reveal it to others");
  con.WriteLn("without good reason. If you do not require password protection and");
  con.WriteLn("encryption, just press ENTER.");
  con.WriteLn();

  int x = con.WhereX();
  int y = con.WhereY();
  std::string password;
  for (;;) {
    for (int row : {y, y + 1}) {
      con.GotoXY(x, row);
      con.ClrEol();
    }
    con.GotoXY(x, y);
    con.TextColor(LightGrey);
    con.Write("Enter a PASSWORD (10 characters max.): ");
    con.TextColor(Black);
    std::string first = ReadSecret(m).text;
    con.TextColor(LightGrey);
    con.Write("Enter the PASSWORD again for confirmation: ");
    con.TextColor(Black);
    std::string second = ReadSecret(m).text;
    con.TextColor(LightGrey);
    if (first == second && StorablePassword(first)) {
      password = first;
      break;
    }
    con.Write(std::string(1, Bel));
    con.WriteLn(first == second ? "Only characters below 128 can be kept in a password. Try again."
                                : "The passwords do not match. Try again.");
  }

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
    con.TextColor(Black);
    rt::Console::LineRead typed = ReadSecret(m);
    con.TextColor(LightGrey);
    if (typed.escaped) return false;
    if (typed.text == s.HeaderPassword.view()) {
      s.EventPassword = typed.text;
      return true;
    }
  }
}
}  // namespace

bool StorablePassword(std::string_view password) {
  for (char ch : password) {
    if (uint8_t(ch) >= 0x80) return false;
  }
  return true;
}

bool EventFileExists(Morvel& m, std::string_view name) {
  StoreState& s = m.store();
  rt::TextFile file(m, s.eventFileRec);
  file.Assign(name);
  file.Reset(rt::Untested);
  if (rt::IoResult(m) != 0) return false;
  file.Close(rt::Untested);
  rt::IoResult(m);
  return true;
}

bool OpenVisitFile(Morvel& m) {
  StoreState& s = m.store();
  RecoverEventFile(m);  // a save that was cut short must not pass for a missing file
  if (!EventFileExists(m, s.EventFile)) {
    FirstRunSetup(m);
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

}  // namespace morvel
