#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tidemark {

// The RFC 4180 writing of values, read back the same by every common CSV reader: a value is
// quoted when it holds a comma, a double quote, a CR or an LF, or begins or ends with a blank or
// a tab (which some readers strip), and a quote in it is doubled. A row is its values with commas
// between them and CR LF after it; a row of one empty value is written "" so that it is not read
// back as an empty line, which is no row.
namespace CsvWriter {

// The most bytes that a value of `size` bytes takes when written.
constexpr std::size_t maxFieldBytes(std::size_t size)
{
    return 2 * size + 2;
}

bool needsQuotes(std::string_view value);
// Whether `bytes` hold a comma, a double quote, a CR or an LF: what makes a value quoted
// wherever it stands.
bool holdsSpecial(std::string_view bytes);
// Whether a blank or a tab begins or ends a value that is not empty.
inline bool hasOuterBlank(std::string_view value)
{
    auto blank = [](char byte) { return byte == ' ' || byte == '\t'; };
    return !value.empty() && (blank(value.front()) || blank(value.back()));
}
// Writes `value` at `out`, which has room for maxFieldBytes(value.size()); gives the bytes
// written.
std::size_t writeField(char* out, std::string_view value);
// The text of a row of `values` values whose fields, with the commas between them, are written
// as `fields`: the same, but "" for a row of one empty value.
std::string_view rowText(std::string_view fields, std::size_t values);
// Appends one field, one row.
void appendField(std::string& out, std::string_view value);
void appendRow(std::string& out, std::span<const std::string_view> values);
void appendRow(std::string& out, std::span<const std::string> values);

} // namespace CsvWriter

} // namespace tidemark
