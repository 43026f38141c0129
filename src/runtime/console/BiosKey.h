#pragma once

#include <cstdint>

namespace tidemark {

// One key as the PC keyboard BIOS reports it: the key's scan code and the character code it
// produced. Keys without a character (cursor keys, function keys, Alt-letters) have character
// code 00h; Ctrl-Break is the pair 00h/00h.
struct BiosKey {
    std::uint8_t scanCode = 0;
    std::uint8_t charCode = 0;

    bool operator==(const BiosKey&) const = default;
};

} // namespace tidemark
