#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tidemark {

// The texts of all messages by number: the error texts at 1000h + n, the messages of the
// run-time (8000h and up), the fatal and start-up texts (9000h and up) and the low-level fatal
// texts (9A00h and up).
class MessageTable {
public:
    static constexpr std::uint16_t RedoFromStart = 0x8000;
    static constexpr std::uint16_t HitAnyKey = 0x8007;
    static constexpr std::uint16_t In = 0x8008;
    static constexpr std::uint16_t Module = 0x800B;
    static constexpr std::uint16_t AtAddress = 0x800C;
    static constexpr std::uint16_t Break = 0x800D;
    static constexpr std::uint16_t UnprintableError = 0x10FF;

    // The text of a message number, or nothing when it has none.
    static std::optional<std::string_view> messageText(std::uint16_t number);
    // The text of a run-time error code: a code below 100h is the error number's text, any other
    // code its own message; "Unprintable error" where there is none.
    static std::string_view errorText(std::uint16_t code);
};

} // namespace tidemark
