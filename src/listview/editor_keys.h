#pragma once
#include <cstdint>
#include <optional>

#include "listview/editor_rows.h"

namespace morvel {

class Morvel;

// What the editor does after a key.
enum class EditorStep { Continue, Save, Abandon };

// The key just read, by the editor's two tables: characters, and extended keys by scan code.
EditorStep OrdinaryKey(Morvel& m, char key);
EditorStep ExtendedKey(Morvel& m, uint8_t scanCode);

// Where PgUp, PgDn, Home or End (by scan code) take the editor from a page with the bar on
// barSlot, over eventCount events; nothing when the key does nothing there.
std::optional<EditorPage> PageKeyTarget(uint8_t scanCode, int pageTop, int pageBottom, int barSlot,
                                        int eventCount);

}  // namespace morvel
