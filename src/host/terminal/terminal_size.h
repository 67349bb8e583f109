#pragma once

namespace host {

// The host terminal's size in character cells.
struct TerminalSize {
  int columns = 80;
  int rows = 25;
  bool operator==(const TerminalSize&) const = default;
};

}  // namespace host
