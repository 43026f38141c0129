#include "runtime/errors/ErrorReport.h"

#include "runtime/errors/MessageTable.h"

namespace tidemark {

std::string ErrorReport::hex4(std::uint16_t value)
{
    constexpr std::string_view Digits = "0123456789ABCDEF";
    std::string out(4, '0');
    for (int i = 3; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = Digits[value & 0xF];
        value = static_cast<std::uint16_t>(value >> 4);
    }
    return out;
}

std::string ErrorReport::reportBytes(std::uint16_t code, std::uint16_t location)
{
    std::string out = "\r\n";
    out += MessageTable::errorText(code);
    if (code < 0x9800) {
        if (code < 0x9400)
            out += *MessageTable::messageText(MessageTable::In);
        out += *MessageTable::messageText(MessageTable::Module);
        out += ModuleName;
        out += *MessageTable::messageText(MessageTable::AtAddress);
        out += hex4(CodeBase);
        out += ':';
        out += hex4(location);
    }
    out += "\r\n";
    return out;
}

} // namespace tidemark
