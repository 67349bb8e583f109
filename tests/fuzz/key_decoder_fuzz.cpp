// The terminal's key decoder on any bytes (the first one picks the substitute key and how the
// rest is cut): bytes cut into pieces that arrive together give the same keys and the same
// state as in one piece; once the longest wait (a terminal answer's start) has passed nothing
// waits but a paste, however slowly the pieces came; a key no US key types comes as Key::None
// with its code page 437 byte from 80h on, which turns into Alt and that code on the keypad;
// every key turns into scan codes; the pieces of input, put together
// again with the paste markers, give back every byte fed, in one piece or cut, and each key re-encodes for
// the shell.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/keys/key_decoder.h"
#include "host/keys/scancodes.h"
#include "host/shell/shell_keys.h"

namespace {

using host::KeyDecoder;
using host::KeyEvent;

void Append(std::vector<KeyEvent>& to, const std::vector<KeyEvent>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// The lengths of the pieces, from a seed: 1 to 8 bytes each.
std::vector<std::string_view> Pieces(std::string_view bytes, uint32_t seed) {
  std::vector<std::string_view> pieces;
  for (size_t at = 0; at < bytes.size();) {
    seed = seed * 1103515245u + 12345u;
    size_t length = std::min<size_t>(1 + (seed >> 16) % 8, bytes.size() - at);
    pieces.push_back(bytes.substr(at, length));
    at += length;
  }
  return pieces;
}

bool SameState(const KeyDecoder& a, const KeyDecoder& b) {
  return a.InPaste() == b.InPaste() && a.KittyReplied() == b.KittyReplied() &&
         a.KittyFlags() == b.KittyFlags() && a.AttributesReplied() == b.AttributesReplied() &&
         a.FlushDue() == b.FlushDue();
}

// The bytes the pieces came from, the paste markers put back.
void Join(std::string& to, const std::vector<host::DecodedInput>& pieces) {
  for (const host::DecodedInput& piece : pieces) {
    if (piece.pasteBegins) to += "\x1b[200~";
    to += piece.bytes;
    if (piece.pasteEnds) to += "\x1b[201~";
  }
}

// After a flush at its due time, only a paste in progress may still hold bytes back.
void CheckNothingWaits(const KeyDecoder& d) {
  if (!d.InPaste() && d.FlushDue()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t seed = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::optional<host::Substitute> substitute;
  if (seed & 1) substitute = host::DefaultSubstitute();
  constexpr uint64_t Late = KeyDecoder::ReplyWaitMs;

  KeyDecoder whole(substitute);
  std::vector<KeyEvent> keys = whole.Feed(bytes, 0);
  Append(keys, whole.Flush(Late));
  CheckNothingWaits(whole);

  KeyDecoder cut(substitute);
  std::vector<KeyEvent> cutKeys;
  for (std::string_view piece : Pieces(bytes, seed)) Append(cutKeys, cut.Feed(piece, 0));
  Append(cutKeys, cut.Flush(Late));
  if (cutKeys != keys || !SameState(cut, whole)) std::abort();

  // Each piece a timeout after the one before: what waited is taken as it stood.
  KeyDecoder slow(substitute);
  uint64_t now = 0;
  for (std::string_view piece : Pieces(bytes, uint32_t(seed) * 7u + 1u)) {
    slow.Feed(piece, now);
    now += Late;
  }
  slow.Flush(now);
  CheckNothingWaits(slow);

  // Nothing the terminal sent is lost, however it was cut and however late the pieces came.
  for (uint64_t gap : {uint64_t(0), Late}) {
    KeyDecoder joined(substitute);
    std::string back;
    uint64_t at = 0;
    for (std::string_view piece : Pieces(bytes, uint32_t(seed) * 13u + 5u)) {
      Join(back, joined.FeedInput(piece, at));
      at += gap;
    }
    Join(back, joined.FlushInput(at + Late));
    if (!joined.InPaste() && back != bytes) std::abort();
    if (joined.InPaste() && !std::string_view(bytes).starts_with(back)) std::abort();
  }

  host::ModifierState held;
  for (const KeyEvent& e : keys) {
    if (e.key == host::Key::None && e.text < 0x80) std::abort();
    if (e.action != host::KeyAction::Release && !host::IsModifier(e.key) && e.key != host::Key::None &&
        host::LegacyKeyBytes(e, {}).empty()) {
      std::abort();
    }
    host::KittyKeyBytes(e, seed & 31u, {});
    std::vector<host::ScanStep> steps = host::ToScanCodes(e, held);
    // A character beyond ASCII is Alt and its code on the keypad, unless an Alt is held already.
    bool typesCode = e.key == host::Key::None && e.action != host::KeyAction::Release && !held.Alt();
    if (e.key == host::Key::None &&
        (typesCode ? steps != std::vector<host::ScanStep>{{host::AltKeypadBytes(e.text), 0}}
                   : !steps.empty())) {
      std::abort();
    }
    for (const host::ScanStep& step : steps) {
      if (step.bytes.empty()) std::abort();
    }
  }
  return 0;
}
