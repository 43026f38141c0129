#pragma once

#include <cstdint>
#include <string_view>

namespace tidemark {

// Takes one value out of a text: the second stage of reading a field from a delimited file, and
// the splitting of a typed line. Shared by both, so it sits below both.
struct ExtractedValue {
    std::string_view value; // a view into the text
    std::uint8_t next = 0; // the character after the value and its blanks, 0 at the end
    std::size_t nextPosition = 0; // index of `next` in the text
};

// Blanks, tabs and line feeds before the value are skipped. A value that begins with a double
// quote runs to the next double quote or the end, kept exactly; any other runs to the next comma
// or the end, without its trailing blanks. A letter a-z as the next character is reported in upper
// case.
ExtractedValue extractValue(std::string_view text, std::size_t start);

} // namespace tidemark
