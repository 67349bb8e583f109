#pragma once
#include <cstdint>

#include "platform/machine/far_ptr.h"

namespace morvel {

class Morvel;

enum FrameStyle : uint8_t { NoFrame = 0, SingleFrame = 1, DoubleFrame = 2 };

// A filled window framed with box-drawing characters, left as the console's text window.
void FramedWindow(Morvel& m, int x1, int y1, int x2, int y2, uint8_t style, uint8_t background,
                  uint8_t foreground);

// Screen rectangles kept in heap blocks of (x2 - x1 + 1) x (y2 - y1 + 1) cells, row after row.
// The block carries no size of its own: the restore is given the same rectangle.
bool SaveScreenArea(Morvel& m, int x1, int y1, int x2, int y2, bool allocate, machine::FarPtr& block);
void RestoreScreenArea(Morvel& m, int x1, int y1, int x2, int y2, bool release, machine::FarPtr& block);

// The whole screen under one visit of the main screen.
void SaveMainScreen(Morvel& m);
// The heap block SaveMainScreen takes on a screen of that many rows.
uint32_t MainScreenBytes(Morvel& m, int rows);
void RestoreMainScreen(Morvel& m);

}  // namespace morvel
