#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios/bare_bios.h"
#include "platform/bios/bda.h"
#include "platform/bios/bios.h"
#include "platform/bios/keyboard_tables.h"
#include "support/interrupt_call.h"

namespace {

using bios::keyboard::ForEnhancedRead;
using bios::keyboard::ForStandardRead;
using bios::keyboard::TranslateKey;
using machine::FarPtr;
using machine::Registers;
namespace bda = bios::bda;

constexpr uint8_t LShift = bda::shift::LeftShift;
constexpr uint8_t RShift = bda::shift::RightShift;
constexpr uint8_t Ctrl = bda::shift::Ctrl;
constexpr uint8_t Alt = bda::shift::Alt;
constexpr uint8_t Caps = bda::shift::CapsLock;
constexpr uint8_t Num = bda::shift::NumLock;

// --- The translation table, without a machine.

struct TranslateCase {
  const char* intent;
  uint8_t scan;
  bool grey;
  uint8_t shiftFlags;
  std::optional<uint16_t> word;
};

TEST(KeyboardTranslate, DocumentedPcCodes) {
  const std::vector<TranslateCase> cases = {
      {"a", 0x1E, false, 0, 0x1E61},
      {"Shift-a is A", 0x1E, false, LShift, 0x1E41},
      {"right Shift counts as Shift", 0x1E, false, RShift, 0x1E41},
      {"Caps Lock makes letters upper case", 0x1E, false, Caps, 0x1E41},
      {"Shift undoes Caps Lock", 0x1E, false, Caps | LShift, 0x1E61},
      {"Caps Lock leaves digits alone", 0x02, false, Caps, 0x0231},
      {"Shift-1 is !", 0x02, false, LShift, 0x0221},
      {"Ctrl-A is 01h", 0x1E, false, Ctrl, 0x1E01},
      {"Ctrl wins over Shift", 0x1E, false, Ctrl | LShift, 0x1E01},
      {"Alt-A", 0x1E, false, Alt, 0x1E00},
      {"Alt wins over Ctrl", 0x1E, false, Alt | Ctrl, 0x1E00},
      {"Ctrl-Z", 0x2C, false, Ctrl, 0x2C1A},
      {"Alt-1", 0x02, false, Alt, 0x7800},
      {"Alt-0", 0x0B, false, Alt, 0x8100},
      {"Alt-=", 0x0D, false, Alt, 0x8300},
      {"Ctrl-2 is NUL", 0x03, false, Ctrl, 0x0300},
      {"Ctrl-6 is RS", 0x07, false, Ctrl, 0x071E},
      {"Ctrl-1 has no code", 0x02, false, Ctrl, std::nullopt},
      {"F1", 0x3B, false, 0, 0x3B00},
      {"Shift-F1", 0x3B, false, LShift, 0x5400},
      {"Ctrl-F1", 0x3B, false, Ctrl, 0x5E00},
      {"Alt-F1", 0x3B, false, Alt, 0x6800},
      {"F10", 0x44, false, 0, 0x4400},
      {"Alt-F10", 0x44, false, Alt, 0x7100},
      {"F11", 0x57, false, 0, 0x8500},
      {"Shift-F11", 0x57, false, LShift, 0x8700},
      {"Ctrl-F12", 0x58, false, Ctrl, 0x8A00},
      {"Alt-F12", 0x58, false, Alt, 0x8C00},
      {"F12", 0x58, false, 0, 0x8600},
      {"Enter", 0x1C, false, 0, 0x1C0D},
      {"Ctrl-Enter is LF", 0x1C, false, Ctrl, 0x1C0A},
      {"Alt-Enter exists only on the enhanced BIOS", 0x1C, false, Alt, 0x1CF0},
      {"Esc", 0x01, false, 0, 0x011B},
      {"Backspace", 0x0E, false, 0, 0x0E08},
      {"Ctrl-Backspace is DEL", 0x0E, false, Ctrl, 0x0E7F},
      {"Tab", 0x0F, false, 0, 0x0F09},
      {"Shift-Tab", 0x0F, false, LShift, 0x0F00},
      {"Ctrl-Tab", 0x0F, false, Ctrl, 0x9400},
      {"Alt-space stays a space", 0x39, false, Alt, 0x3920},
      {"keypad 8 is Up", 0x48, false, 0, 0x4800},
      {"keypad 8 with Num Lock is 8", 0x48, false, Num, 0x4838},
      {"Shift undoes Num Lock", 0x48, false, Num | LShift, 0x4800},
      {"Shift alone gives the digit", 0x48, false, LShift, 0x4838},
      {"keypad 5 without Num Lock is enhanced-only", 0x4C, false, 0, 0x4CF0},
      {"keypad - ignores Num Lock", 0x4A, false, Num, 0x4A2D},
      {"Ctrl-keypad Left", 0x4B, false, Ctrl, 0x7300},
      {"Ctrl-keypad Right", 0x4D, false, Ctrl, 0x7400},
      {"Ctrl-keypad Home", 0x47, false, Ctrl, 0x7700},
      {"Ctrl-keypad End", 0x4F, false, Ctrl, 0x7500},
      {"Ctrl-keypad PgUp", 0x49, false, Ctrl, 0x8400},
      {"Ctrl-keypad PgDn", 0x51, false, Ctrl, 0x7600},
      {"Ctrl with Num Lock is still the Ctrl code", 0x4B, false, Ctrl | Num, 0x7300},
      {"grey Up carries E0h", 0x48, true, 0, 0x48E0},
      {"grey Up ignores Num Lock", 0x48, true, Num, 0x48E0},
      {"grey Up ignores Shift", 0x48, true, LShift, 0x48E0},
      {"Ctrl-grey Left", 0x4B, true, Ctrl, 0x73E0},
      {"Ctrl-grey PgUp", 0x49, true, Ctrl, 0x84E0},
      {"Alt-grey Up", 0x48, true, Alt, 0x9800},
      {"grey Delete", 0x53, true, 0, 0x53E0},
      {"keypad Enter", 0x1C, true, 0, 0xE00D},
      {"Alt-keypad Enter", 0x1C, true, Alt, 0xA600},
      {"keypad /", 0x35, true, 0, 0xE02F},
      {"Ctrl-keypad /", 0x35, true, Ctrl, 0x9500},
      {"a scan code no key has", 0x55, false, 0, std::nullopt},
      {"an E0 code the BIOS does not know", 0x5B, true, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TranslateKey(c.scan, c.grey, c.shiftFlags), c.word) << c.intent;
  }
}

struct ReadCase {
  const char* intent;
  uint16_t stored;
  std::optional<uint16_t> standard;  // functions 00h/01h; nothing: dropped
  uint16_t enhanced;                 // functions 10h/11h
};

TEST(KeyboardTranslate, OldAndEnhancedReadFunctions) {
  const std::vector<ReadCase> cases = {
      {"an ordinary key is the same for both", 0x1E61, 0x1E61, 0x1E61},
      {"grey Up reads as keypad Up for the old functions", 0x48E0, 0x4800, 0x48E0},
      {"keypad Enter reads as Enter", 0xE00D, 0x1C0D, 0xE00D},
      {"Ctrl-keypad Enter reads as Ctrl-Enter", 0xE00A, 0x1C0A, 0xE00A},
      {"keypad / reads as /", 0xE02F, 0x352F, 0xE02F},
      {"F11 is unknown to the old functions", 0x8500, std::nullopt, 0x8500},
      {"Ctrl-grey Up (8Dh) is above 84h", 0x8DE0, std::nullopt, 0x8DE0},
      {"Ctrl-PgUp, 84h, is the last code the old functions know", 0x8400, 0x8400, 0x8400},
      {"Alt-Enter's F0h mark: dropped, or 00h", 0x1CF0, std::nullopt, 0x1C00},
      {"Alt-keypad 224 is a character, not a grey key", 0x00E0, 0x00E0, 0x00E0},
      {"Alt-keypad 240 is a character, not a mark", 0x00F0, 0x00F0, 0x00F0},
      {"Ctrl-Break's 0000h", 0x0000, 0x0000, 0x0000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ForStandardRead(c.stored), c.standard) << c.intent;
    EXPECT_EQ(ForEnhancedRead(c.stored), c.enhanced) << c.intent;
  }
}

// --- INT 09h on a machine: scan codes through port 60h and IRQ 1.

struct KeyboardPc {
  explicit KeyboardPc(machine::Config config = {}) : m(config) {
    bios_test::PointVectorsAtIret(m);
    bios::InstallKeyboardBios(m);
  }

  // The bytes the keyboard sends, each delivered at its own poll point.
  void Feed(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) m.QueueScanCode(b);
    for (int guard = 0; m.ScanCodeQueued() && guard < 1000; ++guard) m.Poll();
  }
  std::vector<uint16_t> Buffer() const {
    std::vector<uint16_t> words;
    const auto& mem = m.memory();
    uint16_t start = mem.Word(bda::KeyBufferStartPtr);
    uint16_t end = mem.Word(bda::KeyBufferEndPtr);
    for (uint16_t p = mem.Word(bda::KeyBufferHead); p != mem.Word(bda::KeyBufferTail);) {
      words.push_back(mem.Word(bda::At(p)));
      p = uint16_t(p + 2 >= end ? start : p + 2);
    }
    return words;
  }
  uint8_t Byte(FarPtr p) const { return m.memory().Byte(p); }
  Registers Int16(uint16_t ax, uint16_t cx = 0) {
    return testing_support::Int(m, 0x16, {.ax = ax, .cx = cx});
  }

  machine::Machine m;
};

constexpr uint8_t Enh = bda::kbd3::Enhanced;

struct SequenceCase {
  const char* intent;
  std::vector<uint8_t> bytes;
  std::vector<uint16_t> words;
  uint8_t flags;   // 0040:0017
  uint8_t flags2;  // 0040:0018
  uint8_t flags3;  // 0040:0096
};

TEST(KeyboardBios, ScanCodeSequencesLeaveWordsAndFlags) {
  // clang-format off
  const std::vector<SequenceCase> cases = {
      {"a pressed and released", {0x1E, 0x9E}, {0x1E61}, 0, 0, Enh},
      {"Shift-a", {0x2A, 0x1E, 0x9E, 0xAA}, {0x1E41}, 0, 0, Enh},
      {"left Shift still held", {0x2A, 0x1E}, {0x1E41}, LShift, 0, Enh},
      {"right Shift held", {0x36, 0x1E, 0x9E}, {0x1E41}, RShift, 0, Enh},
      {"a release alone stores nothing", {0x9E}, {}, 0, 0, Enh},
      {"Caps Lock, then a", {0x3A, 0xBA, 0x1E, 0x9E}, {0x1E41}, Caps, 0, Enh},
      {"Caps Lock held: its down bit", {0x3A}, {}, Caps, bda::shift2::CapsLockDown, Enh},
      {"Caps Lock twice is off again", {0x3A, 0xBA, 0x3A, 0xBA}, {}, 0, 0, Enh},
      {"a held Caps Lock repeats its make but toggles once", {0x3A, 0x3A, 0x3A, 0xBA}, {}, Caps, 0, Enh},
      {"Num Lock toggles", {0x45, 0xC5}, {}, Num, 0, Enh},
      {"Scroll Lock toggles", {0x46, 0xC6}, {}, bda::shift::ScrollLock, 0, Enh},
      {"Ctrl-a", {0x1D, 0x1E, 0x9E, 0x9D}, {0x1E01}, 0, 0, Enh},
      {"left Ctrl held", {0x1D}, {}, Ctrl, bda::shift2::LeftCtrl, Enh},
      {"right Ctrl held", {0xE0, 0x1D}, {}, Ctrl, 0, Enh | bda::kbd3::RightCtrl},
      {"left Alt held", {0x38}, {}, Alt, bda::shift2::LeftAlt, Enh},
      {"right Alt held", {0xE0, 0x38}, {}, Alt, 0, Enh | bda::kbd3::RightAlt},
      {"both Ctrl keys, right let go: Ctrl still down",
       {0x1D, 0xE0, 0x1D, 0xE0, 0x9D}, {}, Ctrl, bda::shift2::LeftCtrl, Enh},
      {"right Ctrl works as Ctrl", {0xE0, 0x1D, 0x1E}, {0x1E01}, Ctrl, 0, Enh | bda::kbd3::RightCtrl},
      {"Alt-a", {0x38, 0x1E, 0x9E, 0xB8}, {0x1E00}, 0, 0, Enh},
      {"Alt-1", {0x38, 0x02, 0x82, 0xB8}, {0x7800}, 0, 0, Enh},
      {"Alt with keypad 6 5 gives 'A' on release",
       {0x38, 0x4D, 0xCD, 0x4C, 0xCC, 0xB8}, {0x0041}, 0, 0, Enh},
      {"F1 with each shift",
       {0x3B, 0xBB, 0x2A, 0x3B, 0xBB, 0xAA, 0x1D, 0x3B, 0xBB, 0x9D, 0x38, 0x3B, 0xBB, 0xB8},
       {0x3B00, 0x5400, 0x5E00, 0x6800}, 0, 0, Enh},
      {"F11 and F12", {0x57, 0xD7, 0x58, 0xD8}, {0x8500, 0x8600}, 0, 0, Enh},
      {"Enter, Esc, Backspace, Tab", {0x1C, 0x01, 0x0E, 0x0F}, {0x1C0D, 0x011B, 0x0E08, 0x0F09}, 0, 0, Enh},
      {"Shift-Tab", {0x2A, 0x0F, 0x8F, 0xAA}, {0x0F00}, 0, 0, Enh},
      {"keypad Enter", {0xE0, 0x1C, 0xE0, 0x9C}, {0xE00D}, 0, 0, Enh},
      {"keypad Up without Num Lock", {0x48, 0xC8}, {0x4800}, 0, 0, Enh},
      {"keypad Up with Num Lock is 8", {0x45, 0xC5, 0x48, 0xC8}, {0x4838}, Num, 0, Enh},
      {"grey Up with Num Lock, wrapped in the keyboard's fake shifts",
       {0x45, 0xC5, 0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA}, {0x48E0}, Num, 0, Enh},
      {"grey Up held with Num Lock: the fake Shift make sets no Shift",
       {0x45, 0xC5, 0xE0, 0x2A, 0xE0, 0x48}, {0x48E0}, Num, 0, Enh},
      {"grey Up held with Shift: the fake Shift release does not let Shift go",
       {0x2A, 0xE0, 0xAA, 0xE0, 0x48}, {0x48E0}, LShift, 0, Enh},
      {"Ctrl-keypad Left and Ctrl-grey Left",
       {0x1D, 0x4B, 0xCB, 0xE0, 0x4B, 0xE0, 0xCB, 0x9D}, {0x7300, 0x73E0}, 0, 0, Enh},
      {"Alt-grey Up is not a keypad digit", {0x38, 0xE0, 0x48, 0xE0, 0xC8, 0xB8}, {0x9800}, 0, 0, Enh},
      {"Alt-Enter", {0x38, 0x1C, 0x9C, 0xB8}, {0x1CF0}, 0, 0, Enh},
      {"Insert toggles insert mode", {0x52, 0xD2}, {0x5200}, bda::shift::Insert, 0, Enh},
      {"a held Insert toggles and stores once", {0x52, 0x52, 0xD2}, {0x5200}, bda::shift::Insert, 0, Enh},
      {"keypad 0 with Num Lock is a digit, no toggle", {0x45, 0xC5, 0x52, 0xD2}, {0x5230}, Num, 0, Enh},
      {"grey Insert toggles even with Num Lock",
       {0x45, 0xC5, 0xE0, 0x52, 0xE0, 0xD2}, {0x52E0}, Num | bda::shift::Insert, 0, Enh},
      {"Ctrl-Print Screen is 7200h", {0x1D, 0xE0, 0x37, 0xE0, 0xB7, 0x9D}, {0x7200}, 0, 0, Enh},
      {"SysReq held", {0x54}, {}, 0, bda::shift2::SysReq, Enh},
      {"the Pause key's E1 1D is no Ctrl key, and the key that ends the pause is discarded",
       {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E, 0x9E, 0x30, 0xB0}, {0x3062}, 0, 0, Enh},
  };
  // clang-format on
  for (const auto& c : cases) {
    KeyboardPc pc;
    pc.Feed(c.bytes);
    EXPECT_EQ(pc.Buffer(), c.words) << c.intent;
    EXPECT_EQ(pc.Byte(bda::ShiftFlags), c.flags) << c.intent;
    EXPECT_EQ(pc.Byte(bda::ShiftFlags2), c.flags2) << c.intent;
    EXPECT_EQ(pc.Byte(bda::KeyboardFlags3), c.flags3) << c.intent;
  }
}

TEST(KeyboardBios, AltWithKeypadDigitsTypesACharacterCode) {
  // The keypad's digit keys by digit, and each typed as make and break.
  constexpr uint8_t Pad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  auto digits = [&](std::initializer_list<int> ds) {
    std::vector<uint8_t> bytes;
    for (int d : ds) bytes.insert(bytes.end(), {Pad[d], uint8_t(Pad[d] | 0x80)});
    return bytes;
  };
  auto seq = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> bytes;
    for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
  };
  const std::vector<uint8_t> AltDown{0x38}, AltUp{0xB8}, RightAltDown{0xE0, 0x38}, RightAltUp{0xE0, 0xB8};
  // clang-format off
  const std::vector<SequenceCase> cases = {
      {"u with diaeresis: 129", seq({AltDown, digits({1, 2, 9}), AltUp}), {0x0081}, 0, 0, Enh},
      {"the pound sign: 156", seq({AltDown, digits({1, 5, 6}), AltUp}), {0x009C}, 0, 0, Enh},
      {"every digit key counts: 7 0 and 3 4 8", seq({AltDown, digits({7, 0}), AltUp, AltDown, digits({3, 4, 8}),
       AltUp}), {0x0046, 0x005C}, 0, 0, Enh},
      {"255, the last code", seq({AltDown, digits({2, 5, 5}), AltUp}), {0x00FF}, 0, 0, Enh},
      {"the value is kept modulo 256: 300 is 44", seq({AltDown, digits({3, 0, 0}), AltUp}), {0x002C}, 0, 0, Enh},
      {"256 is 0, and a code of 0 stores nothing", seq({AltDown, digits({2, 5, 6}), AltUp}), {}, 0, 0, Enh},
      {"leading zeros count for nothing", seq({AltDown, digits({0, 0, 6, 5}), AltUp}), {0x0041}, 0, 0, Enh},
      {"nothing is stored before Alt comes up", seq({AltDown, digits({6, 5})}), {}, Alt, bda::shift2::LeftAlt,
       Enh},
      {"a key that is no keypad digit is itself and starts the code again",
       seq({AltDown, digits({1, 2}), {0x25, 0xA5}, digits({9}), AltUp}), {0x2500, 0x0009}, 0, 0, Enh},
      {"so is a grey key, though it shares a digit's code behind E0",
       seq({AltDown, digits({1, 2}), {0xE0, 0x48, 0xE0, 0xC8}, digits({9}), AltUp}), {0x9800, 0x0009}, 0, 0,
       Enh},
      {"and keypad minus", seq({AltDown, digits({1}), {0x4A, 0xCA}, digits({2}), AltUp}), {0x4AF0, 0x0002}, 0,
       0, Enh},
      {"Shift pressed between the digits leaves the code alone",
       seq({AltDown, digits({1}), {0x2A}, digits({2}), {0xAA}, digits({9}), AltUp}), {0x0081}, 0, 0, Enh},
      {"Num Lock makes no difference under Alt", seq({{0x45, 0xC5}, AltDown, digits({1, 2, 9}), AltUp}),
       {0x0081}, Num, 0, Enh},
      {"with Ctrl held too", seq({{0x1D}, AltDown, digits({1, 3, 0}), AltUp, {0x9D}}), {0x0082}, 0, 0, Enh},
      {"the right Alt key", seq({RightAltDown, digits({1, 2, 9}), RightAltUp}), {0x0081}, 0, 0, Enh},
      {"both Alt keys: the code comes when the last goes up",
       seq({AltDown, RightAltDown, digits({1, 2, 9}), AltUp, RightAltUp}), {0x0081}, 0, 0, Enh},
      {"two characters in a row", seq({AltDown, digits({1, 2, 9}), AltUp, AltDown, digits({1, 3, 0}), AltUp}),
       {0x0081, 0x0082}, 0, 0, Enh},
      {"the 84-key keyboard's BIOS does the same", seq({AltDown, digits({1, 2, 9}), AltUp}), {0x0081}, 0, 0, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    machine::Config config;
    config.enhancedKeyboard = c.flags3 & Enh;
    KeyboardPc pc(config);
    pc.Feed(c.bytes);
    EXPECT_EQ(pc.Buffer(), c.words) << c.intent;
    EXPECT_EQ(pc.Byte(bda::ShiftFlags), c.flags) << c.intent;
    EXPECT_EQ(pc.Byte(bda::ShiftFlags2), c.flags2) << c.intent;
    EXPECT_EQ(pc.Byte(bda::KeyboardFlags3), c.flags3) << c.intent;
  }
}

TEST(KeyboardBios, CtrlNumLockPausesOnlyThe84KeyKeyboard) {
  machine::Config old;
  old.enhancedKeyboard = false;
  KeyboardPc xt(old);
  xt.Feed({0x1D, 0x45, 0xC5, 0x9D, 0x1E, 0x9E, 0x30, 0xB0});  // the a ends the pause, b is typed
  EXPECT_EQ(xt.Buffer(), std::vector<uint16_t>{0x3062});
  EXPECT_EQ(xt.Byte(bda::ShiftFlags), 0);

  KeyboardPc at;
  at.Feed({0x1D, 0x45, 0xC5, 0x9D, 0x1E, 0x9E});
  EXPECT_EQ(at.Buffer(), std::vector<uint16_t>{0x1E61});
  EXPECT_EQ(at.Byte(bda::ShiftFlags), Num);
}

TEST(KeyboardBios, PowerOnDataArea) {
  struct Field {
    const char* name;
    FarPtr at;
    bool word;
    uint16_t value;
  };
  for (bool enhanced : {true, false}) {
    machine::Config config;
    config.enhancedKeyboard = enhanced;
    KeyboardPc pc(config);
    const std::vector<Field> fields = {
        {"shift flags", bda::ShiftFlags, false, 0},
        {"shift flags 2", bda::ShiftFlags2, false, 0},
        {"break flag", bda::BreakFlag, false, 0},
        {"head", bda::KeyBufferHead, true, bda::KeyBufferStart},
        {"tail", bda::KeyBufferTail, true, bda::KeyBufferStart},
        {"buffer start", bda::KeyBufferStartPtr, true, bda::KeyBufferStart},
        {"buffer end", bda::KeyBufferEndPtr, true, bda::KeyBufferEnd},
        {"enhanced keyboard bit", bda::KeyboardFlags3, false, uint16_t(enhanced ? bda::kbd3::Enhanced : 0)},
    };
    for (const auto& f : fields) {
      uint16_t v = f.word ? pc.m.memory().Word(f.at) : pc.Byte(f.at);
      EXPECT_EQ(v, f.value) << f.name << (enhanced ? " (enhanced)" : " (84-key)");
    }
  }
}

TEST(KeyboardBios, FullBufferDropsTheKeyAndSoundsTheBell) {
  KeyboardPc pc;
  bios_test::FakeHost host;
  pc.m.SetHost(&host);
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 15; ++i) bytes.insert(bytes.end(), {0x1E, 0x9E});
  pc.Feed(bytes);
  EXPECT_EQ(pc.Buffer().size(), 15u);
  EXPECT_EQ(host.bells, 0);

  pc.Feed({0x30, 0xB0});
  EXPECT_EQ(pc.Buffer(), std::vector<uint16_t>(15, 0x1E61));
  EXPECT_EQ(host.bells, 1);
  EXPECT_EQ(pc.Int16(0x0500, 0x3062).al(), 1) << "function 05h finds the buffer full too";

  EXPECT_EQ(pc.Int16(0x0000).ax, 0x1E61);
  pc.Feed({0x30, 0xB0});
  EXPECT_EQ(pc.Buffer().back(), 0x3062) << "a freed slot takes the next key";
}

TEST(KeyboardBios, CtrlBreakEmptiesTheBufferAndCallsInt1B) {
  struct Case {
    const char* intent;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"Ctrl with Scroll Lock", {0x1D, 0x46, 0xC6, 0x9D}},
      {"the Pause key with Ctrl held sends E0 46", {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}},
  };
  for (const auto& c : cases) {
    KeyboardPc pc;
    int calls = 0;
    size_t keysDuringCall = 99;
    FarPtr hook{0x5000, 0x0000};
    pc.m.InstallRoutine(hook, [&](Registers&) {
      ++calls;
      keysDuringCall = pc.Buffer().size();
    });
    pc.m.SetVector(0x1B, hook);
    pc.Feed({0x1E, 0x9E, 0x30, 0xB0});
    pc.Feed(c.bytes);
    EXPECT_EQ(calls, 1) << c.intent;
    EXPECT_EQ(keysDuringCall, 0u) << c.intent;
    EXPECT_EQ(pc.Buffer(), std::vector<uint16_t>{0x0000}) << c.intent;
    EXPECT_EQ(pc.Byte(bda::BreakFlag) & 0x80, 0x80) << c.intent;
    EXPECT_EQ(pc.Byte(bda::ShiftFlags) & bda::shift::ScrollLock, 0) << c.intent << ": no toggle";
  }
}

TEST(KeyboardBios, PrintScreenKeyRunsInt05AfterTheEndOfInterrupt) {
  KeyboardPc pc;
  int calls = 0;
  bool keyboardInService = true;
  FarPtr hook{0x5000, 0x0000};
  pc.m.InstallRoutine(hook, [&](Registers&) {
    ++calls;
    keyboardInService = pc.m.pic().InService(1);
  });
  pc.m.SetVector(0x05, hook);
  pc.Feed({0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA});
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(keyboardInService);
  EXPECT_TRUE(pc.Buffer().empty());
}

TEST(KeyboardBios, CtrlAltDelStopsTheMachine) {
  struct Case {
    const char* intent;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"left Ctrl, left Alt, Del", {0x1D, 0x38, 0x53}},
      {"Alt first, then Ctrl", {0x38, 0x1D, 0x53}},
      {"right Ctrl and Alt with the grey Del", {0xE0, 0x1D, 0xE0, 0x38, 0xE0, 0x53}},
  };
  for (const auto& c : cases) {
    KeyboardPc pc;
    pc.Feed({0x1E, 0x9E});
    try {
      pc.Feed(c.bytes);
      ADD_FAILURE() << c.intent << ": the machine goes on";
    } catch (const machine::MachineStop& stop) {
      EXPECT_EQ(stop.exitStatus, bios::RestartStatus) << c.intent;
    }
    EXPECT_FALSE(pc.m.pic().InService(1)) << c.intent << ": the keyboard had its end of interrupt";
    EXPECT_EQ(pc.Buffer(), std::vector<uint16_t>{0x1E61}) << c.intent << ": Del stored nothing";
  }

  // Del with only one of the two is a key like any other.
  KeyboardPc pc;
  pc.Feed({0x1D, 0x53, 0xD3, 0x9D, 0x38, 0xE0, 0x53, 0xE0, 0xD3, 0xB8});
  EXPECT_EQ(pc.Buffer(), (std::vector<uint16_t>{0x9300, 0xA300})) << "Ctrl-Del, Alt-grey Del";
}

// What a resident program's keyboard hook does: read port 60h, and either swallow the key
// (acknowledge on port 61h, end of interrupt) or chain to the BIOS. This one takes Ctrl + left
// Shift's make code for itself, its hot key; `seen` is told each byte's shift flags as the hook
// found them and whether the hook kept the byte.
void HookHotkey(KeyboardPc& pc, FarPtr at, std::function<void(uint8_t flags, bool kept)> seen = {}) {
  FarPtr bios = pc.m.Vector(0x09);
  pc.m.InstallRoutine(at, [&pc, bios, seen](Registers& r) {
    uint8_t code = pc.m.In(0x60);
    uint8_t flags = pc.Byte(bda::ShiftFlags) & 0x0F;
    bool kept = code == 0x2A && flags == Ctrl;
    if (seen) seen(flags, kept);
    if (kept) {
      uint8_t control = pc.m.In(0x61);
      pc.m.Out(0x61, control | 0x80);
      pc.m.Out(0x61, control);
      pc.m.Out(0x20, 0x20);
      return;
    }
    pc.m.CallHandler(bios, r);
  });
  pc.m.SetVector(0x09, at);
}

// The hook sees the flag byte as it stood before the BIOS handled the key.
TEST(KeyboardBios, HooksSeePort60hAndTheFlagsBeforeTheBios) {
  KeyboardPc pc;
  std::vector<uint8_t> flagsSeen;
  int swallowed = 0;
  HookHotkey(pc, {0x5000, 0x0000}, [&](uint8_t flags, bool kept) {
    flagsSeen.push_back(flags);
    swallowed += kept;
  });

  pc.Feed({0x1D, 0x2A, 0xAA, 0x9D, 0x2A, 0x1E, 0x9E, 0xAA});
  EXPECT_EQ(swallowed, 1);
  EXPECT_EQ(flagsSeen, (std::vector<uint8_t>{0, Ctrl, Ctrl, Ctrl, 0, LShift, LShift, LShift}));
  EXPECT_EQ(pc.Byte(bda::ShiftFlags), 0) << "the BIOS saw the left Shift release but not its make";
  EXPECT_EQ(pc.Buffer(), std::vector<uint16_t>{0x1E41});
}

// --- What became of each byte: read by the BIOS's handler, or kept from it by a hook.

using bios::ScanFate;

struct FateCase {
  const char* intent;
  bool hooked;
  std::vector<uint8_t> bytes;
  std::vector<ScanFate> fates;  // of serials 1, 2, 3 ... once every byte has been delivered
};

TEST(KeyboardBios, FateOfEachByteTellsWhetherTheBiosHandlerReadIt) {
  constexpr ScanFate Seen = ScanFate::SeenByBios;
  constexpr ScanFate Kept = ScanFate::NotSeenByBios;
  const std::vector<FateCase> cases = {
      {"the plain BIOS reads every byte, E0 prefixes and releases too",
       false,
       {0x1D, 0x2A, 0xAA, 0x9D, 0xE0, 0x48, 0xE0, 0xC8},
       {Seen, Seen, Seen, Seen, Seen, Seen, Seen, Seen}},
      {"the hook keeps the hot key's make code; the byte after it reaches the BIOS",
       true,
       {0x1D, 0x2A, 0xAA, 0x9D},
       {Seen, Kept, Seen, Seen}},
      {"left Shift without Ctrl is no hot key", true, {0x2A, 0x1E, 0x9E, 0xAA}, {Seen, Seen, Seen, Seen}},
      {"the hot key twice, each make kept",
       true,
       {0x1D, 0x2A, 0xAA, 0x2A, 0xAA, 0x9D},
       {Seen, Kept, Seen, Kept, Seen, Seen}},
  };
  for (const FateCase& c : cases) {
    KeyboardPc pc;
    if (c.hooked) HookHotkey(pc, {0x5000, 0});
    std::vector<uint64_t> serials;
    for (uint8_t b : c.bytes) serials.push_back(pc.m.QueueScanCode(b));
    for (size_t i = 0; i < serials.size(); ++i) {
      EXPECT_EQ(serials[i], i + 1) << c.intent << ": serials count from 1 on each machine";
      EXPECT_EQ(bios::FateOf(pc.m, serials[i]), ScanFate::Waiting) << c.intent << ": queued, not delivered";
    }
    pc.m.Poll();  // one byte per poll point: the first is delivered, the rest still wait
    EXPECT_EQ(bios::FateOf(pc.m, 1), c.fates[0]) << c.intent;
    EXPECT_EQ(bios::FateOf(pc.m, 2), ScanFate::Waiting) << c.intent;
    pc.Feed({});
    std::vector<ScanFate> fates;
    for (uint64_t serial : serials) fates.push_back(bios::FateOf(pc.m, serial));
    EXPECT_EQ(fates, c.fates) << c.intent;
  }
}

// Seen is known as soon as the BIOS has read the byte; a byte whose chain still runs without that
// read waits, since the hook may yet chain it on.
TEST(KeyboardBios, FateWhileTheChainRuns) {
  KeyboardPc pc;
  FarPtr bios = pc.m.Vector(0x09);
  std::vector<ScanFate> beforeChaining, afterChaining;
  pc.m.InstallRoutine({0x5000, 0}, [&](Registers& r) {
    pc.m.In(0x60);
    beforeChaining.push_back(bios::FateOf(pc.m, 1));
    pc.m.CallHandler(bios, r);
    afterChaining.push_back(bios::FateOf(pc.m, 1));
  });
  pc.m.SetVector(0x09, {0x5000, 0});
  pc.Feed({0x1E});
  EXPECT_EQ(beforeChaining, std::vector<ScanFate>{ScanFate::Waiting});
  EXPECT_EQ(afterChaining, std::vector<ScanFate>{ScanFate::SeenByBios});
}

TEST(KeyboardBios, FateWaitsWhileInterruptsAreOff) {
  KeyboardPc pc;
  uint64_t serial = pc.m.QueueScanCode(0x1E);
  pc.m.Cli();
  pc.m.Poll();
  EXPECT_EQ(bios::FateOf(pc.m, serial), ScanFate::Waiting);
  pc.m.Sti();
  pc.m.Poll();
  EXPECT_EQ(bios::FateOf(pc.m, serial), ScanFate::SeenByBios);
}

// Only recent bytes are tracked: serials never given and those too old are unknown, not guessed.
TEST(KeyboardBios, FateOfSerialsNotTrackedIsUnknown) {
  KeyboardPc pc;
  HookHotkey(pc, {0x5000, 0});
  pc.Feed({0x1D, 0x2A});  // serial 2 kept by the hook
  for (uint64_t i = 0; i < machine::Machine::ScanTracksKept - 1; ++i) pc.Feed({0xAA});
  EXPECT_EQ(bios::FateOf(pc.m, 2), ScanFate::NotSeenByBios) << "the oldest of the last ones tracked";
  pc.Feed({0xAA});
  const uint64_t last = machine::Machine::ScanTracksKept + 2;
  struct Case {
    const char* intent;
    uint64_t serial;
    ScanFate fate;
  };
  const std::vector<Case> cases = {
      {"serial 0 is never given", 0, ScanFate::Unknown},
      {"the hot key's make, now one too old", 2, ScanFate::Unknown},
      {"the oldest one still tracked", 3, ScanFate::SeenByBios},
      {"the last one given", last, ScanFate::SeenByBios},
      {"one not given yet", last + 1, ScanFate::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(bios::FateOf(pc.m, c.serial), c.fate) << c.intent;
}

// --- INT 16h.

struct ReadFunctionCase {
  const char* intent;
  std::vector<uint8_t> bytes;  // always followed by the key b, so a dropped key does not wait
  uint16_t read;               // function 00h
  uint16_t readEnhanced;       // function 10h
};

TEST(KeyboardBios, Function00hTranslatesAndDropsWhat10hReturns) {
  const std::vector<ReadFunctionCase> cases = {
      {"a letter", {0x1E, 0x9E}, 0x1E61, 0x1E61},
      {"grey Up", {0xE0, 0x48, 0xE0, 0xC8}, 0x4800, 0x48E0},
      {"keypad Enter", {0xE0, 0x1C, 0xE0, 0x9C}, 0x1C0D, 0xE00D},
      {"F11 is dropped by 00h", {0x57, 0xD7}, 0x3062, 0x8500},
      {"Alt-Enter is dropped by 00h", {0x38, 0x1C, 0x9C, 0xB8}, 0x3062, 0x1C00},
      {"Ctrl-grey Up is dropped by 00h", {0x1D, 0xE0, 0x48, 0xE0, 0xC8, 0x9D}, 0x3062, 0x8DE0},
  };
  for (const auto& c : cases) {
    for (bool enhanced : {false, true}) {
      KeyboardPc pc;
      std::vector<uint8_t> bytes = c.bytes;
      bytes.insert(bytes.end(), {0x30, 0xB0});
      pc.Feed(bytes);
      Registers r = pc.Int16(enhanced ? 0x1000 : 0x0000);
      EXPECT_EQ(r.ax, enhanced ? c.readEnhanced : c.read) << c.intent << (enhanced ? " (10h)" : " (00h)");
    }
  }
}

TEST(KeyboardBios, ReadWaitsWithInterruptsEnabledUntilTheHostBringsAKey) {
  KeyboardPc pc;
  bios_test::FakeHost host;
  host.batches = {{0x1E}, {0x9E, 0x30, 0xB0}};
  pc.m.SetHost(&host);
  pc.m.Cli();
  EXPECT_EQ(pc.Int16(0x0000).ax, 0x1E61);
  EXPECT_EQ(pc.Int16(0x1000).ax, 0x3062);
  EXPECT_FALSE(pc.m.InterruptsEnabled()) << "the caller's interrupt flag comes back";
  ASSERT_FALSE(host.awaits.empty());
  EXPECT_EQ(host.awaits.front(), machine::WaitKind::KeyWait);
}

TEST(KeyboardBios, CheckPollsTheHostWhenEmptyAndLeavesTheKey) {
  KeyboardPc pc;
  bios_test::FakeHost host;
  host.batches = {{}, {0x1E, 0x9E}};
  pc.m.SetHost(&host);

  Registers empty = pc.Int16(0x0100);
  EXPECT_TRUE(empty.Zero());
  EXPECT_EQ(host.awaits, std::vector<machine::WaitKind>{machine::WaitKind::KeyPoll});

  Registers fed = pc.Int16(0x0100);  // the host's keys arrive during this poll
  EXPECT_FALSE(fed.Zero());
  EXPECT_EQ(fed.ax, 0x1E61);
  pc.Feed({});  // the release still queued
  Registers again = pc.Int16(0x1100);
  EXPECT_FALSE(again.Zero());
  EXPECT_EQ(again.ax, 0x1E61) << "checking leaves the key in the buffer";
  EXPECT_EQ(host.awaits.size(), 2u) << "a key waiting needs no poll";
  EXPECT_EQ(pc.Int16(0x0000).ax, 0x1E61);
}

TEST(KeyboardBios, CheckSkipsWhatTheOldFunctionsDoNotKnow) {
  KeyboardPc pc;
  pc.Feed({0x57, 0xD7, 0x1E, 0x9E});
  Registers enhanced = pc.Int16(0x1100);
  EXPECT_FALSE(enhanced.Zero());
  EXPECT_EQ(enhanced.ax, 0x8500);
  Registers old = pc.Int16(0x0100);
  EXPECT_FALSE(old.Zero());
  EXPECT_EQ(old.ax, 0x1E61);
  EXPECT_EQ(pc.Buffer(), std::vector<uint16_t>{0x1E61}) << "01h dropped F11 from the buffer";
}

TEST(KeyboardBios, StoreFunctionPutsAWordInTheBuffer) {
  KeyboardPc pc;
  EXPECT_EQ(pc.Int16(0x0500, 0x4D00).al(), 0);
  EXPECT_EQ(pc.Int16(0x0500, 0x1CF0).al(), 0);
  EXPECT_EQ(pc.Buffer(), (std::vector<uint16_t>{0x4D00, 0x1CF0}));
  EXPECT_EQ(pc.Int16(0x1000).ax, 0x4D00);
  EXPECT_EQ(pc.Int16(0x1000).ax, 0x1C00);
}

struct ShiftFunctionCase {
  const char* intent;
  std::vector<uint8_t> bytes;
  uint8_t al;
  uint8_t ah;  // function 12h
};

TEST(KeyboardBios, ShiftFlagFunctions) {
  // clang-format off
  const std::vector<ShiftFunctionCase> cases = {
      {"nothing held", {}, 0, 0x00},
      {"left Ctrl", {0x1D}, Ctrl, 0x01},
      {"left Alt", {0x38}, Alt, 0x02},
      {"right Ctrl", {0xE0, 0x1D}, Ctrl, 0x04},
      {"right Alt", {0xE0, 0x38}, Alt, 0x08},
      {"Scroll Lock held", {0x46}, bda::shift::ScrollLock, 0x10},
      {"Num Lock held", {0x45}, Num, 0x20},
      {"Caps Lock held, then let go", {0x3A, 0xBA}, Caps, 0x00},
      {"SysReq held", {0x54}, 0, 0x80},
      {"left Shift is only in AL", {0x2A}, LShift, 0x00},
  };
  // clang-format on
  for (const auto& c : cases) {
    KeyboardPc pc;
    pc.Feed(c.bytes);
    EXPECT_EQ(pc.Int16(0x0200).al(), c.al) << c.intent;
    Registers r = pc.Int16(0x1200);
    EXPECT_EQ(r.al(), c.al) << c.intent;
    EXPECT_EQ(r.ah(), c.ah) << c.intent;
  }
}

// How a program tells whether the enhanced functions exist: 12h must give the flag byte, and
// still give it after a program flipped a bit of that byte.
TEST(KeyboardBios, EnhancedFunctionsOnlyWithTheEnhancedKeyboard) {
  KeyboardPc at;
  at.m.memory().SetByte(bda::ShiftFlags, 0x20);
  EXPECT_EQ(at.Int16(0x1200).al(), 0x20);

  machine::Config old;
  old.enhancedKeyboard = false;
  KeyboardPc xt(old);
  xt.Feed({0x1E, 0x9E});
  for (uint16_t ax : {0x1000, 0x1100, 0x1200}) {
    Registers r = xt.Int16(ax);
    EXPECT_EQ(r.ax, ax) << std::hex << ax << " is unknown to this BIOS";
  }
  EXPECT_EQ(xt.Buffer(), std::vector<uint16_t>{0x1E61});
  EXPECT_EQ(xt.Int16(0x0000).ax, 0x1E61);
}

}  // namespace
