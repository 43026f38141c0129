#pragma once

#include "conversion/LayoutFile.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tidemark {

// The one line on standard error that tells why a conversion of the command-line face failed, in
// the form of the GNU tools, with the message text of the run-time error.
namespace Diagnostic {

// Where in the input the failing field begins; all 1-based.
struct DataPosition {
    std::uint64_t line = 1;
    std::uint64_t record = 1;
    std::uint64_t field = 1;
};

// "tidemark: INPUT:LINE: record R, field F: TEXT"; names are quoted as quoteName quotes them.
std::string dataError(std::string_view input, const DataPosition& position, std::uint16_t code);
// "tidemark: INPUT: record R, FIELD: TEXT (DETAIL)", for a fixed-width input, whose lines mean
// nothing; `field` is the slot's label ("field 3 (city)"), and the detail is left out when empty.
std::string recordError(std::string_view input, std::uint64_t record, std::string_view field,
    std::uint16_t code, std::string_view detail);
// "tidemark: OPERAND: TEXT", the operand as it was typed.
std::string fileError(std::string_view operand, std::uint16_t code);
// "tidemark: TEXT", for an error that belongs to no operand (memory).
std::string plainError(std::uint16_t code);
// What is wrong with a layout file, for the first line of its usage error:
// "FILE:LINE: WHAT 'VALUE' (DETAIL)", or "FILE: WHAT" for the file as a whole.
std::string layoutProblem(std::string_view file, const LayoutFile::Problem& problem);

} // namespace Diagnostic

} // namespace tidemark
