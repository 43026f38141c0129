#pragma once

#include <cstdint>
#include <optional>

#include "runtime/console/BiosKey.h"
#include "runtime/console/EditorKey.h"

namespace tidemark {

// The fixed mapping from what the keyboard or redirected standard input delivers to the keys of
// the line editor: pure functions over two tables, the extended keys by scan code and the control
// bytes 00h-1Fh.

// A keyboard key, or nothing when the key is dropped without a trace (an extended key that has
// no entry, the character FDh). With an enhanced keyboard the character codes E0h and F0h are the
// prefixes of its separate keys and are looked up by scan code like 00h.
std::optional<EditorKey> translateKeyboardKey(BiosKey key, bool enhancedKeyboard);

// A byte of redirected standard input: 00h-1Fh by the control-byte table, FEh refused, every
// other byte a character.
EditorKey translateInputByte(std::uint8_t byte);

} // namespace tidemark
