// The host's end key: Ctrl-\ in a session of its own; over the user's shell, where Ctrl-\ is
// the shell's, the substitute key followed by Ctrl-\ within two seconds with no key between.
#include "host/keys/end_key.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace host {
namespace {

struct Read {
  std::string bytes;
  uint64_t atMs;
};

// The read whose input ends the session, if one does.
std::optional<size_t> EndingRead(bool overShell, bool kitty, const std::vector<Read>& reads) {
  KeyDecoder decoder;
  if (kitty) decoder.Feed("\x1b[?15u", 0);
  EndKey endKey(overShell);
  for (size_t i = 0; i < reads.size(); ++i) {
    for (const DecodedInput& piece : decoder.FeedInput(reads[i].bytes, reads[i].atMs)) {
      if (endKey.Ends(piece, reads[i].atMs)) return i;
    }
  }
  return std::nullopt;
}

TEST(EndKey, CtrlBackslashAloneOrAfterTheSubstituteKey) {
  constexpr uint64_t Window = EndKey::PairWindowMs;
  struct Case {
    bool overShell;
    bool kitty;
    std::vector<Read> reads;
    std::optional<size_t> ends;
    const char* intent;
  };
  const std::optional<size_t> Never;
  // clang-format off
  const std::vector<Case> cases = {
      {false, false, {{"ab", 0}, {"\x1c", 10}}, 1, "alone: the byte 1Ch"},
      {false, true, {{"\x1b[92;5u", 0}}, 0, "alone: the kitty protocol's Ctrl-\\"},
      {false, false, {{"\x1b[200~a\x1c\x1b[201~", 0}}, Never, "a paste holds no key"},
      {true, false, {{"\x1c", 0}}, Never, "over the shell, Ctrl-\\ is the shell's"},
      {true, false, {{"\x1d", 0}, {"\x1c", Window}}, 1, "after the substitute key, within the window"},
      {true, false, {{"\x1d\x1c", 0}}, 0, "both in one read"},
      {true, false, {{"\x1d", 0}, {"\x1c", Window + 1}}, Never, "too late: Ctrl-\\ is the shell's again"},
      {true, false, {{"\x1d", 0}, {"\x1b", 100}, {"\x1c", 200}}, Never, "a key between (ESC, ending the pop-up)"},
      {true, false, {{"\x1d", 0}, {"\x1b[200~x\x1b[201~", 100}, {"\x1c", 200}}, Never, "a paste between"},
      {true, false, {{"\x1c", 0}, {"\x1d", 100}, {"\x1c", 200}}, 2, "a Ctrl-\\ before the pair is the shell's"},
      {true, false, {{"\x1d", 0}, {"\x1c", 100}, {"\x1c", 200}}, 1, "the pair"},
      {true, true, {{"\x1b[57442;5u", 0}, {"\x1b[93;5u", 10}, {"\x1b[93;5:3u", 20}, {"\x1b[92;5u", 30}}, 3,
       "kitty: Ctrl held, then ] and \\; the modifier and the release between are no keys"},
      {true, true, {{"\x1b[93;5u", 0}, {"\x1b[92;5:3u", 30}}, Never, "the release of Ctrl-\\ is not its press"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(EndingRead(c.overShell, c.kitty, c.reads), c.ends) << c.intent;
}

}  // namespace
}  // namespace host
