#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tidemark {

// One row of a small CSV text read whole, with the line on which it begins (1-based, as an
// editor counts lines), for the messages that name it.
struct CsvRow {
    std::uint64_t line = 1;
    std::vector<std::string> fields;
};

// The rows of `text` by the rules of CsvScanner (RFC 4180; empty lines are no rows).
std::vector<CsvRow> readCsvRows(std::string_view text);

} // namespace tidemark
