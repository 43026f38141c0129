#pragma once

#include "conversion/CsvReader.h"
#include "conversion/DelimitedReader.h"
#include "conversion/LineWriter.h"
#include "conversion/RecordLoop.h"
#include "conversion/SlotValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tidemark {

class Runtime;
class Transcoder;

// Finds the layout that fits every value of a delimited input and writes it as a layout file:
// the header column,start,length, then one row for each column of the longest row, with 0-based
// starts and the length of the column's longest value (at least 1, at most a slot's largest
// width), named by the header row or field1, field2, ... The input is read by rows: a row ends at
// a line end outside quotes. The file is CSV with CR LF, quoted as the reverse conversion quotes,
// so that the CSV tools that read fixed-width files with such a schema take it unchanged.
class LayoutInference {
public:
    struct Options {
        bool header = false; // the first row holds the names; its lengths do not count
        bool csv = false; // RFC 4180 rows instead of the BASIC rules
        Transcoder* transcoder = nullptr; // lengths in its bytes; nothing: bytes as they stand
    };

    // A column whose longest value is longer than a slot can be; its slot gets MaxWidth.
    struct Overlong {
        std::size_t column = 0; // 0-based
        std::uint64_t length = 0;
    };

    LayoutInference(Runtime& runtime, int inputNumber, int outputNumber, Options options);

    // Reads the whole input and writes the layout file; an input without a row raises 62
    // "Input past end of file", a value that the transcoder cannot take 5.
    void run();

    // Where the reading stands, for a diagnostic: the row is the record, the column the field.
    RecordPosition position() const;
    // The columns cut to the largest width, in column order, and their names.
    const std::vector<Overlong>& overlong() const { return m_overlong; }
    const std::string& columnName(std::size_t column) const { return m_names[column]; }

private:
    void readRows();
    void readCsvRows(Channel& input);
    // The limit on the columns of a row, before column `column` (0-based) is read.
    void checkColumns(std::size_t column);
    void take(std::size_t column, std::string_view value);
    void takeLength(std::size_t column, std::uint64_t length);
    void writeLayout();

    Runtime& m_runtime;
    int m_inputNumber = 0;
    int m_outputNumber = 0;
    Options m_options;
    DelimitedReader m_reader;
    CsvReader m_csvReader;
    SlotValue m_slotValue;
    LineWriter m_writer;
    std::string m_value;
    // The longest value of each column so far, and the names of the header row.
    std::vector<std::uint64_t> m_longest;
    std::vector<std::string> m_names;
    std::size_t m_headerColumns = 0;
    std::vector<Overlong> m_overlong;
    std::uint64_t m_row = 0;
    std::size_t m_column = 0;
    std::string m_detail;
    // The line where the data ended, for an input without a row.
    std::uint64_t m_endLine = 0;
};

} // namespace tidemark
