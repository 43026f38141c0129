#pragma once

#include "conversion/RecordLayout.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidemark {

// A layout file names the slots of a record: a CSV text (RFC 4180, UTF-8, CR LF or LF) whose
// first row names its columns in any order. The columns of the common fixed-width schema
// (column, start, length) are understood, so one schema serves this program and the CSV tools
// that read fixed-width files with it; align (left or right) and pad (one byte) may follow.
//
//     column,start,length,align,pad
//     name,0,25,,
//     amount,25,8,right,0
//
// column and length are required; a blank cell takes the default (unnamed, the next start, left,
// a blank). Starts are 0-based or 1-based, as the first row's start says, and each slot starts
// where the one before it ends: a gap or an overlap is an error. The file is read whole and
// parsed row by row, so no more than one row's cells are held beside the slots.
class LayoutFile {
public:
    // A layout file larger than this is refused unread: 10,000 slots take far less.
    static constexpr std::size_t MaxBytes = std::size_t{4} << 20;

    // The first fault of a layout file, on its 1-based line (0: the file as a whole). A message
    // reads WHAT, then the value quoted where there is one, then the detail in parentheses:
    // "bad length 'x'", "bad align 'up' (left or right)".
    struct Problem {
        std::uint64_t line = 0;
        std::string what;
        std::optional<std::string> value;
        std::string detail;
    };

    // A pad written as one character of several bytes of UTF-8, which only the fixed-width file's
    // character set can make one byte: its slot holds a blank until the caller converts it.
    struct CharacterPad {
        std::size_t slot = 0; // 0-based
        std::string character;
    };

    struct Result {
        std::optional<RecordLayout> layout;
        std::vector<CharacterPad> characterPads;
        Problem problem; // when there is no layout
    };

    // The slots of the layout file `text`, a field a line with CR LF (the caller gives the shape).
    // A pad is one byte; with `encoded` (the fixed-width file has a character set of its own)
    // it may be one character of UTF-8 instead.
    static Result parse(std::string_view text, bool encoded = false);

    // Whether two names are the same as a layout file's reader matches them: alike but for the
    // case of ASCII letters and the blanks and tabs around them. Column names, align words and a
    // header row's names against the slots' are all matched so.
    static bool sameName(std::string_view a, std::string_view b);
};

} // namespace tidemark
