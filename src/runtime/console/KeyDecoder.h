#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/console/BiosKey.h"

namespace tidemark {

// Turns the bytes a terminal sends for typed keys into the keyboard BIOS pairs of a PC keyboard:
// control bytes, ASCII and UTF-8 characters, escape sequences of cursor and function keys (the
// terminal's own terminfo strings first, then the xterm, VT220, rxvt and Linux console forms with
// their modifier parameters) and Esc used as the Alt prefix. It does no I/O and reads no clock:
// bytes come in with the time they arrived, and the caller asks for keys with the time now. Keys
// that a PC keyboard cannot produce are swallowed, never typed as their bytes.
class KeyDecoder {
public:
    // Terminfo key strings by capability name, for example "kcub1" -> "\033OD".
    using KeyStrings = std::map<std::string, std::string, std::less<>>;

    // How long a lone Esc waits for the rest of a sequence before it counts as the Esc key.
    static constexpr std::uint64_t EscapeDelayMs = 50;
    // How long the first bytes of a UTF-8 character wait for the rest of it.
    static constexpr std::uint64_t CharacterDelayMs = 1000;
    // What a typed character without a byte in the PC set becomes: Shift-F1, a key that the
    // line editor refuses with the bell.
    static constexpr BiosKey NoSuchCharacter = {0x54, 0x00};

    // The capability names whose strings the decoder understands.
    static std::span<const char* const> capabilityNames();

    // A key as the terminal sends it (a cursor, editing, function or control key), before it
    // becomes the PC keyboard's pair; its values are defined beside the decoder's tables.
    enum class TerminalKey : std::uint8_t;
    // A terminal key with its modifier bits: Shift 1, Alt 2, Ctrl 4, Meta 8.
    struct ModifiedKey {
        TerminalKey key{};
        std::uint8_t modifiers = 0;
    };

    explicit KeyDecoder(const KeyStrings& keyStrings = {});

    // One byte from the terminal, received at `nowMs`.
    void feed(std::uint8_t byte, std::uint64_t nowMs);
    // The next decoded key, if one is complete at `nowMs`.
    std::optional<BiosKey> next(std::uint64_t nowMs);
    // How many milliseconds from `nowMs` the bytes held back are decided (0 when a key is ready
    // or due now), or -1 when nothing is held back.
    int msUntilDecided(std::uint64_t nowMs) const;
    // Forgets every byte held back and every key not yet taken.
    void clear();

private:
    // The outcome of decoding from the start of the held bytes.
    struct Step {
        std::size_t length = 0; // bytes used; 0 when more bytes are needed
        std::optional<BiosKey> key = std::nullopt; // nothing when the bytes are swallowed
    };
    // A terminfo key string and the key it stands for.
    struct Sequence {
        std::string bytes;
        ModifiedKey key;
    };

    void decodePending(bool timedOut);
    Step decodeStep(std::string_view bytes, bool timedOut) const;
    Step decodeEscape(std::string_view bytes, bool timedOut) const;
    bool isDue(std::uint64_t nowMs) const;
    std::uint64_t heldDelayMs() const;

    std::vector<Sequence> m_sequences;
    std::optional<std::uint8_t> m_backspaceByte;
    std::string m_pending;
    std::uint64_t m_lastByteMs = 0;
    std::deque<BiosKey> m_keys;
};

} // namespace tidemark
