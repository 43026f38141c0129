#pragma once

#include <cstdint>

#include "runtime/console/EditCode.h"

namespace tidemark {

// What the line editor does with a key.
enum class KeyClass : std::uint8_t {
    Character, // the byte is entered into the line
    Edit, // an editing action
    Function, // F1-F12 and their forms, Alt-letters
    Refused, // a known key with no use in a line: the editor sounds the bell
};

// One key as the line editor receives it, the last form a key takes: a character with its byte,
// an edit code, a function code, or a refused key. Built only through the named constructors, so
// that the class and the code always agree.
class EditorKey {
public:
    // Function codes: F1-F12 are 20h-2Bh, Shift-, Ctrl- and Alt-F11 and F12 2Ch-31h, Alt-A to
    // Alt-Z the letter's code.
    static constexpr std::uint8_t FunctionF1 = 0x20;
    static constexpr std::uint8_t FunctionF12 = 0x2B;

    constexpr EditorKey() = default;

    static constexpr EditorKey character(std::uint8_t byte) { return {KeyClass::Character, byte}; }
    static constexpr EditorKey edit(EditCode code)
    {
        return {KeyClass::Edit, static_cast<std::uint8_t>(code)};
    }
    static constexpr EditorKey function(std::uint8_t code) { return {KeyClass::Function, code}; }
    static constexpr EditorKey refused() { return {}; }

    constexpr KeyClass keyClass() const { return m_class; }
    // The byte of a character key.
    constexpr std::uint8_t characterByte() const { return m_code; }
    // The code of an edit key.
    constexpr EditCode editCode() const { return static_cast<EditCode>(m_code); }
    // The code of a function key.
    constexpr std::uint8_t functionCode() const { return m_code; }

    constexpr bool operator==(const EditorKey&) const = default;

private:
    constexpr EditorKey(KeyClass keyClass, std::uint8_t code)
        : m_class(keyClass)
        , m_code(code)
    {
    }

    KeyClass m_class = KeyClass::Refused;
    std::uint8_t m_code = 0;
};

} // namespace tidemark
