#pragma once

#include <cstdint>

namespace tidemark {

// What the line editor does with a key.
enum class KeyClass {
    Character, // the byte is entered into the line
    EditCode, // an editing action; 10h stands for the character FEh and FFh for the character FFh
    FunctionCode, // F1-F12 and their forms, Alt-letters; 80h stands for the character 80h
    Refused, // a known key with no use in a line: the editor sounds the bell
};

// One key as the line editor receives it: a class and a byte code (0 for a refused key).
struct EditorKey {
    KeyClass keyClass = KeyClass::Refused;
    std::uint8_t code = 0;

    bool operator==(const EditorKey&) const = default;
};

} // namespace tidemark
