#pragma once

#include <array>
#include <cstdint>
#include <string>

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

} // namespace tidemark::test
