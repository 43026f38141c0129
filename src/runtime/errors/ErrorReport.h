#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tidemark {

// The one-line report of a run-time error, byte for byte.
class ErrorReport {
public:
    static constexpr std::string_view ModuleName = "TIDEMARK";
    // The module's code base printed in every report: a fixed segment value, the same in every run.
    static constexpr std::uint16_t CodeBase = 0x0E3F;

    // CR LF, the text, " in " (below 9400h), "module ", the module name, " at address ", the code
    // base, ":", the location, CR LF; from 9800h on the text alone between the two line ends.
    static std::string reportBytes(std::uint16_t code, std::uint16_t location);
    // Four upper-case hexadecimal digits.
    static std::string hex4(std::uint16_t value);
};

} // namespace tidemark
