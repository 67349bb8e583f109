#pragma once
#include <string>
#include <string_view>

#include "host/terminal_size.h"

struct VTerm;
struct VTermScreen;

namespace host {

// A model of the user's shell's screen, fed what the shell wrote, so that the host can draw it
// again where the terminal cannot put it back by itself: a full-screen program (less, an
// editor) on the alternate screen, which the pop-up drew over.
class ShellScreen {
 public:
  explicit ShellScreen(TerminalSize size);
  ~ShellScreen();
  ShellScreen(const ShellScreen&) = delete;
  ShellScreen& operator=(const ShellScreen&) = delete;

  void Feed(std::string_view shellOutput);
  void Resize(TerminalSize size);
  TerminalSize Size() const { return size_; }
  bool OnAlternate() const { return props_.alternate; }
  bool CursorVisible() const { return props_.cursorVisible; }

  // The bytes that draw the whole screen as the shell left it on a terminal of the model's
  // size: every cell in its colours and attributes, then the cursor where the shell had it,
  // shown or hidden as it had it, and the shell's current colours and attributes.
  std::string Repaint() const;

  // What the model's callbacks keep of the terminal's properties.
  struct Props {
    bool alternate = false;
    bool cursorVisible = true;
  };

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  TerminalSize size_;
  Props props_;
};

}  // namespace host
