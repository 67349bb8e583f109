#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/keys/scancodes.h"

namespace host {

// A key the terminal can send in place of one it cannot report: where a modifier pressed alone
// never reaches the program (xterm, tmux and most others), this key sends a chord instead.
struct Substitute {
  KeyEvent key{};                 // as decoded; its key and modifiers are compared, not its action
  std::vector<KeyEvent> chord{};  // what the guest is given instead
};

// Ctrl-] (the byte 1Dh): Ctrl held, then left Shift pressed and released, then Ctrl released,
// MORVEL's default hot key.
Substitute DefaultSubstitute();

// One piece of the terminal's input, with exactly the bytes it came from.
struct DecodedInput {
  enum class Kind : uint8_t {
    Keys,       // one typed key or sequence (keys: its events, none for a key the PC lacks)
    Paste,      // a bracketed paste's content, or the part of it read so far (bytes: the text
                // as sent, the markers left out; keys: the pasted events, marked pasted)
    FocusIn,    // CSI I
    FocusOut,   // CSI O (keys: releases of the modifiers held)
    HostReply,  // an answer to the host's own queries: the kitty flags, the first device
                // attributes reply after each ExpectReply
    Mouse,      // a mouse report: X10 (CSI M and three bytes), SGR (CSI < ... M or m) or
                // urxvt's (CSI button ; column ; row M); it belongs to the screen it was made on
    Other,      // anything else, to be passed on as it came: cursor position reports, device
                // attributes the shell asked for, OSC/DCS/APC strings, unknown or cut sequences
  };
  Kind kind = Kind::Keys;
  std::string bytes{};
  std::vector<KeyEvent> keys{};
  // A paste may arrive over several reads: its first piece begins it (after the marker
  // CSI 200 ~), its last piece ends it (before the marker CSI 201 ~).
  bool pasteBegins = false;
  bool pasteEnds = false;
  // The key the terminal sent when keys are the substitute key's chord instead.
  std::optional<KeyEvent> substituted{};
};

// Terminal input bytes to key events; no I/O. Knows the legacy encodings (CSI and SS3 keys
// with the xterm modifier parameter, rxvt and Linux console function keys, control bytes, Alt
// as an ESC prefix, bracketed paste as typed text, marked pasted, UTF-8 text) and the kitty
// keyboard protocol, whose true presses and releases of the modifiers it passes on. Printable text
// comes as the key that types it; a character no key of the US layout types comes as a
// Key::None event with its code page 437 byte (or, from FeedInput, with its codepoint alone
// when code page 437 lacks it).
class KeyDecoder {
 public:
  // How long an ESC (or the start of a sequence) waits for the rest: a lone ESC is the key.
  static constexpr uint64_t EscTimeoutMs = 40;
  // How long the start of a terminal's answer waits for its rest, which a slow link may bring
  // in a later read: an unfinished CSI ? sequence (never a key), and while the host's own
  // answer is owed, an ESC or ESC [ too. Cut short there, an answer would reach the shell as
  // typed text.
  static constexpr uint64_t ReplyWaitMs = 1000;
  // How long after its query the host's answer is waited for at all: past this, a terminal
  // that never answers has its ESC key taken after EscTimeoutMs again.
  static constexpr uint64_t ReplyDeadlineMs = 5000;

  explicit KeyDecoder(std::optional<Substitute> substitute = DefaultSubstitute());

  // Bytes read from the terminal at nowMs (a monotonic clock in milliseconds). Gives the events
  // complete so far; an unfinished sequence waits for more bytes or for Flush.
  std::vector<KeyEvent> Feed(std::string_view bytes, uint64_t nowMs);
  // The caller's timeout: bytes that have waited EscTimeoutMs (ReplyWaitMs for the start of an
  // answer) or more are taken as they stand (a lone ESC is the Esc key, ESC O is Alt-Shift-O).
  // A paste in progress is not cut.
  std::vector<KeyEvent> Flush(uint64_t nowMs);
  // When Flush has something to do; nothing while no bytes wait.
  std::optional<uint64_t> FlushDue() const;

  // Feed and Flush, each piece of input with the bytes it came from: concatenated (with the
  // paste markers) they give back every byte fed. Feed and Flush give the same keys, less
  // the characters the guest cannot be given.
  std::vector<DecodedInput> FeedInput(std::string_view bytes, uint64_t nowMs);
  std::vector<DecodedInput> FlushInput(uint64_t nowMs);
  // The host has sent its query (CSI ? u CSI c) at nowMs: the next device attributes reply is
  // its own.
  void ExpectReply(uint64_t nowMs) {
    ++repliesExpected_;
    replyDeadline_ = nowMs + ReplyDeadlineMs;
  }

  // The terminal answered CSI ? u (the kitty protocol's query) with these flags.
  bool KittyReplied() const { return kittyReplied_; }
  uint32_t KittyFlags() const { return kittyFlags_; }
  bool KittyActive() const { return kittyFlags_ != 0; }
  // The terminal answered the primary device attributes request (CSI c): every reply asked
  // for before it has come, so a missing kitty reply means no kitty protocol.
  bool AttributesReplied() const { return attributesReplied_; }
  bool InPaste() const { return inPaste_; }

 private:
  // What one sequence decodes to, before the substitute key and the modifier tracking.
  struct Parsed {
    std::vector<KeyEvent> keys;
    DecodedInput::Kind kind = DecodedInput::Kind::Keys;
    bool pasteBegin = false;  // the marker that begins a paste
    bool pasteEnd = false;    // the marker that ends it
  };
  struct CsiSequence;  // a control sequence split into its parts

  // What a parser made of the bytes at pos. timedOut: nothing more is coming, so a parser
  // takes the start of a sequence as it stands rather than wait.
  enum class Parse {
    Complete,    // it took a whole sequence (one that gives no key too) and moved pos past it
    Incomplete,  // the bytes begin one of its sequences, whose rest has not arrived; pos stays
    NotMine,     // the bytes begin none of its sequences; pos stays, for another parser
  };

  std::vector<DecodedInput> Decode(uint64_t nowMs, bool timedOut);
  void AddPiece(std::string_view bytes, Parsed& parsed, bool pasting, std::vector<DecodedInput>& out);
  // Complete or Incomplete: the paste parser inside a paste, otherwise ParseKey.
  Parse ParseAt(std::string_view in, size_t& pos, bool timedOut, Parsed& out);
  // A key outside a paste: the parser whose sequence the bytes begin takes them.
  Parse ParseKey(std::string_view in, size_t& pos, bool timedOut, Parsed& out);
  Parse ParseCsi(std::string_view in, size_t& pos, bool timedOut, Parsed& out);
  Parse ParseSs3(std::string_view in, size_t& pos, bool timedOut, Parsed& out);
  Parse ParseEscape(std::string_view in, size_t& pos, bool timedOut, Parsed& out);
  Parse ParseString(std::string_view in, size_t& pos, bool timedOut, Parsed& out);
  static Parse ParseText(std::string_view in, size_t& pos, bool timedOut, std::vector<KeyEvent>& keys);
  static Parse ParseUtf8(std::string_view in, size_t& pos, bool timedOut, std::vector<KeyEvent>& keys);
  Parse ParsePaste(std::string_view in, size_t& pos, Parsed& out);
  void Interpret(const CsiSequence& csi, Parsed& out);
  // Whether the bytes waiting may be the start of a terminal's answer, which waits longer.
  bool MayBeginReply() const;
  bool IsSubstitute(const KeyEvent& event) const;
  void Deliver(const KeyEvent& event, std::vector<KeyEvent>& out);
  void ReleaseModifiers(std::vector<KeyEvent>& out);

  std::optional<Substitute> substitute_;
  std::string pending_;        // bytes not yet decoded: the start of an unfinished sequence
  uint64_t pendingSince_ = 0;  // when those bytes began to wait
  bool inPaste_ = false;
  bool pasteAfterCr_ = false;  // CR LF in a paste is one Enter
  bool kittyReplied_ = false;
  uint32_t kittyFlags_ = 0;
  bool attributesReplied_ = false;
  uint32_t repliesExpected_ = 0;  // device attributes replies the host's queries still await
  uint64_t replyDeadline_ = 0;    // until when they are waited for
  ModifierState pressed_;         // modifiers reported down and not yet up
};

}  // namespace host
