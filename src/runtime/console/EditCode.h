#pragma once

#include <cstdint>

namespace tidemark {

// The editing actions that a key can ask of the line editor, named once for the key translation
// that produces them and the editor that acts on them. The values are the codes the keyboard
// tables give: a control byte's code is the byte itself (Ctrl-B is 02h, Enter 0Dh). The editor
// acts on the first group; the second group arrives too, but only rings the bell.
enum class EditCode : std::uint8_t {
    // Codes the editor acts on.
    WordLeft = 0x02, // Ctrl-B, Ctrl-Left
    Break = 0x03, // Ctrl-C, Ctrl-Break
    EraseToEnd = 0x05, // Ctrl-E, Ctrl-End
    WordRight = 0x06, // Ctrl-F, Ctrl-Right
    DeleteLeft = 0x08, // Backspace, Ctrl-H
    Tab = 0x09, // Tab, Ctrl-I
    LineFeed = 0x0A, // Ctrl-J, Ctrl-Enter: only ends insert mode
    ToStart = 0x0B, // Ctrl-K, Home
    Accept = 0x0D, // Enter, Ctrl-M
    ToEnd = 0x0E, // Ctrl-N, End
    SwitchInsert = 0x12, // Ctrl-R, Ins
    SwitchKeyLabels = 0x14, // Ctrl-T
    EraseLine = 0x15, // Ctrl-U, Esc
    CursorRight = 0x1C, // Ctrl-Backslash, Right
    CursorLeft = 0x1D, // Ctrl-], Left
    DeleteAtCursor = 0x7F, // Del
    // Codes without an action in a line: the bell.
    CtrlG = 0x07, // Ctrl-G
    CtrlHome = 0x0C, // Ctrl-L, Ctrl-Home
    CtrlPageDown = 0x1A, // Ctrl-PgDn
    CursorUp = 0x1E, // Ctrl-^, Up
    CursorDown = 0x1F, // Ctrl-Underscore, Down
};

} // namespace tidemark
