#pragma once
#include <cstdint>

namespace morvel {

class Morvel;

// What the editor does after a key.
enum class EditorStep { Continue, Save, Abandon };

// The key just read, by the editor's two tables: characters, and extended keys by scan code.
EditorStep OrdinaryKey(Morvel& m, char key);
EditorStep ExtendedKey(Morvel& m, uint8_t scanCode);

}  // namespace morvel
