#pragma once
#include <cstdint>
#include <string_view>

#include "platform/machine/far_ptr.h"
#include "platform/runtime/strings.h"

namespace morvel {

class Morvel;

struct CursorPosition {
  int column;  // from 1
  int row;
};

// The program's own low-level screen access: the adapter found once at start, text written
// straight into video memory, cells moved without snow on a CGA, and the hardware cursor as
// the video controller holds it.
void DetectVideo(Morvel& m);
// The most rows a text mode of the adapter DetectVideo found can have: a VGA's 8x8 font on its
// 400 lines, an EGA's on its 350; the others show 25.
int TallestTextRows(Morvel& m);
void DirectWrite(Morvel& m, std::string_view text, int row, int column, uint8_t attr);
void CopyCells(Morvel& m, machine::FarPtr source, machine::FarPtr destination, uint32_t count);
CursorPosition GetCursorPosition(Morvel& m);
void SetCursorPosition(Morvel& m, int column, int row);

// The decimal text of a signed 32-bit value, for numbers shown inside texts.
using rt::IntToText;

}  // namespace morvel
