#include "runtime/errors/ErrorReport.h"

#include "runtime/errors/MessageTable.h"
#include "runtime/errors/RuntimeError.h"

#include <algorithm>
#include <cstring>

namespace tidemark {

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::uint16_t LowLevelFatalFirst = 0x9A00;

// Four upper-case hexadecimal digits.
void appendHex4(ReportText& out, std::uint16_t value)
{
    constexpr std::string_view Digits = "0123456789ABCDEF";
    std::array<char, 4> digits{};
    for (int i = 3; i >= 0; --i) {
        digits[static_cast<std::size_t>(i)] = Digits[value & 0xF];
        value = static_cast<std::uint16_t>(value >> 4);
    }
    out.append(std::string_view(digits.data(), digits.size()));
}

} // namespace

void ReportText::append(std::string_view bytes)
{
    std::size_t count = std::min(bytes.size(), Capacity - m_size);
    std::memcpy(m_bytes.data() + m_size, bytes.data(), count);
    m_size += count;
}

ReportText ErrorReport::report(std::uint16_t code, std::uint16_t location)
{
    ReportText out;
    out.append(LineEnd);
    out.append(MessageTable::errorText(code));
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

std::string ErrorReport::reportBytes(std::uint16_t code, std::uint16_t location)
{
    return std::string(report(code, location).view());
}

ReportText ErrorReport::lowLevelFatal(std::uint16_t number)
{
    ReportText out;
    out.append(LineEnd);
    out.append(*MessageTable::messageText(MessageTable::RunTimeError));
    if (auto text
        = MessageTable::messageText(static_cast<std::uint16_t>(LowLevelFatalFirst + number)))
        out.append(*text);
    return out;
}

std::string ErrorReport::lowLevelFatalBytes(std::uint16_t number)
{
    return std::string(lowLevelFatal(number).view());
}

} // namespace tidemark
