#pragma once
#include <cstddef>
#include <cstdint>

namespace morvel {

class Morvel;

constexpr char EnterKey = 13;
constexpr char EscKey = 27;
constexpr char BackspaceKey = 8;

// One key into LastKey: a character, or the scan code of an extended key with ExtendedKey set.
void ReadKeyStroke(Morvel& m);

// The most an answer holds: the whole of InputText.
constexpr size_t LongestAnswer = 80;

// Whether a typed character may go into an event's text. A protected file keeps its texts
// scrambled, each byte doubled, and halves them back: a byte of 80h and above would come back
// less 80h, and 85h and 8Dh would be stored as a line feed and as DOS's end-of-file mark. So
// there such a character is refused (with the bell) wherever an event's text is typed.
bool FitsEventText(Morvel& m, char key);

// What an answer is: any answer, or an event's text, which goes into the event file.
enum class Answer : uint8_t { Any, EventText };

// The one-line editor of every dialog, at the cursor; result in InputText, LastKey holds ENTER
// or ESC on return. The answer's field runs from the cursor to the column before the window's
// right edge, so that no answer runs over a dialog's frame. An answer is as long as its field
// holds, or up to longest characters where the caller asks for more: its end then scrolls
// inside the field. An event's text takes only the characters FitsEventText allows.
void LineInput(Morvel& m, size_t longest = 0, Answer answer = Answer::Any);

}  // namespace morvel
