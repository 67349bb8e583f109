#pragma once

namespace codepage {

// The PC's sixteen text colours as a terminal numbers them (SGR 30-37, 90-97, 40-47): a PC
// colour has blue in bit 0 and red in bit 2, an ANSI colour the other way round, and bit 3 (the
// bright half) becomes the bright range.
constexpr int AnsiForeground = 30;
constexpr int AnsiBrightForeground = 90;
constexpr int AnsiBackground = 40;
constexpr int PcBright = 0x08;

constexpr int AnsiColour(int pcColour) {
  int colour = pcColour & 0x07;
  return (colour & 0x02) | ((colour & 0x01) << 2) | ((colour & 0x04) >> 2);
}

// The SGR parameter that sets a PC colour as the foreground.
constexpr int AnsiForegroundOf(int pcColour) {
  return ((pcColour & PcBright) ? AnsiBrightForeground : AnsiForeground) + AnsiColour(pcColour);
}

static_assert(AnsiForegroundOf(0x01) == 34 && AnsiForegroundOf(0x04) == 31 && AnsiForegroundOf(0x0E) == 93);

}  // namespace codepage
