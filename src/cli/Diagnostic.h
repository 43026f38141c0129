#pragma once

#include "conversion/LayoutFile.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tidemark {

// The one line on standard error that tells why a conversion of the command-line face failed, in
// the form of the GNU tools, with the message text of the run-time error.
namespace Diagnostic {

// Where in the input the failing field begins (all 1-based), the field's name in the layout, and
// what the message alone would not say; either may be empty.
struct DataPosition {
    std::uint64_t line = 1;
    std::uint64_t record = 1;
    std::uint64_t field = 1;
    std::string_view name = {};
    std::string_view detail = {};
};

// "tidemark: INPUT:LINE: record R, field F (NAME): TEXT (DETAIL)", the name and the detail only
// where there are any; names are quoted as quoteName quotes them.
std::string dataError(std::string_view input, const DataPosition& position, std::uint16_t code);
// "tidemark: INPUT: record R, FIELD: TEXT (DETAIL)", for a fixed-width input, whose lines mean
// nothing; `field` is the slot's label ("field 3 (city)"), and the detail is left out when empty.
std::string recordError(std::string_view input, std::uint64_t record, std::string_view field,
    std::uint16_t code, std::string_view detail);
// Slot i (0-based) as a diagnostic names it: "field 3", or "field 3 (city)" with the layout's
// name quoted as quoteName quotes it, so that the line stays one line.
std::string slotLabel(const RecordLayout& layout, std::size_t i);
// "tidemark: OPERAND: TEXT", the operand as it was typed.
std::string fileError(std::string_view operand, std::uint16_t code);
// "tidemark: TEXT", for an error that belongs to no operand (memory).
std::string plainError(std::uint16_t code);
// What is wrong with a layout file, for the first line of its usage error:
// "FILE:LINE: WHAT 'VALUE' (DETAIL)", or "FILE: WHAT" for the file as a whole.
std::string layoutProblem(std::string_view file, const LayoutFile::Problem& problem);
// The first line of the usage error of a header that does not match the layout:
// "INPUT:LINE: field F of the header is 'FOUND', the layout names it 'NAME'".
std::string headerMismatch(std::string_view input, std::uint64_t line, std::size_t field,
    std::string_view found, std::string_view expected);
// The line that ends a run that cut values, or nothing when none was cut:
// "tidemark: warning: 37 values were cut to fit their slots (city: 31, notes: 6)", the most-cut
// slots first (equal counts in slot order), at most five of them, by name or as "field N".
std::string cutWarning(const RecordLayout& layout, std::span<const std::uint64_t> cuts);
// The line that ends an inference whose columns hold values longer than a slot can be, or
// nothing: "tidemark: warning: 2 columns hold values longer than 32767 bytes, the widest slot
// (notes: 40000, field 7: 33000)", the longest first (equal ones in column order), at most five.
std::string overlongWarning(
    std::size_t maxWidth, std::span<const std::pair<std::string, std::uint64_t>> columns);

} // namespace Diagnostic

} // namespace tidemark
