#pragma once

#include "conversion/RecordLayout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tidemark {

class Channel;
class Runtime;
class Transcoder;

// Where the reverse conversion stands, for a diagnostic: the record (1-based, of the fixed-width
// file) and the field (1-based; 0 between records), and a detail where the error has one.
struct ReversePosition {
    std::uint64_t record = 0;
    std::size_t field = 0;
    std::string detail;
};

// The conversion the other way: records of the fixed-width file on the input channel become rows
// of RFC 4180 CSV on the output channel, one row per record. A value is its slot's bytes less the
// padding on the side away from its alignment (trailing pads of a left slot, leading pads of a
// right one), decoded from the character set where one is given. One 1Ah byte after the last
// record, a DOS end mark, is ignored; an input that ends inside a record, or a line end missing
// or wrong where the slots put one, is "Bad record length", and the output then holds the rows
// before it. A stop asked for by a signal ends the program between two rows.
//
// Every byte of the input is data (the caller opens it so), and the output is written through
// the channel as the forward conversion writes its lines, in the same 512-byte write-outs.
class ReverseLoop {
public:
    // `transcoder` may be nullptr: bytes as they stand. With `header`, the names of the slots
    // (the layout's, or field1, field2, ...) are the first row.
    ReverseLoop(Runtime& runtime, RecordLayout layout, Transcoder* transcoder, bool header,
        int inputNumber, int outputNumber);

    // Returns after the last record's row was written; raises on any error.
    void run();

    std::uint64_t recordsWritten() const { return m_recordsWritten; }
    const ReversePosition& position() const { return m_position; }

private:
    // The next record's bytes: a view into the input's buffer (consumed once its row is written)
    // or into the record gathered here; empty at the end of the data.
    std::string_view nextRecord(Channel& input, bool& inWindow);
    std::size_t gather(Channel& input);
    // The offset just past a slot's bytes and the line end that follows them, if any.
    std::size_t slotEnd(std::size_t slot) const;
    [[noreturn]] void badRecordLength(std::size_t field);
    void checkLineEnds(std::string_view record);
    void buildRow(std::string_view record);
    // The row of values as they stand (no character set), into the row buffer sized for it.
    void buildPlainRow(std::string_view record);
    // The same from two bitmaps of the whole record, where the layout allows them.
    void buildRowFromBits(std::string_view record);
    void appendValue(std::string_view value, bool first);
    void writeRow();

    Runtime& m_runtime;
    RecordLayout m_layout;
    Transcoder* m_transcoder = nullptr;
    bool m_header = false;
    int m_inputNumber = 0;
    int m_outputNumber = 0;
    // Each slot's offset in a record, and the pad byte as the fixed-width file holds it.
    std::vector<std::size_t> m_offsets;
    std::vector<char> m_pads;
    std::string_view m_lineEnd;
    std::vector<char> m_gathered;
    // The row in making, m_rowSize bytes of it.
    std::vector<char> m_row;
    std::size_t m_rowSize = 0;
    bool m_plainRows = false;
    std::size_t m_largestRow = 0;
    // Plain rows from bitmaps of the whole record, bit i of a word for byte i, 64 bytes a word:
    // the bytes that differ from the layout's image (its pads and line ends), and the bytes
    // that make a value quoted. Each slot's bits are at most one word wide.
    bool m_wholeRecord = false;
    struct SlotBits {
        std::size_t offset = 0;
        std::size_t word = 0; // offset / 64
        unsigned shift = 0; // offset % 64
        std::size_t width = 0;
        std::uint64_t mask = 0; // the low `width` bits
        bool comma = false; // a comma before its field
        bool left = false;
    };
    std::vector<SlotBits> m_slotBits;
    void (*m_classify)(const char* bytes, const std::uint8_t* image, std::size_t words,
        std::uint64_t* differ, std::uint64_t* special)
        = nullptr;
    std::vector<std::uint8_t> m_image;
    std::vector<std::uint64_t> m_differ;
    std::vector<std::uint64_t> m_special;
    std::string m_decoded;
    std::uint64_t m_recordsWritten = 0;
    ReversePosition m_position;
};

} // namespace tidemark
