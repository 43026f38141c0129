#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tidemark {

// The bytes of one report, in a buffer of fixed size: writing a report never allocates, so it
// works also when memory ran out.
class ReportText {
public:
    static constexpr std::size_t Capacity = 160;

    void append(std::string_view bytes);
    std::string_view view() const { return std::string_view(m_bytes.data(), m_size); }

private:
    std::array<char, Capacity> m_bytes{};
    std::size_t m_size = 0;
};

// The one-line report of a run-time error, byte for byte.
class ErrorReport {
public:
    static constexpr std::string_view ModuleName = "TIDEMARK";
    // The module's code base printed in every report: a fixed segment value, the same in every run.
    static constexpr std::uint16_t CodeBase = 0x0E3F;

    // CR LF, the text, " in " (below 9400h), "module ", the module name, " at address ", the code
    // base, ":", the location, CR LF; from 9800h on the text alone between the two line ends.
    static ReportText report(std::uint16_t code, std::uint16_t location);
};

} // namespace tidemark
