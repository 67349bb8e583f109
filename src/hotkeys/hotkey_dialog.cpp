// The hot-key set-up dialog: the sequence of two or three keys, its confirmation, the hot-key
// file and the closing text.
#include <array>
#include <string>
#include <string_view>

#include "hotkeys/hotkey_code.h"
#include "hotkeys/key_names.h"
#include "hotkeys/keyboard.h"
#include "hotkeys/mrvkeys.h"
#include "platform/runtime/program_decl.h"

namespace hotkeys {

namespace {

constexpr std::string_view HotkeyFileName = "MRVHOTK.CFG";

constexpr std::array<std::string_view, 11> Introduction = {
    "MORVEL HotKey Specification",
    "",
    "You may specify a HotKey sequence of up to three keys which",
    "will cause MORVEL to activate once it is installed. Please enter",
    "the keys in the sequence that you want. Press the ENTER key when",
    "you have finished defining your HotKey sequence.",
    "",
    "The first key must be either ALT, CTRL, LEFT SHIFT or RIGHT",
    "SHIFT. For purposes of MORVEL, these are all referred to as",
    "SHIFT keys.",
    "",
};
constexpr std::string_view FirstPrompt = "Please press your SHIFT key: ";
constexpr std::string_view SecondPrompt = "Now, press the SECOND key in your HotKey sequence: ";
constexpr std::string_view ThirdPromptLine = "Lastly, press the THIRD key in your HotKey sequence OR press";
constexpr std::string_view ThirdPrompt = "the ENTER key if you don't want a third key: ";
constexpr std::string_view SequenceIs = "Your HotKey sequence is: ";
constexpr std::string_view IsThisCorrect = "Is this correct? <y/n> ";
constexpr std::string_view StartAgain = "Press any key to start again. ";
constexpr std::string_view Yes = "Y";

constexpr std::array<std::string_view, 15> Closing = {
    "Your HotKey configuration file for MORVEL has been created.",
    "If MORVEL is already installed, you will need to remove it",
    "from memory then reinstall it before it can be activated with",
    "your new HotKey sequence. To remove it from memory, type:",
    "",
    "                 MORVEL -r.",
    "",
    "To reinstall MORVEL so it will respond to your new HotKey",
    "sequence, type:",
    "",
    "                 MORVEL <options>",
    "",
    "Refer to the manual for complete information on available",
    "command line options.",
    "",
};
constexpr std::string_view ActivatedBy = "Once installed, MORVEL can be activated by pressing ";

// One key from the console: an extended key's scan code, which the console hands over at the
// next read, is taken with it.
char ReadOneKey(rt::Console& con) {
  char ch = con.ReadKey();
  if (ch == 0) con.ReadKey();
  return ch;
}

// Writing 0 into the flag byte before each wait also clears the BIOS's record of the lock keys and
// Insert, so that only a shift key pressed during the wait shows; a shift key counts only when
// the byte is its bit alone. The first wait takes typed keys away through the console, so that
// ESC can end it.
void FirstKey(Mrvkeys& p) {
  HotkeysData& d = p.data();
  rt::Console con = p.console();
  d.description.Clear();
  SetFlagByte(p, 0);
  char last = 0;
  uint8_t flags = 0;
  do {
    if (con.KeyPressed()) last = con.ReadKey();
    flags = FlagByte(p);
    if (const ShiftKey* key = ShiftKeyOf(flags)) {
      con.WriteLn(key->asFirst);
      d.description = key->asFirst;
    }
  } while (last != rt::Console::Escape && !IsShiftBit(flags));
  d.firstKey = flags;
}

// A shift key and a key may both be seen in the same wait; the key read last is the value.
void SecondKey(Mrvkeys& p) {
  HotkeysData& d = p.data();
  rt::Console con = p.console();
  d.secondKey = 0;
  d.thirdKey = 0;
  SetFlagByte(p, 0);
  uint8_t s = 0;
  do {
    s = FlagByte(p);
  } while (!KeyWaiting(p) && !IsShiftBit(s));
  d.secondKey = s;
  d.secondIsShift = 0;
  if (const ShiftKey* key = ShiftKeyOf(s)) {
    con.WriteLn(key->asSecond);
    d.description.Append(key->asSecond);
    d.secondIsShift = 1;
  }
  if (KeyWaiting(p)) {
    d.secondKey = uint8_t(ReadKeyWord(p, d.enhancedKeyboard) >> 8);
    d.secondIsShift = 0;
    d.description.Append(KeyName(d.secondKey));
    con.Write(KeyName(d.secondKey));
  }
}

// A shift key's bit and an ordinary key's scan code may be the same number (the key 1 is 02h, the
// left Shift bit), so what replaces a value by a shift key's scan code goes by where the value
// came from, never by the number.
void ThirdKey(Mrvkeys& p) {
  HotkeysData& d = p.data();
  rt::Console con = p.console();
  uint8_t t = 0;
  do {
    t = FlagByte(p);
  } while (!KeyWaiting(p) && !IsShiftBit(t));
  const ShiftKey* thirdShift = ShiftKeyOf(t);
  if (thirdShift) {
    con.WriteLn(thirdShift->asSecond);
    d.description.Append(thirdShift->asThird);
  }
  if (KeyWaiting(p)) {
    t = uint8_t(ReadKeyWord(p, d.enhancedKeyboard) >> 8);
    thirdShift = nullptr;
    if (t == EnterScan) {
      if (d.secondIsShift) d.secondKey = ShiftKeyOf(d.secondKey)->scan;
    } else {
      d.description.Append("-");
      d.description.Append(KeyName(t));
    }
  }
  if (thirdShift) t = thirdShift->scan;
  d.thirdKey = t;
  con.Write(KeyName(t));
}

Sequence SequenceOf(const HotkeysData& d) {
  return {
      .first = d.firstKey, .second = d.secondKey, .secondIsShift = d.secondIsShift != 0, .third = d.thirdKey};
}

// The sequence shown back; a sequence MORVEL could never pop up on is explained and refused.
bool ConfirmSequence(Mrvkeys& p) {
  HotkeysData& d = p.data();
  rt::Console con = p.console();
  con.WriteLn();
  con.WriteLn();
  con.WriteLn(std::string(SequenceIs) + d.description.str());
  if (std::optional<std::string_view> refusal = Refusal(SequenceOf(d))) {
    con.WriteLn(*refusal);
    con.Write(StartAgain);
    ReadOneKey(con);
    return false;
  }
  con.Write(IsThisCorrect);
  std::string answer = rt::UpCase(std::string(1, ReadOneKey(con)));
  return answer == Yes;
}

// The dialog once through; true when the user confirmed the sequence.
bool HotkeyDialog(Mrvkeys& p) {
  rt::Console con = p.console();
  con.ClrScr();
  for (std::string_view line : Introduction) con.WriteLn(line);
  con.Write(FirstPrompt);
  FirstKey(p);
  con.WriteLn();
  con.WriteLn();
  con.Write(SecondPrompt);
  SecondKey(p);
  SetFlagByte(p, 0);
  con.WriteLn();
  con.WriteLn();
  con.WriteLn(ThirdPromptLine);
  con.Write(ThirdPrompt);
  ThirdKey(p);
  return ConfirmSequence(p);
}

void WriteHotkeyFile(Mrvkeys& p) {
  HotkeysData& d = p.data();
  rt::TextFile file(p, d.hotkeyFile);
  file.Assign(HotkeyFileName);
  file.Rewrite();
  file.WriteLn(HexCode(HotkeyCode(SequenceOf(d))));
  file.WriteLn(d.description.view());
  file.Close();
}

void ClosingText(Mrvkeys& p) {
  rt::Console con = p.console();
  con.ClrScr();
  for (std::string_view line : Closing) con.WriteLn(line);
  con.WriteLn(std::string(ActivatedBy) + p.data().description.str());
}

}  // namespace

void HotkeySetup(Mrvkeys& p) {
  p.data().enhancedKeyboard = EnhancedKeyboardTest(p) ? 1 : 0;
  while (!HotkeyDialog(p)) {
  }
  p.console().WriteLn();
  WriteHotkeyFile(p);
  ClosingText(p);
}

dos::ProgramImage Image() {
  return rt::DeclareProgram<HotkeysData, Mrvkeys>("MRVKEYS", {.codeBytes = 0x1000, .stackBytes = 0x2000},
                                                  [](Mrvkeys& p) { HotkeySetup(p); });
}

}  // namespace hotkeys
