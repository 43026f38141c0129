#pragma once

#include "conversion/RecordLayout.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tidemark {

class Channel;
class Runtime;

// The print statement: beginWrite makes a file channel the target of the next print, printLine
// writes one string and a line end to the current target (the screen by default) and ends the
// statement.
class LineWriter {
public:
    explicit LineWriter(Runtime& runtime)
        : m_runtime(runtime)
    {
    }

    void beginWrite(int number);
    void printLine(std::string_view text);
    // The print statement with another line end than CR LF: a lone LF, or none at all.
    void printLine(std::string_view text, LineEnd end);
    // One item of a print statement that goes on, as PRINT #n, A$; does: the text without a line
    // end. A record line is its slots as items, the last one printed with its line end.
    void printItem(std::string_view text);

    // The lines of the layout's slots `first` onwards, each value stored into its slot (cut, or
    // padded with blanks) and followed by CR LF, straight into the output buffer of a channel that
    // takes whole lines, as far as they fit without a write-out: the same bytes as the print
    // statements of those slots; a value that is cut counts in its slot's `cuts`. Gives the slot
    // of the first line that did not fit, or the slot count.
    std::size_t putFixedLines(Channel& channel, const RecordLayout& layout,
        std::span<const std::string_view> values, std::size_t first, std::span<std::uint64_t> cuts);

private:
    void makeRoom(std::size_t length);
    void endPrint();

    Runtime& m_runtime;
};

// a followed by b, unchanged; above 32767 bytes in all raises 5.
std::string concatStrings(std::string_view a, std::string_view b);

} // namespace tidemark
