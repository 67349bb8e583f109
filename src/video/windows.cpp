#include "video/windows.h"

#include <string>

#include "datasegment/morvel.h"
#include "platform/runtime/console.h"
#include "platform/runtime/heap.h"
#include "video/screen.h"

namespace morvel {

namespace {
struct FrameChars {
  char topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
constexpr FrameChars SingleLine{'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'};
constexpr FrameChars DoubleLine{'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'};

uint32_t AreaBytes(int x1, int y1, int x2, int y2) {
  return uint32_t((y2 - y1 + 1) * (x2 - x1 + 1) * 2);
}

uint16_t ScreenOffset(const VideoState& v, int x1, int y1) {
  return uint16_t(((y1 - 1) * v.ScreenColumns + (x1 - 1)) * 2);
}
}  // namespace

void FramedWindow(Morvel& m, int x1, int y1, int x2, int y2, uint8_t style, uint8_t background,
                  uint8_t foreground) {
  rt::Console con = m.console();
  uint8_t remembered = con.TextAttr();
  con.TextColor(foreground);
  con.TextBackground(background);
  con.Window(x1, y1, x2, y2);
  con.ClrScr();
  if (style == SingleFrame || style == DoubleFrame) {
    const FrameChars& f = style == SingleFrame ? SingleLine : DoubleLine;
    uint8_t attr = con.TextAttr();
    DirectWrite(m, std::string(1, f.topLeft), y1, x1, attr);
    DirectWrite(m, std::string(1, f.topRight), y1, x2, attr);
    DirectWrite(m, std::string(1, f.bottomLeft), y2, x1, attr);
    DirectWrite(m, std::string(1, f.bottomRight), y2, x2, attr);
    if (x2 - x1 > 1) {
      std::string line(size_t(x2 - x1 - 1), f.horizontal);
      DirectWrite(m, line, y1, x1 + 1, attr);
      DirectWrite(m, line, y2, x1 + 1, attr);
    }
    for (int row = y1 + 1; row <= y2 - 1; ++row) {
      DirectWrite(m, std::string(1, f.vertical), row, x1, attr);
      DirectWrite(m, std::string(1, f.vertical), row, x2, attr);
    }
  }
  con.SetTextAttr(remembered);
}

bool SaveScreenArea(Morvel& m, int x1, int y1, int x2, int y2, bool allocate, machine::FarPtr& block) {
  const VideoState& v = m.video();
  int width = x2 - x1 + 1;
  uint32_t size = AreaBytes(x1, y1, x2, y2);
  if (allocate) {
    rt::Heap heap = m.heap();
    if (heap.LargestFree() < size) return false;
    block = heap.Allocate(size);
  }
  machine::FarPtr screen{v.VideoSegment, ScreenOffset(v, x1, y1)};
  machine::FarPtr to = block;
  for (int row = y1; row <= y2; ++row) {
    CopyCells(m, screen, to, uint32_t(width));
    screen = screen + uint32_t(v.ScreenColumns * 2);
    to = machine::FarPtr::FromLinear(to.Linear() + uint32_t(width * 2));
  }
  return true;
}

void RestoreScreenArea(Morvel& m, int x1, int y1, int x2, int y2, bool release, machine::FarPtr& block) {
  const VideoState& v = m.video();
  int width = x2 - x1 + 1;
  machine::FarPtr screen{v.VideoSegment, ScreenOffset(v, x1, y1)};
  machine::FarPtr from = block;
  for (int row = y1; row <= y2; ++row) {
    CopyCells(m, from, screen, uint32_t(width));
    screen = screen + uint32_t(v.ScreenColumns * 2);
    from = machine::FarPtr::FromLinear(from.Linear() + uint32_t(width * 2));
  }
  if (release) {
    m.heap().Release(block, AreaBytes(x1, y1, x2, y2));
    block = {};
  }
}

uint32_t MainScreenBytes(Morvel& m, int rows) {
  return AreaBytes(1, 1, m.video().ScreenColumns, rows);
}

void SaveMainScreen(Morvel& m) {
  VideoState& v = m.video();
  if (!SaveScreenArea(m, 1, 1, v.ScreenColumns, v.ScreenRows, true, v.mainScreenSave)) v.mainScreenSave = {};
}

void RestoreMainScreen(Morvel& m) {
  VideoState& v = m.video();
  if (v.mainScreenSave.IsNull()) return;  // the save failed: the screen stays as last drawn
  RestoreScreenArea(m, 1, 1, v.ScreenColumns, v.ScreenRows, true, v.mainScreenSave);
}

}  // namespace morvel
