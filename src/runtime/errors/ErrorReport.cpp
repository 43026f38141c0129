/*
 * Builds an error report by appending table texts and hexadecimal numbers to a fixed buffer, which
 * is returned by value.
 */
#include "runtime/errors/ErrorReport.h"

#include "runtime/errors/MessageTable.h"
#include "runtime/errors/RuntimeError.h"

#include <algorithm>
#include <cstring>

namespace tidemark {

namespace {

constexpr std::string_view LineEnd = "\r\n";

// Four upper-case hexadecimal digits.
void appendHex4(ReportText& out, std::uint16_t value)
{
    constexpr std::string_view Digits = "0123456789ABCDEF";
    std::array<char, 4> digits{};
    // Fills from the right, lowest four bits first: 0E3Fh yields F, 3, E, 0 and reads "0E3F".
    for (int i = 3; i >= 0; --i) {
        digits[static_cast<std::size_t>(i)] = Digits[value & 0xF];
        value = static_cast<std::uint16_t>(value >> 4);
    }
    out.append(std::string_view(digits.data(), digits.size()));
}

} // namespace

void ReportText::append(std::string_view bytes)
{
    // Text beyond the capacity is dropped silently; m_size never exceeds Capacity, so the
    // subtraction cannot wrap.
    std::size_t count = std::min(bytes.size(), Capacity - m_size);
    std::memcpy(m_bytes.data() + m_size, bytes.data(), count);
    m_size += count;
}

ReportText ErrorReport::report(std::uint16_t code, std::uint16_t location)
{
    ReportText out;
    out.append(LineEnd);
    out.append(MessageTable::errorText(code));
    // Code 11 gives "Division by zero in module TIDEMARK at address 0E3F:" plus the location;
    // 9802h gives just "Out of memory".
    if (code < CodeStartupFirst) {
        if (code < 0x9400)
            out.append(*MessageTable::messageText(MessageTable::In));
        out.append(*MessageTable::messageText(MessageTable::Module));
        out.append(ModuleName);
        out.append(*MessageTable::messageText(MessageTable::AtAddress));
        appendHex4(out, CodeBase);
        out.append(":");
        appendHex4(out, location);
    }
    out.append(LineEnd);
    return out;
}

} // namespace tidemark
