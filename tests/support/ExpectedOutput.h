#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/StepLocation.h"

namespace tidemark::test {

// What a run of the conversion writes, built from the parts users see, for tests to compare
// whole outputs byte for byte.

// The explanation as it reaches redirected standard output.
extern const std::string TitleOutput;

// The two questions with their answers echoed, as they reach redirected standard output.
std::string promptsOutput(const std::string& inputName, const std::string& baseName);

// The report of error `code` raised in the driver's call `call`.
std::string reportLine(std::uint16_t code, DriverCall call);

// One record's eight lines from its eight field values, each padded to its slot's width.
std::string record(const std::array<std::string, 8>& fields);

// Record lines of one length, every field unquoted and distinct, numbered from 100000.
std::string records(std::size_t count);
// Record lines of one length whose fields are numbered from 100 ("Name 100,P100,c100,...").
std::string numberedRecords(std::size_t count);
// Record lines "name N" followed by seven one-letter fields, N counting from 0.
std::string namedRecords(int count);

// The words that follow the error code in every report line.
inline constexpr std::string_view InModule = " in module TIDEMARK at address ";

// How many times `part` stands in `text`, overlaps included.
std::size_t countOf(std::string_view text, std::string_view part);

// Expects standard output to end with exactly these report lines and to hold no other.
void expectReports(const std::string& output, const std::string& reports);

// The print step at which byte `offset` of the output arrives.
DriverCall printCallOfOffset(std::size_t offset);

} // namespace tidemark::test
