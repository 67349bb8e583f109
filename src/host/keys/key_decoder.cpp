#include "host/keys/key_decoder.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "host/keys/key_vocabulary.h"

namespace host {
namespace {

constexpr char EscByte = 0x1B;
constexpr size_t MaxSequenceLength = 64;  // a longer "sequence" is line noise, not a key
constexpr std::string_view CsiStart = "\x1b[";
constexpr std::string_view Ss3Start = "\x1bO";
constexpr std::string_view PasteBegin = "\x1b[200~";
constexpr std::string_view PasteEnd = "\x1b[201~";
constexpr std::string_view ReplyStart = "\x1b[?";  // a terminal's answer: never a key
constexpr char Bel = 0x07;
constexpr std::string_view StringStarts = "]P_^X";  // ESC then these: OSC, DCS, APC, PM, SOS
constexpr size_t X10MouseBytes = 3;                 // CSI M, then button, column and row

constexpr uint32_t OtherKeysNumber = 27;  // xterm's modifyOtherKeys: CSI 27 ; mods ; code ~

constexpr std::array<Key, 6> ModifierKeys = {Key::LeftShift, Key::RightShift, Key::LeftCtrl,
                                             Key::RightCtrl, Key::LeftAlt,    Key::RightAlt};

KeyEvent Plain(Key key, Modifiers mods = {}) {
  return KeyEvent{.key = key, .mods = mods};
}

KeyEvent WithCtrl(char c) {
  KeyEvent e = *KeyForCharacter(c);
  e.mods.ctrl = true;
  return e;
}

// A byte below 80h other than ESC, as a terminal sends it for a key.
std::optional<KeyEvent> ByteKey(uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return KeyForCharacter(char(b));
  switch (b) {
    case 0x00: return WithCtrl(' ');
    case 0x08:
    case 0x7F: return Plain(Key::Backspace);
    case 0x09: return Plain(Key::Tab);
    case 0x0A:
    case 0x0D: return Plain(Key::Enter);
    // The four control codes above the letters: the PC types them with Ctrl and \ ] 6 -.
    case 0x1C: return WithCtrl('\\');
    case 0x1D: return WithCtrl(']');
    case 0x1E: return WithCtrl('6');
    case 0x1F: return WithCtrl('-');
    default: break;
  }
  if (b >= 0x01 && b <= 0x1A) return WithCtrl(char('a' + b - 1));
  return std::nullopt;
}

// A character a key types: printable ASCII or text beyond it.
bool IsTyped(uint32_t cp) {
  return (cp >= 0x20 && cp < 0x7F) || IsTextCharacter(char32_t(cp));
}

KeyEvent OnKeypad(std::optional<KeyEvent> e) {
  e->keypad = true;
  return *e;
}

Modifiers ModifiersOf(uint32_t parameter) {
  uint32_t bits = parameter > 0 ? parameter - 1 : 0;
  return {.shift = (bits & ShiftBit) != 0, .ctrl = (bits & CtrlBit) != 0, .alt = (bits & AltBit) != 0};
}

void AddModifiers(KeyEvent& e, Modifiers mods) {
  e.mods.shift = e.mods.shift || mods.shift;
  e.mods.ctrl = e.mods.ctrl || mods.ctrl;
  e.mods.alt = e.mods.alt || mods.alt;
}

// A key number of CSI code u (the kitty protocol, also xterm's other-keys forms): a Unicode
// code point of the key's unshifted character, or a private-use number.
std::optional<KeyEvent> CodeKey(uint32_t code) {
  if (std::optional<Key> key = KittyKey(code)) return Plain(*key);
  if (code >= 0x20 && code < 0x7F) return KeyForCharacter(char(code));
  if (const KeypadCode* k = KeypadCodeOfKitty(code)) {
    return OnKeypad(k->character == '\r' ? Plain(Key::Enter) : KeyForCharacter(k->character));
  }
  if (std::optional<Key> key = KittyKeyOf(KeypadMoveCodes, code)) return OnKeypad(Plain(*key));
  if (std::optional<Key> key = KittyKeyOf(ModifierCodes, code)) return Plain(*key);
  if (IsTextCharacter(char32_t(code))) return KeyForText(char32_t(code));
  return std::nullopt;
}

size_t Utf8Length(uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;  // a continuation byte or no UTF-8 at all
}

bool IsContinuation(uint8_t b) {
  return (b & 0xC0) == 0x80;
}

void AddAlt(std::vector<KeyEvent>& keys) {
  for (KeyEvent& e : keys) {
    if (e.key != Key::None && !IsModifier(e.key)) e.mods.alt = true;
  }
}

}  // namespace

struct KeyDecoder::CsiSequence {
  char prefix = 0;  // a private marker: '?', '<', '=' or '>'
  bool intermediate = false;
  char final = 0;
  std::vector<std::vector<uint32_t>> fields{{0}};  // split at ';', each at ':'

  // A missing or empty parameter has its default.
  uint32_t At(size_t field, size_t sub, uint32_t fallback) const {
    if (field >= fields.size() || sub >= fields[field].size() || fields[field][sub] == 0) {
      return fallback;
    }
    return fields[field][sub];
  }
  // SGR's report (CSI < button ; column ; row, M for a press, m for a release) or urxvt's
  // (CSI button ; column ; row M); a key never ends in M with three numbers.
  bool MouseReport() const {
    if (intermediate || fields.size() != 3) return false;
    return (prefix == '<' && (final == 'M' || final == 'm')) || (prefix == 0 && final == 'M');
  }
};

Substitute DefaultSubstitute() {
  return {.key = {.key = Key::RightBracket, .mods = {.ctrl = true}},
          .chord = {{.key = Key::LeftCtrl, .action = KeyAction::Press},
                    {.key = Key::LeftShift, .action = KeyAction::Press},
                    {.key = Key::LeftShift, .action = KeyAction::Release},
                    {.key = Key::LeftCtrl, .action = KeyAction::Release}}};
}

KeyDecoder::KeyDecoder(std::optional<Substitute> substitute) : substitute_(std::move(substitute)) {}

namespace {

// The keys of every piece, less the characters the guest cannot be given.
std::vector<KeyEvent> GuestKeys(const std::vector<DecodedInput>& pieces) {
  std::vector<KeyEvent> keys;
  for (const DecodedInput& piece : pieces) {
    for (const KeyEvent& e : piece.keys) {
      if (e.key != Key::None || e.text != 0) keys.push_back(e);
    }
  }
  return keys;
}

}  // namespace

std::vector<KeyEvent> KeyDecoder::Feed(std::string_view bytes, uint64_t nowMs) {
  return GuestKeys(FeedInput(bytes, nowMs));
}

std::vector<KeyEvent> KeyDecoder::Flush(uint64_t nowMs) {
  return GuestKeys(FlushInput(nowMs));
}

std::vector<DecodedInput> KeyDecoder::FeedInput(std::string_view bytes, uint64_t nowMs) {
  // Bytes that waited too long were complete as they stood, whatever follows them now.
  std::vector<DecodedInput> out = FlushInput(nowMs);
  if (pending_.empty()) pendingSince_ = nowMs;
  pending_.append(bytes);
  std::vector<DecodedInput> more = Decode(nowMs, false);
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  return out;
}

std::vector<DecodedInput> KeyDecoder::FlushInput(uint64_t nowMs) {
  std::optional<uint64_t> due = FlushDue();
  if (!due || nowMs < *due) return {};
  return Decode(nowMs, true);
}

std::optional<uint64_t> KeyDecoder::FlushDue() const {
  if (pending_.empty() || inPaste_) return std::nullopt;
  return pendingSince_ + (MayBeginReply() ? ReplyWaitMs : EscTimeoutMs);
}

// A terminal answers a query in one write, but a slow link may cut it anywhere. CSI ? begins
// no key, only answers and reports, so its start always has the longer wait. ESC and ESC [
// may be keys too (Esc, Alt-[): they have it only while the host's own answer is owed, which
// the terminal sends at once, before any key pressed after the query.
bool KeyDecoder::MayBeginReply() const {
  if (std::string_view(pending_).starts_with(ReplyStart)) return true;
  bool owed = repliesExpected_ > 0 && pendingSince_ < replyDeadline_;
  return owed && ReplyStart.starts_with(pending_);
}

std::vector<DecodedInput> KeyDecoder::Decode(uint64_t nowMs, bool timedOut) {
  std::vector<DecodedInput> out;
  size_t pos = 0;
  while (pos < pending_.size()) {
    Parsed parsed;
    size_t at = pos;
    bool pasting = inPaste_;  // the end marker gives no keys, so every key of a paste is marked
    if (ParseAt(pending_, at, timedOut, parsed) != Parse::Complete) break;
    AddPiece(std::string_view(pending_).substr(pos, at - pos), parsed, pasting, out);
    pos = at;
  }
  pending_.erase(0, pos);
  if (pos > 0 && !pending_.empty()) pendingSince_ = nowMs;
  return out;
}

void KeyDecoder::AddPiece(std::string_view bytes, Parsed& parsed, bool pasting,
                          std::vector<DecodedInput>& out) {
  using Kind = DecodedInput::Kind;
  if (parsed.pasteBegin) {
    out.push_back({.kind = Kind::Paste, .pasteBegins = true});
    return;
  }
  if (pasting) {
    // The paste's text goes on in the piece read so far, or in a new one when a read began it.
    if (out.empty() || out.back().kind != Kind::Paste || out.back().pasteEnds)
      out.push_back({.kind = Kind::Paste});
    DecodedInput& paste = out.back();
    if (parsed.pasteEnd) {
      paste.pasteEnds = true;
      return;
    }
    paste.bytes.append(bytes);
    for (KeyEvent& e : parsed.keys) {
      e.pasted = true;
      Deliver(e, paste.keys);
    }
    return;
  }
  DecodedInput piece{.kind = parsed.kind, .bytes = std::string(bytes)};
  for (const KeyEvent& e : parsed.keys) {
    if (IsSubstitute(e) && e.action != KeyAction::Release) piece.substituted = e;
    Deliver(e, piece.keys);
  }
  if (parsed.kind == Kind::FocusOut) ReleaseModifiers(piece.keys);
  out.push_back(std::move(piece));
}

KeyDecoder::Parse KeyDecoder::ParseAt(std::string_view in, size_t& pos, bool timedOut, Parsed& out) {
  if (inPaste_) return ParsePaste(in, pos, out);
  return ParseKey(in, pos, timedOut, out);
}

KeyDecoder::Parse KeyDecoder::ParseKey(std::string_view in, size_t& pos, bool timedOut, Parsed& out) {
  for (auto parser :
       {&KeyDecoder::ParseCsi, &KeyDecoder::ParseSs3, &KeyDecoder::ParseString, &KeyDecoder::ParseEscape}) {
    Parse result = (this->*parser)(in, pos, timedOut, out);
    if (result != Parse::NotMine) return result;
  }
  return ParseText(in, pos, timedOut, out.keys);
}

// A byte from 80h on: the UTF-8 character it begins.
KeyDecoder::Parse KeyDecoder::ParseUtf8(std::string_view in, size_t& pos, bool timedOut,
                                        std::vector<KeyEvent>& keys) {
  size_t length = Utf8Length(uint8_t(in[pos]));
  size_t available = std::min(length, in.size() - pos);
  for (size_t i = 1; i < available; ++i) {
    if (!IsContinuation(uint8_t(in[pos + i]))) length = 0;
  }
  if (length == 0) {
    ++pos;  // not UTF-8: no key
    return Parse::Complete;
  }
  if (available < length) {
    if (!timedOut) return Parse::Incomplete;
    ++pos;  // the rest never came: no key, its continuation bytes after it
    return Parse::Complete;
  }
  char32_t cp = uint8_t(in[pos]) & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (uint8_t(in[pos + i]) & 0x3F);
  pos += length;
  if (IsTextCharacter(cp)) keys.push_back(KeyForText(cp));
  return Parse::Complete;
}

// A byte that is not ESC, or the UTF-8 character it begins.
KeyDecoder::Parse KeyDecoder::ParseText(std::string_view in, size_t& pos, bool timedOut,
                                        std::vector<KeyEvent>& keys) {
  uint8_t b = uint8_t(in[pos]);
  if (b == EscByte) return Parse::NotMine;
  if (b >= 0x80) return ParseUtf8(in, pos, timedOut, keys);
  if (auto e = ByteKey(b)) keys.push_back(*e);
  ++pos;
  return Parse::Complete;
}

// An OSC, DCS, APC, PM or SOS string, ended by BEL or ST (ESC \): a reply the shell asked for.
// Until its end has come it waits; when nothing more is coming, its start was a key with Alt.
KeyDecoder::Parse KeyDecoder::ParseString(std::string_view in, size_t& pos, bool timedOut, Parsed& out) {
  if (in[pos] != EscByte || pos + 1 >= in.size()) return Parse::NotMine;
  if (StringStarts.find(in[pos + 1]) == std::string_view::npos) return Parse::NotMine;
  for (size_t i = pos + 2; i < in.size(); ++i) {
    if (in[i] == Bel || (in[i] == EscByte && i + 1 < in.size() && in[i + 1] == '\\')) {
      pos = in[i] == Bel ? i + 1 : i + 2;
      out.kind = DecodedInput::Kind::Other;
      return Parse::Complete;
    }
  }
  return timedOut ? Parse::NotMine : Parse::Incomplete;
}

// ESC as a key of its own, or as Alt's prefix to the key or sequence after it.
KeyDecoder::Parse KeyDecoder::ParseEscape(std::string_view in, size_t& pos, bool timedOut, Parsed& out) {
  if (in[pos] != EscByte) return Parse::NotMine;
  size_t left = in.size() - pos;
  if (left == 1) {
    if (!timedOut) return Parse::Incomplete;
    out.keys.push_back(Plain(Key::Esc));
    ++pos;
    return Parse::Complete;
  }
  char next = in[pos + 1];
  if (next == '[' || next == 'O') return Parse::NotMine;  // a CSI or SS3 sequence
  if (next == EscByte) {
    // ESC before a whole sequence is Alt with that key; ESC ESC otherwise is two Esc keys, and
    // so is ESC before a paste (a paste with Alt is no key).
    bool sequenceFollows = left >= 3 && (in[pos + 2] == '[' || in[pos + 2] == 'O');
    if (sequenceFollows && in.substr(pos + 1).starts_with(PasteBegin)) sequenceFollows = false;
    // Nor is ESC before a terminal's answer Alt: it is the Esc key, pressed before the answer.
    if (sequenceFollows && in.substr(pos + 1).starts_with(ReplyStart)) sequenceFollows = false;
    if (!sequenceFollows) {
      if (left == 2 && !timedOut) return Parse::Incomplete;
      out.keys.push_back(Plain(Key::Esc));
      ++pos;
      return Parse::Complete;
    }
  }
  Parsed inner;
  size_t at = pos + 1;
  Parse result = ParseKey(in, at, timedOut, inner);
  if (result != Parse::Complete) return result;
  AddAlt(inner.keys);
  out.keys.insert(out.keys.end(), inner.keys.begin(), inner.keys.end());
  out.kind = inner.kind;
  pos = at;
  return Parse::Complete;
}

KeyDecoder::Parse KeyDecoder::ParseCsi(std::string_view in, size_t& pos, bool timedOut, Parsed& out) {
  if (!in.substr(pos).starts_with(CsiStart)) return Parse::NotMine;
  if (in.substr(pos).starts_with(PasteBegin)) {
    inPaste_ = true;
    pasteAfterCr_ = false;
    out.pasteBegin = true;
    pos += PasteBegin.size();
    return Parse::Complete;
  }
  size_t i = pos + 2;
  // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
  if (i < in.size() && in[i] == '[') {
    if (i + 1 >= in.size()) {
      if (!timedOut) return Parse::Incomplete;
      out.kind = DecodedInput::Kind::Other;
      pos = in.size();
      return Parse::Complete;
    }
    char f = in[i + 1];
    if (f >= 'A' && f <= 'E') out.keys.push_back(Plain(Key(uint16_t(Key::F1) + (f - 'A'))));
    pos = i + 2;
    return Parse::Complete;
  }
  CsiSequence csi;
  if (i < in.size() && std::string_view("?<=>").find(in[i]) != std::string_view::npos) {
    csi.prefix = in[i++];
  }
  for (; i < in.size(); ++i) {
    char c = in[i];
    if (c >= '0' && c <= '9') {
      uint32_t& value = csi.fields.back().back();
      if (value < 1000000) value = value * 10 + uint32_t(c - '0');
    } else if (c == ';') {
      csi.fields.push_back({0});
    } else if (c == ':') {
      csi.fields.back().push_back(0);
    } else if (c >= 0x20 && c <= 0x2F) {
      csi.intermediate = true;
    } else if (c >= 0x40 && c <= 0x7E) {
      csi.final = c;
      break;
    } else {
      out.kind = DecodedInput::Kind::Other;
      pos = i;  // not a control sequence after all: no key up to the odd byte
      return Parse::Complete;
    }
    if (i - pos > MaxSequenceLength) {
      out.kind = DecodedInput::Kind::Other;
      pos = i + 1;
      return Parse::Complete;
    }
  }
  if (csi.final == 0) {
    if (!timedOut) return Parse::Incomplete;
    // ESC [ and nothing after it is Alt-[ typed; any longer start of a sequence is no key.
    if (i == pos + 2) {
      KeyEvent e = *KeyForCharacter('[');
      e.mods.alt = true;
      out.keys.push_back(e);
    } else {
      out.kind = DecodedInput::Kind::Other;
    }
    pos = i;
    return Parse::Complete;
  }
  if (csi.final == 'M' && i == pos + 2) {
    // An X10 mouse report: CSI M and three bytes of any value.
    if (in.size() - (i + 1) < X10MouseBytes && !timedOut) return Parse::Incomplete;
    out.kind = DecodedInput::Kind::Mouse;
    pos = std::min(in.size(), i + 1 + X10MouseBytes);
    return Parse::Complete;
  }
  pos = i + 1;
  Interpret(csi, out);
  return Parse::Complete;
}

void KeyDecoder::Interpret(const CsiSequence& csi, Parsed& out) {
  using Kind = DecodedInput::Kind;
  if (csi.prefix == '?') {
    out.kind = Kind::Other;
    if (csi.final == 'u') {
      kittyReplied_ = true;
      kittyFlags_ = csi.At(0, 0, 0);
      out.kind = Kind::HostReply;  // the shell's own queries are answered before the terminal
    } else if (csi.final == 'c') {
      attributesReplied_ = true;
      if (repliesExpected_ > 0) {
        --repliesExpected_;
        out.kind = Kind::HostReply;
      }
    }
    return;
  }
  if (csi.MouseReport()) {
    out.kind = Kind::Mouse;
    return;
  }
  if (csi.prefix != 0 || csi.intermediate) {
    out.kind = Kind::Other;  // replies and reports, not keys
    return;
  }

  uint32_t number = csi.At(0, 0, 1);
  uint32_t modifierField = csi.At(1, 0, 1);
  Modifiers mods = ModifiersOf(modifierField);
  uint32_t lockBits = modifierField > 0 ? modifierField - 1 : 0;
  uint32_t event = csi.At(1, 1, 1);
  // Without the kitty protocol's event types a key comes once and no release follows it.
  KeyAction action = event == ReleaseEvent                                       ? KeyAction::Release
                     : (kittyFlags_ & KittyReportEvents) || event == RepeatEvent ? KeyAction::Press
                                                                                 : KeyAction::Tap;
  std::optional<KeyEvent> key;
  switch (csi.final) {
    case 'u':
      key = CodeKey(number);
      if (uint32_t shifted = csi.At(0, 1, 0); key && mods.shift && IsTyped(shifted)) {
        // The shifted key the terminal reports is what the key types: on another layout than
        // the US one it may differ from the US layout's.
        if (key->key == Key::None) {
          key = KeyForText(char32_t(shifted));
        } else if (std::optional<char> us = CharacterOf(key->key, true);
                   us && uint32_t(uint8_t(*us)) != shifted) {
          key->codepoint = char32_t(shifted);
        }
      }
      break;
    case '~':
      if (number == OtherKeysNumber) {
        key = CodeKey(csi.At(2, 0, 0));
        break;
      }
      if (auto k = TildeKey(number)) key = Plain(*k);
      break;
    case 'Z': key = Plain(Key::Tab, {.shift = true}); break;
    case 'E': break;  // the keypad's middle key with Num Lock off: no PC key
    case 'I': out.kind = Kind::FocusIn; return;
    case 'O': out.kind = Kind::FocusOut; return;
    case 'R':
      // Row;column R is a cursor position report; F3 comes as CSI R or CSI 1 ; m R.
      if (csi.fields.size() >= 2 && number != 1) {
        out.kind = Kind::Other;
        return;
      }
      [[fallthrough]];
    default:
      if (std::optional<Key> k = LetterKey(csi.final)) {
        key = Plain(*k);
        break;
      }
      out.kind = Kind::Other;
      return;
  }
  if (!key) return;
  key->capsLock = (lockBits & CapsLockBit) != 0;
  key->numLock = (lockBits & NumLockBit) != 0;
  if (IsModifier(key->key)) {
    if (event == RepeatEvent) return;  // a held modifier's repeats change nothing
    key->action = action;
    out.keys.push_back(*key);
    return;
  }
  if (key->key == Key::None) {
    if (action == KeyAction::Release) return;
    AddModifiers(*key, mods);
    out.keys.push_back(*key);
    return;
  }
  AddModifiers(*key, mods);
  key->action = action;
  out.keys.push_back(*key);
}

KeyDecoder::Parse KeyDecoder::ParseSs3(std::string_view in, size_t& pos, bool timedOut, Parsed& out) {
  // ESC O, an optional modifier digit (older xterm), then the key's letter.
  if (!in.substr(pos).starts_with(Ss3Start)) return Parse::NotMine;
  size_t i = pos + 2;
  uint32_t modifier = 1;
  if (i < in.size() && in[i] >= '1' && in[i] <= '9') modifier = uint32_t(in[i++] - '0');
  if (i >= in.size() && !timedOut) return Parse::Incomplete;
  std::optional<Key> key;
  if (i < in.size()) key = in[i] == 'M' ? std::optional<Key>(Key::Enter) : LetterKey(in[i]);
  if (!key) {
    // ESC O with no key letter after it: Alt-Shift-O typed; what follows is read afresh.
    KeyEvent e = *KeyForCharacter('O');
    e.mods.alt = true;
    out.keys.push_back(e);
    pos += 2;
    return Parse::Complete;
  }
  out.keys.push_back(Plain(*key, ModifiersOf(modifier)));
  pos = i + 1;
  return Parse::Complete;
}

KeyDecoder::Parse KeyDecoder::ParsePaste(std::string_view in, size_t& pos, Parsed& out) {
  uint8_t b = uint8_t(in[pos]);
  if (b == EscByte) {
    std::string_view rest = in.substr(pos);
    if (rest.starts_with(PasteEnd)) {
      inPaste_ = false;
      out.pasteEnd = true;
      pos += PasteEnd.size();
      return Parse::Complete;
    }
    if (PasteEnd.starts_with(rest)) return Parse::Incomplete;  // the end marker is on its way
    ++pos;                                                     // an ESC inside pasted text is not a key
    return Parse::Complete;
  }
  bool afterCr = pasteAfterCr_;
  pasteAfterCr_ = b == '\r';
  if (b == '\r' || (b == '\n' && !afterCr)) {
    out.keys.push_back(Plain(Key::Enter));
  } else if (b == '\t') {
    out.keys.push_back(Plain(Key::Tab));
  } else if (b >= 0x80) {
    return ParseUtf8(in, pos, false, out.keys);
  } else if (b >= 0x20 && b < 0x7F) {
    out.keys.push_back(*KeyForCharacter(char(b)));
  }
  ++pos;  // other control codes in pasted text are dropped
  return Parse::Complete;
}

bool KeyDecoder::IsSubstitute(const KeyEvent& event) const {
  return substitute_ && event.key == substitute_->key.key && event.mods == substitute_->key.mods;
}

void KeyDecoder::Deliver(const KeyEvent& event, std::vector<KeyEvent>& out) {
  auto track = [&](const KeyEvent& e) {
    if (IsModifier(e.key) && e.action != KeyAction::Tap) pressed_.Apply(e.key, e.action == KeyAction::Press);
    out.push_back(e);
  };
  if (IsSubstitute(event)) {
    if (event.action == KeyAction::Release) return;  // its press gave the chord already
    for (const KeyEvent& e : substitute_->chord) track(e);
    return;
  }
  track(event);
}

void KeyDecoder::ReleaseModifiers(std::vector<KeyEvent>& out) {
  for (Key key : ModifierKeys) {
    if (pressed_.IsDown(key)) out.push_back(KeyEvent{.key = key, .action = KeyAction::Release});
  }
  pressed_ = {};
}

}  // namespace host
