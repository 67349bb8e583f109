#include "host/keys/key_decoder.h"

#include <gtest/gtest.h>

#include "host/headless/key_script.h"

namespace host {
namespace {

constexpr Modifiers None{};
constexpr Modifiers Shift{.shift = true};
constexpr Modifiers Ctrl{.ctrl = true};
constexpr Modifiers Alt{.alt = true};
constexpr Modifiers CtrlAlt{.ctrl = true, .alt = true};
constexpr Modifiers ShiftAlt{.shift = true, .alt = true};

KeyEvent T(Key key, Modifiers mods = None) {
  return {.key = key, .mods = mods};
}
KeyEvent P(Key key, Modifiers mods = None) {
  return {.key = key, .mods = mods, .action = KeyAction::Press};
}
KeyEvent R(Key key, Modifiers mods = None) {
  return {.key = key, .mods = mods, .action = KeyAction::Release};
}
KeyEvent Text(uint8_t cp437) {
  return {.key = Key::None, .text = cp437};
}
// The key as a paste types it.
KeyEvent Pasted(KeyEvent e) {
  e.pasted = true;
  return e;
}
std::vector<KeyEvent> Pasted(std::vector<KeyEvent> events) {
  for (KeyEvent& e : events) e.pasted = true;
  return events;
}

// The key as the kitty protocol reports it from the numeric keypad.
KeyEvent Keypad(KeyEvent e) {
  e.keypad = true;
  return e;
}

const std::vector<KeyEvent> HotKeyChord = {P(Key::LeftCtrl), P(Key::LeftShift), R(Key::LeftShift),
                                           R(Key::LeftCtrl)};

struct Case {
  std::string bytes;
  std::vector<KeyEvent> events;
  const char* intent;
};

// Fed in one read; whatever still waits is taken after the timeout.
std::vector<KeyEvent> DecodeAll(KeyDecoder& decoder, std::string_view bytes) {
  std::vector<KeyEvent> events = decoder.Feed(bytes, 0);
  std::vector<KeyEvent> late = decoder.Flush(1000);
  events.insert(events.end(), late.begin(), late.end());
  return events;
}

TEST(KeyDecoder, LegacyBytes) {
  const std::vector<Case> cases = {
      {"a", {T(Key::A)}, "a letter"},
      {"A", {T(Key::A, Shift)}, "a capital: the letter with Shift"},
      {"?", {T(Key::Slash, Shift)}, "a shifted symbol"},
      {"hi", {T(Key::H), T(Key::I)}, "two keys in one read"},
      {"\x01", {T(Key::A, Ctrl)}, "control bytes are Ctrl-letters"},
      {"\x0b", {T(Key::K, Ctrl)}, "Ctrl-K"},
      {"\x1a", {T(Key::Z, Ctrl)}, "Ctrl-Z, the last letter"},
      {"\t", {T(Key::Tab)}, "09 is Tab, not Ctrl-I"},
      {"\r", {T(Key::Enter)}, "0D is Enter"},
      {"\n", {T(Key::Enter)}, "0A is Enter too"},
      {"\x7f", {T(Key::Backspace)}, "7F is Backspace"},
      {"\x08", {T(Key::Backspace)}, "08 is Backspace too"},
      {std::string(1, '\0'), {T(Key::Space, Ctrl)}, "NUL is Ctrl-Space"},
      {"\x1c", {T(Key::Backslash, Ctrl)}, "1C is Ctrl-\\"},
      {"\x1f", {T(Key::Minus, Ctrl)}, "1F is Ctrl-- on a PC"},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {T(Key::Up), T(Key::Down), T(Key::Right), T(Key::Left)}, "CSI arrows"},
      {"\x1bOA\x1bOD", {T(Key::Up), T(Key::Left)}, "SS3 arrows (application cursor mode)"},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {T(Key::Home), T(Key::End), T(Key::Home), T(Key::End)}, "Home and End"},
      {"\x1b[1;5A", {T(Key::Up, Ctrl)}, "xterm's modifier parameter: 5 is Ctrl"},
      {"\x1b[1;2D", {T(Key::Left, Shift)}, "2 is Shift"},
      {"\x1b[1;3C", {T(Key::Right, Alt)}, "3 is Alt"},
      {"\x1b[1;7H", {T(Key::Home, CtrlAlt)}, "7 is Ctrl-Alt"},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {T(Key::F1), T(Key::F2), T(Key::F3), T(Key::F4)}, "SS3 F1-F4"},
      {"\x1b[1;5P", {T(Key::F1, Ctrl)}, "Ctrl-F1"},
      {"\x1b[1;2R", {T(Key::F3, Shift)}, "Shift-F3, though it looks like a cursor report"},
      {"\x1b[12;40R", {}, "a cursor position report is no key"},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {T(Key::Insert), T(Key::Delete), T(Key::PageUp), T(Key::PageDown)},
       "the editing block"},
      {"\x1b[1~\x1b[7~\x1b[4~\x1b[8~",
       {T(Key::Home), T(Key::Home), T(Key::End), T(Key::End)},
       "Home and End as VT220 and rxvt send them"},
      {"\x1b[3;5~", {T(Key::Delete, Ctrl)}, "a modifier on a tilde key"},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {T(Key::F1), T(Key::F2), T(Key::F3), T(Key::F4)}, "rxvt F1-F4"},
      {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {T(Key::F5), T(Key::F6), T(Key::F7), T(Key::F8), T(Key::F9), T(Key::F10), T(Key::F11), T(Key::F12)},
       "F5-F12, skipping 16 and 22"},
      {"\x1b[16~\x1b[22~", {}, "the gaps are no keys"},
      {"\x1b[24;2~", {T(Key::F12, Shift)}, "Shift-F12"},
      {"\x1b[[A\x1b[[E", {T(Key::F1), T(Key::F5)}, "the Linux console's F1 and F5"},
      {"\x1b[Z", {T(Key::Tab, Shift)}, "CSI Z is Shift-Tab"},
      {"\x1b[27;5;49~", {T(Key::Digit1, Ctrl)}, "xterm's modifyOtherKeys form"},
      {"\x1b[27;5;8~\x1b[27;5;9~",
       {T(Key::Backspace, Ctrl), T(Key::Tab, Ctrl)},
       "modifyOtherKeys' Ctrl-Backspace, as BS, and Ctrl-Tab"},
      {"\x1b[97;5u", {T(Key::A, Ctrl)}, "CSI u without the kitty protocol: a key with no release to come"},
      {"\x1bx", {T(Key::X, Alt)}, "ESC before a key is Alt"},
      {"\x1bX", {T(Key::X, ShiftAlt)}, "Alt-Shift-X"},
      {"\x1b\x01", {T(Key::A, CtrlAlt)}, "ESC before a control byte: Ctrl-Alt"},
      {"\x1b\r", {T(Key::Enter, Alt)}, "Alt-Enter"},
      {"\x1b\x1b[A", {T(Key::Up, Alt)}, "ESC before a whole sequence: Alt with that key"},
      {"\x1b[?1;2c", {}, "a device attributes reply is no key"},
      {"\x1b[<0;10;5M", {}, "a mouse report is no key"},
      {"\x1b[I\x1b[O", {}, "focus in and out with nothing held"},
      {"\xc3\xa9", {Text(0x82)}, "UTF-8 text to code page 437: e acute is 82h"},
      {"\xc3\x9c\xc2\xa3", {Text(0x9A), Text(0x9C)}, "U umlaut and the pound sign"},
      {"\xe2\x96\x91", {Text(0xB0)}, "a three-byte character: the light shade"},
      {"\xe2\x82\xac", {}, "no euro sign in code page 437: dropped"},
      {"\xf0\x9f\x98\x80", {}, "a four-byte character, not in code page 437"},
      {"\xff"
       "a\xa9",
       {T(Key::A)},
       "bytes that are no UTF-8 are dropped, the rest stays"},
      {"\x1d", HotKeyChord, "the substitute key gives MORVEL's hot-key chord"},
      {"\x1b[27;5;93~", HotKeyChord, "however the terminal encodes Ctrl-]"},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(DecodeAll(decoder, c.bytes), c.events) << c.intent;
  }
}

TEST(KeyDecoder, BracketedPasteIsTypedText) {
  const std::vector<Case> cases = {
      {"\x1b[200~Hi!\x1b[201~", Pasted({T(Key::H, Shift), T(Key::I), T(Key::Digit1, Shift)}),
       "pasted characters"},
      {"\x1b[200~a\r\nb\nc\rd\x1b[201~",
       Pasted({T(Key::A), T(Key::Enter), T(Key::B), T(Key::Enter), T(Key::C), T(Key::Enter), T(Key::D)}),
       "CR LF, LF and CR each one Enter"},
      {"\x1b[200~\t\x01\x1d"
       "x\x1b[201~",
       Pasted({T(Key::Tab), T(Key::X)}),
       "Tab stays; other control bytes, the substitute key's among them, are dropped"},
      {"\x1b[200~\x1b[A\x1b[201~", Pasted({T(Key::LeftBracket), T(Key::A, Shift)}),
       "a sequence inside a paste is text; only its ESC is dropped"},
      {"y\x1b[200~\xc3\xa9\x1b[201~x",
       {T(Key::Y), Pasted(Text(0x82)), T(Key::X)},
       "UTF-8 in a paste; keys before and after it are typed, not pasted"},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(DecodeAll(decoder, c.bytes), c.events) << c.intent;
    EXPECT_FALSE(decoder.InPaste()) << c.intent;
  }
}

TEST(KeyDecoder, KittyProtocol) {
  const std::vector<Case> cases = {
      {"\x1b[97u", {P(Key::A)}, "a press waits for its release"},
      {"\x1b[97;1:3u", {R(Key::A)}, "the release"},
      {"\x1b[97;1:2u", {P(Key::A)}, "a repeat is another press, as a PC's typematic sends"},
      {"\x1b[97:65;2u", {P(Key::A, Shift)}, "the key code is unshifted; the shifted key is ignored"},
      {"\x1b[49;6u", {P(Key::Digit1, {.shift = true, .ctrl = true})}, "Ctrl-Shift-1"},
      {"\x1b[97;193u",
       {KeyEvent{.key = Key::A, .action = KeyAction::Press, .capsLock = true, .numLock = true}},
       "Caps Lock and Num Lock bits are not modifiers, only the lock states"},
      {"\x1b[57441;2u\x1b[57441;1:3u", {P(Key::LeftShift), R(Key::LeftShift)}, "left Shift alone"},
      {"\x1b[57442;5u\x1b[57443;7u", {P(Key::LeftCtrl), P(Key::LeftAlt)}, "left Ctrl, left Alt"},
      {"\x1b[57447;2u\x1b[57448;5u\x1b[57449;3u",
       {P(Key::RightShift), P(Key::RightCtrl), P(Key::RightAlt)},
       "the right-hand modifiers"},
      {"\x1b[57442;5:2u", {}, "a held modifier's repeats are dropped"},
      {"\x1b[57444;9u", {}, "Super is no PC key"},
      {"\x1b[A\x1b[1;5:3A", {P(Key::Up), R(Key::Up, Ctrl)}, "arrows with event types"},
      {"\x1b[3;1:3~\x1b[13~", {R(Key::Delete), P(Key::F3)}, "tilde keys, and kitty's F3"},
      {"\x1b[13u\x1b[27u\x1b[127u\x1b[9;2u",
       {P(Key::Enter), P(Key::Esc), P(Key::Backspace), P(Key::Tab, Shift)},
       "Enter, Esc, Backspace, Shift-Tab"},
      {"\x1b[127;5u\x1b[127;3u\x1b[9;5u\x1b[9;3u",
       {P(Key::Backspace, Ctrl), P(Key::Backspace, Alt), P(Key::Tab, Ctrl), P(Key::Tab, Alt)},
       "Backspace and Tab with modifiers"},
      {"\x1b[8;5u", {P(Key::Backspace, Ctrl)}, "Backspace as BS, which some terminals number it"},
      {"\x1b[57399u\x1b[57414u\x1b[57419u\x1b[57426u",
       {Keypad(P(Key::Digit0)), Keypad(P(Key::Enter)), Keypad(P(Key::Up)), Keypad(P(Key::Delete))},
       "keypad keys as their main-block twins, marked as keypad keys"},
      {"\x1b[57411u\x1b[57415u\x1b[57416u\x1b[57424u",
       {Keypad(P(Key::Digit8, Shift)), Keypad(P(Key::Equals)), Keypad(P(Key::Comma)), Keypad(P(Key::End))},
       "the keypad's *, = and separator as the PC types them, and its End"},
      {"\x1b[233u\x1b[233;1:3u", {Text(0x82)}, "a character beyond ASCII: its text once, no release"},
      {"\x1b[93;5u\x1b[93;5:3u", HotKeyChord, "the substitute key on press; its release is swallowed"},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    decoder.Feed("\x1b[?15u", 0);
    ASSERT_TRUE(decoder.KittyActive());
    EXPECT_EQ(DecodeAll(decoder, c.bytes), c.events) << c.intent;
  }
}

TEST(KeyDecoder, KittyQueryReply) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.KittyReplied());
  EXPECT_EQ(decoder.Feed("\x1b[?15u", 0), std::vector<KeyEvent>{});
  EXPECT_TRUE(decoder.KittyReplied());
  EXPECT_EQ(decoder.KittyFlags(), 15u);

  KeyDecoder refused;
  refused.Feed("\x1b[?0u\x1b[?62;22c", 0);
  EXPECT_TRUE(refused.KittyReplied()) << "the protocol is known but no flags took";
  EXPECT_FALSE(refused.KittyActive());
  EXPECT_TRUE(refused.AttributesReplied());
}

TEST(KeyDecoder, FocusOutReleasesEveryHeldModifier) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[?15u", 0);
  EXPECT_EQ(decoder.Feed("\x1b[57442;5u\x1b[57449;7u\x1b[57441;8u\x1b[O", 0),
            (std::vector<KeyEvent>{P(Key::LeftCtrl), P(Key::RightAlt), P(Key::LeftShift), R(Key::LeftShift),
                                   R(Key::LeftCtrl), R(Key::RightAlt)}));
  EXPECT_EQ(decoder.Feed("\x1b[O", 0), std::vector<KeyEvent>{}) << "nothing is held any more";
  EXPECT_EQ(decoder.Feed("\x1b[57441;2u\x1b[57441;1:3u\x1b[O", 0),
            (std::vector<KeyEvent>{P(Key::LeftShift), R(Key::LeftShift)}))
      << "a modifier already released is not released again";
}

TEST(KeyDecoder, FocusOutReleasesAModifierAChordLeftHeld) {
  SubstituteParse parse = ParseSubstitute("F12=+ALT");
  ASSERT_TRUE(parse.substitute);
  KeyDecoder decoder(parse.substitute);
  EXPECT_EQ(decoder.Feed("\x1b[24~", 0), std::vector<KeyEvent>{P(Key::LeftAlt)});
  EXPECT_EQ(decoder.Feed("\x1b[O", 0), std::vector<KeyEvent>{R(Key::LeftAlt)});
}

TEST(KeyDecoder, SubstituteKeyIsConfigurable) {
  SubstituteParse parse = ParseSubstitute("F12=ALT-X");
  ASSERT_TRUE(parse.substitute);
  KeyDecoder decoder(parse.substitute);
  EXPECT_EQ(decoder.Feed("\x1b[24~\x1d\x1b[1;2~", 0),
            (std::vector<KeyEvent>{T(Key::X, Alt), T(Key::RightBracket, Ctrl), T(Key::Home, Shift)}))
      << "F12 gives the chord; Ctrl-] is a key again; a modified F12-like key is not the substitute";

  KeyDecoder without(std::nullopt);
  EXPECT_EQ(without.Feed("\x1d", 0), std::vector<KeyEvent>{T(Key::RightBracket, Ctrl)});
}

// Bytes arriving in several reads, with a Flush between where the terminal host would time out.
struct Read {
  std::string bytes;
  uint64_t atMs;
  bool flushOnly = false;  // no bytes: the caller's timeout fired at atMs
};

TEST(KeyDecoder, EscapeTimeoutAndSplitSequences) {
  struct TimedCase {
    std::vector<Read> reads;
    std::vector<KeyEvent> events;
    const char* intent;
  };
  const uint64_t Timeout = KeyDecoder::EscTimeoutMs;
  const std::vector<TimedCase> cases = {
      {{{"\x1b", 0}, {"", Timeout - 1, true}}, {}, "a lone ESC waits for the timeout"},
      {{{"\x1b", 0}, {"", Timeout, true}}, {T(Key::Esc)}, "then it is the Esc key"},
      {{{"\x1b", 0}, {"x", 10}}, {T(Key::X, Alt)}, "a key soon after ESC is Alt with that key"},
      {{{"\x1b", 0}, {"x", Timeout + 60}},
       {T(Key::Esc), T(Key::X)},
       "a key after the timeout is a key of its own, even when no timeout call came"},
      {{{"\x1b\x1b", 0}, {"", Timeout, true}}, {T(Key::Esc), T(Key::Esc)}, "ESC pressed twice"},
      {{{"\x1b[", 0}, {"", Timeout, true}}, {T(Key::LeftBracket, Alt)}, "ESC [ alone is Alt-["},
      {{{"\x1bO", 0}, {"", Timeout, true}}, {T(Key::O, ShiftAlt)}, "ESC O alone is Alt-Shift-O"},
      {{{"\x1bO", 0}, {"x", 5}}, {T(Key::O, ShiftAlt), T(Key::X)}, "ESC O before no key letter"},
      {{{"\x1b[1;", 0}, {"5A", 5}}, {T(Key::Up, Ctrl)}, "a sequence split over two reads"},
      {{{"\x1b[1;5", 0}, {"", Timeout, true}}, {}, "a sequence cut short is dropped"},
      {{{"\xc3", 0}, {"\xa9", 5}}, {Text(0x82)}, "a UTF-8 character split over two reads"},
      {{{"\x1b[200~ab\x1b[20", 0}, {"", 10 * Timeout, true}, {"1~c", 20 * Timeout}},
       {Pasted(T(Key::A)), Pasted(T(Key::B)), T(Key::C)},
       "a paste is never timed out, even at its end marker"},
      {{{"\x1b[200~a\x1b", 0}, {"x\x1b[201~", 5}},
       Pasted({T(Key::A), T(Key::X)}),
       "an ESC in a paste is no Alt"},
  };
  for (const TimedCase& c : cases) {
    KeyDecoder decoder;
    std::vector<KeyEvent> events;
    for (const Read& read : c.reads) {
      std::vector<KeyEvent> got =
          read.flushOnly ? decoder.Flush(read.atMs) : decoder.Feed(read.bytes, read.atMs);
      events.insert(events.end(), got.begin(), got.end());
    }
    EXPECT_EQ(events, c.events) << c.intent;
  }
}

TEST(KeyDecoder, FlushDueTellsTheCallerWhenToTimeOut) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.FlushDue(), std::nullopt);
  decoder.Feed("\x1b", 100);
  EXPECT_EQ(decoder.FlushDue(), 100 + KeyDecoder::EscTimeoutMs);
  decoder.Feed("[1;", 110);
  EXPECT_EQ(decoder.FlushDue(), 100 + KeyDecoder::EscTimeoutMs)
      << "the wait counts from the sequence's start";
  decoder.Feed("5A", 120);
  EXPECT_EQ(decoder.FlushDue(), std::nullopt);
  decoder.Feed("\x1b[200~a\x1b[2", 130);
  EXPECT_EQ(decoder.FlushDue(), std::nullopt) << "no timeout inside a paste";
}

}  // namespace
}  // namespace host

namespace host {
namespace {

using Kind = DecodedInput::Kind;

// What a piece of input is, in a table: its kind, its bytes, its keys.
struct Piece {
  Kind kind;
  std::string bytes;
  std::vector<KeyEvent> keys{};
  bool operator==(const Piece&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Piece& p) {
  out << "{kind " << int(p.kind) << ", bytes ";
  for (unsigned char c : p.bytes) {
    if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out << hex;
    } else {
      out << c;
    }
  }
  out << ", keys";
  for (const KeyEvent& e : p.keys) out << ' ' << e;
  return out << '}';
}

// The pieces, and the bytes they give back put together again.
std::vector<Piece> PiecesOf(const std::vector<DecodedInput>& input, std::string& joined) {
  std::vector<Piece> pieces;
  for (const DecodedInput& d : input) {
    if (d.pasteBegins) joined += "\x1b[200~";
    joined += d.bytes;
    if (d.pasteEnds) joined += "\x1b[201~";
    pieces.push_back({d.kind, d.bytes, d.keys});
  }
  return pieces;
}

std::vector<DecodedInput> DecodeInput(KeyDecoder& decoder, std::string_view bytes) {
  std::vector<DecodedInput> input = decoder.FeedInput(bytes, 0);
  std::vector<DecodedInput> late = decoder.FlushInput(1000);
  input.insert(input.end(), late.begin(), late.end());
  return input;
}

struct InputCase {
  std::string bytes;
  std::vector<Piece> pieces;
  const char* intent;
};

void CheckInput(KeyDecoder& decoder, const InputCase& c) {
  std::string joined;
  EXPECT_EQ(PiecesOf(DecodeInput(decoder, c.bytes), joined), c.pieces) << c.intent;
  EXPECT_EQ(joined, c.bytes) << c.intent << ": every byte is in one piece";
}

TEST(KeyDecoderInput, EachPieceKeepsItsBytes) {
  const std::vector<InputCase> cases = {
      {"ab", {{Kind::Keys, "a", {T(Key::A)}}, {Kind::Keys, "b", {T(Key::B)}}}, "a key per piece"},
      {"\x1b[1;5A\x1bx",
       {{Kind::Keys, "\x1b[1;5A", {T(Key::Up, Ctrl)}}, {Kind::Keys, "\x1bx", {T(Key::X, Alt)}}},
       "a sequence and an Alt key, each whole"},
      {"\x1d", {{Kind::Keys, "\x1d", HotKeyChord}}, "the substitute key: its byte and the chord"},
      {"\x1b[16~\xff",
       {{Kind::Keys, "\x1b[16~"}, {Kind::Keys, "\xff"}},
       "bytes that give no key keep their piece"},
      {"\x1b[12;40R", {{Kind::Other, "\x1b[12;40R"}}, "a cursor position report is passed on"},
      {"\x1b[?62;22c", {{Kind::Other, "\x1b[?62;22c"}}, "device attributes nobody expected are the shell's"},
      {"\x1b[>1;10;0c", {{Kind::Other, "\x1b[>1;10;0c"}}, "secondary device attributes"},
      {"\x1b[?15u", {{Kind::HostReply, "\x1b[?15u"}}, "the kitty flags are always the host's"},
      {"\x1b]11;rgb:0000/0000/0000\x1b\\x",
       {{Kind::Other, "\x1b]11;rgb:0000/0000/0000\x1b\\"}, {Kind::Keys, "x", {T(Key::X)}}},
       "an OSC reply ended by ST, then a key"},
      {"\x1b]10;rgb:ffff/ffff/ffff\x07",
       {{Kind::Other, "\x1b]10;rgb:ffff/ffff/ffff\x07"}},
       "an OSC reply ended by BEL"},
      {"\x1bP1$r0m\x1b\\", {{Kind::Other, "\x1bP1$r0m\x1b\\"}}, "a DCS reply"},
      {"\x1b]",
       {{Kind::Keys, "\x1b]", {T(Key::RightBracket, Alt)}}},
       "an OSC start that never ends was Alt-]"},
      {"\x1b[<0;10;5M\x1b[<0;10;5m",
       {{Kind::Mouse, "\x1b[<0;10;5M"}, {Kind::Mouse, "\x1b[<0;10;5m"}},
       "SGR mouse reports"},
      {"\x1b[<65;3;2M", {{Kind::Mouse, "\x1b[<65;3;2M"}}, "a wheel turn"},
      {"\x1b[M !!a",
       {{Kind::Mouse, "\x1b[M !!"}, {Kind::Keys, "a", {T(Key::A)}}},
       "an X10 mouse report takes three bytes"},
      {"\x1b[M\x1b[A!",
       {{Kind::Mouse, "\x1b[M\x1b[A"}, {Kind::Keys, "!", {T(Key::Digit1, Shift)}}},
       "an X10 report's bytes may look like anything"},
      {"\x1b[32;10;5M", {{Kind::Mouse, "\x1b[32;10;5M"}}, "urxvt's mouse report"},
      {"\x1b[2;5M\x1b[<1;2m",
       {{Kind::Other, "\x1b[2;5M"}, {Kind::Other, "\x1b[<1;2m"}},
       "M or m without three numbers is no report"},
      {"\x1b[I\x1b[O", {{Kind::FocusIn, "\x1b[I"}, {Kind::FocusOut, "\x1b[O"}}, "focus in and out"},
      {"\x1b[5t", {{Kind::Other, "\x1b[5t"}}, "an unknown CSI sequence"},
      {"\x1b[1;5", {{Kind::Other, "\x1b[1;5"}}, "a sequence cut short"},
      {"\xe2\x82\xac",
       {{Kind::Keys, "\xe2\x82\xac", {KeyEvent{.codepoint = 0x20AC}}}},
       "a character code page 437 lacks"},
      {"\x1b\x1b[200~x\x1b[201~",
       {{Kind::Keys, "\x1b", {T(Key::Esc)}}, {Kind::Paste, "x", {Pasted(T(Key::X))}}},
       "ESC before a paste is a key of its own"},
  };
  for (const InputCase& c : cases) {
    KeyDecoder decoder;
    CheckInput(decoder, c);
  }
}

TEST(KeyDecoderInput, PasteIsOnePieceWithoutItsMarkers) {
  KeyDecoder decoder;
  std::vector<DecodedInput> input = decoder.FeedInput("a\x1b[200~x\ty\x1b[201~b", 0);
  ASSERT_EQ(input.size(), 3u);
  EXPECT_EQ(input[1].kind, Kind::Paste);
  EXPECT_EQ(input[1].bytes, "x\ty");
  EXPECT_EQ(input[1].keys, Pasted({T(Key::X), T(Key::Tab), T(Key::Y)}));
  EXPECT_TRUE(input[1].pasteBegins && input[1].pasteEnds);

  // Over three reads: the pieces say where the paste begins and where it ends.
  KeyDecoder slow;
  std::vector<DecodedInput> first = slow.FeedInput("\x1b[200~ab", 0);
  std::vector<DecodedInput> second = slow.FeedInput("c\x1b[20", 10);
  std::vector<DecodedInput> third = slow.FeedInput("1~", 20);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(first[0].pasteBegins && !first[0].pasteEnds);
  EXPECT_EQ(first[0].bytes, "ab");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_TRUE(!second[0].pasteBegins && !second[0].pasteEnds);
  EXPECT_EQ(second[0].bytes, "c");
  ASSERT_EQ(third.size(), 1u);
  EXPECT_TRUE(!third[0].pasteBegins && third[0].pasteEnds);
  EXPECT_EQ(third[0].bytes, "");
}

TEST(KeyDecoderInput, HostRepliesAreTheOnesItExpects) {
  KeyDecoder decoder;
  decoder.ExpectReply(0);
  CheckInput(
      decoder,
      {"\x1b[?15u\x1b[?62;22c\x1b[?62;22c",
       {{Kind::HostReply, "\x1b[?15u"}, {Kind::HostReply, "\x1b[?62;22c"}, {Kind::Other, "\x1b[?62;22c"}},
       "the first reply after the host's query is its own, a second one the shell's"});
  decoder.ExpectReply(0);
  decoder.ExpectReply(0);
  CheckInput(decoder,
             {"\x1b[?62c\x1b[?62c\x1b[?62c",
              {{Kind::HostReply, "\x1b[?62c"}, {Kind::HostReply, "\x1b[?62c"}, {Kind::Other, "\x1b[?62c"}},
              "one reply for each query"});
}

// The terminal's answer to the host's query, cut anywhere by a slow link, is still the host's
// when its rest comes later than the escape timeout: none of it is a key, none is passed on.
TEST(KeyDecoderInput, AnAnswerCutAcrossReadsWaitsForItsRest) {
  struct CutCase {
    bool asked;  // the host sent its query at 0
    std::vector<Read> reads;
    std::vector<Piece> pieces;
    const char* intent;
  };
  const uint64_t Late = KeyDecoder::EscTimeoutMs + 110;  // the rest comes after the escape timeout
  const Piece Flags{Kind::HostReply, "\x1b[?15u"};
  const Piece Attributes{Kind::HostReply, "\x1b[?62;22c"};
  const std::vector<CutCase> cases = {
      {true,
       {{"\x1b[?1", 10}, {"", Late, true}, {"5u\x1b[?62;22c", Late + 1}},
       {Flags, Attributes},
       "cut inside the kitty flags"},
      {true,
       {{"\x1b", 10}, {"", Late, true}, {"[?15u\x1b[?62;22c", Late + 1}},
       {Flags, Attributes},
       "cut after its first ESC"},
      {true,
       {{"\x1b[", 10}, {"", Late, true}, {"?15u\x1b[?62;22c", Late + 1}},
       {Flags, Attributes},
       "cut after ESC ["},
      {true,
       {{"\x1b[?15u\x1b", 10}, {"", Late, true}, {"[?62;22c", Late + 1}},
       {Flags, Attributes},
       "cut after the device attributes' ESC"},
      {true,
       {{"\x1b[?15u\x1b[?62", 10}, {"", Late, true}, {";22c", Late + 1}},
       {Flags, Attributes},
       "cut inside the device attributes"},
      {true,
       {{"\x1b", 10}, {"\x1b[?15u\x1b[?62;22c", 30}},
       {{Kind::Keys, "\x1b", {T(Key::Esc)}}, Flags, Attributes},
       "an Esc pressed before the answer is a key, not Alt with the answer"},
      {true,
       {{"\x1b[?15u\x1b[?62;22c", 10}, {"\x1b", 20}, {"", 20 + KeyDecoder::EscTimeoutMs, true}},
       {Flags, Attributes, {Kind::Keys, "\x1b", {T(Key::Esc)}}},
       "once the answer is in, ESC waits the escape timeout only"},
      {true,
       {{"\x1b", KeyDecoder::ReplyDeadlineMs},
        {"", KeyDecoder::ReplyDeadlineMs + KeyDecoder::EscTimeoutMs, true}},
       {{Kind::Keys, "\x1b", {T(Key::Esc)}}},
       "nor after the deadline of a terminal that never answers"},
      {false,
       {{"\x1b", 10}, {"", 10 + KeyDecoder::EscTimeoutMs, true}},
       {{Kind::Keys, "\x1b", {T(Key::Esc)}}},
       "nor when the host asked nothing"},
      {false,
       {{"\x1b[?62", 10}, {"", Late, true}, {";22c", Late + 1}},
       {{Kind::Other, "\x1b[?62;22c"}},
       "an answer the shell asked for, cut, is passed on whole"},
  };
  for (const CutCase& c : cases) {
    KeyDecoder decoder;
    if (c.asked) decoder.ExpectReply(0);
    std::vector<DecodedInput> input;
    std::string sent;
    for (const Read& read : c.reads) {
      std::vector<DecodedInput> got =
          read.flushOnly ? decoder.FlushInput(read.atMs) : decoder.FeedInput(read.bytes, read.atMs);
      input.insert(input.end(), got.begin(), got.end());
      sent += read.bytes;
    }
    std::string joined;
    EXPECT_EQ(PiecesOf(input, joined), c.pieces) << c.intent;
    EXPECT_EQ(joined, sent) << c.intent << ": every byte is in one piece";
    EXPECT_EQ(decoder.FlushDue(), std::nullopt) << c.intent << ": nothing is left waiting";
  }
}

TEST(KeyDecoderInput, TheStartOfAnAnswerIsDueLater) {
  KeyDecoder decoder;
  decoder.ExpectReply(0);
  decoder.FeedInput("\x1b", 100);
  EXPECT_EQ(decoder.FlushDue(), 100 + KeyDecoder::ReplyWaitMs) << "ESC may begin the answer owed";
  decoder.FeedInput("[?62;22c", 110);
  decoder.FeedInput("\x1b", 120);
  EXPECT_EQ(decoder.FlushDue(), 120 + KeyDecoder::EscTimeoutMs) << "once it came, ESC is the key again";
  decoder.FlushInput(200);
  decoder.FeedInput("\x1b[?1", 300);
  EXPECT_EQ(decoder.FlushDue(), 300 + KeyDecoder::ReplyWaitMs) << "CSI ? begins no key";
}

TEST(KeyDecoderInput, KittyReportsCarryWhatTheShellNeeds) {
  const std::vector<InputCase> cases = {
      {"\x1b[8364u",
       {{Kind::Keys, "\x1b[8364u", {KeyEvent{.action = KeyAction::Tap, .codepoint = 0x20AC}}}},
       "the euro sign: a character for the shell, nothing for the PC"},
      {"\x1b[55:47;2u",
       {{Kind::Keys, "\x1b[55:47;2u", {[] {
           KeyEvent e = P(Key::Digit7, Shift);
           e.codepoint = '/';
           return e;
         }()}}},
       "another layout's shifted character is kept"},
      {"\x1b[55:38;2u",
       {{Kind::Keys, "\x1b[55:38;2u", {P(Key::Digit7, Shift)}}},
       "the US layout's needs no keeping"},
      {"\x1b[233:201;2u",
       {{Kind::Keys, "\x1b[233:201;2u", {KeyEvent{.mods = Shift, .text = 0x90}}}},
       "a capital beyond ASCII by its shifted key, Shift kept for the shell"},
      {"\x1b[57444;9u", {{Kind::Keys, "\x1b[57444;9u"}}, "a key the PC lacks is still a key, with no events"},
      {"\x1b[57417;129u",
       {{Kind::Keys, "\x1b[57417;129u", {[] {
           KeyEvent e = Keypad(P(Key::Left));
           e.numLock = true;
           return e;
         }()}}},
       "a keypad arrow"},
      {"\x1b[93;5:3u", {{Kind::Keys, "\x1b[93;5:3u"}}, "the substitute key's release: its bytes, no keys"},
  };
  for (const InputCase& c : cases) {
    KeyDecoder decoder;
    decoder.Feed("\x1b[?15u", 0);
    CheckInput(decoder, c);
  }
}

}  // namespace
}  // namespace host
