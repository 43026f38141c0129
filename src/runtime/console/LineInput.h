#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tidemark {

class Screen;
class StandardStreams;
class Terminal;

// The description of a keyboard question: the item count plus one, the option bits (bit 0: no
// "?" after the prompt, bit 1: no line end after Enter) and one kind byte per item (3: string).
struct InputDescription {
    static constexpr std::uint8_t NoQuestionMark = 0x01;
    static constexpr std::uint8_t NoLineEnd = 0x02;
    static constexpr std::uint8_t StringKind = 3;

    std::uint16_t itemCount = 2;
    std::uint8_t options = 0;
    std::array<std::uint8_t, 1> kinds{StringKind};
};

// The prompted keyboard input statement: the prompt, the line editor, the splitting of the typed
// line into values and "Redo from start" until the line fits.
class LineInput {
public:
    LineInput(Screen& screen, StandardStreams& streams, Terminal* terminal);

    void keyboardInput(std::string_view prompt, const InputDescription& description);
    // Whether values of an accepted line wait for the read statement.
    bool hasTypedValues() const { return m_statementActive; }
    // The next prepared value, in item order.
    std::string nextTypedValue();
    // Ends the statement: values not taken are dropped.
    void endStatement();

private:
    std::string editLine();
    int readKeyByte();
    // The key a signal stands for (03h for SIGINT), or -1; ends the program for SIGTERM, SIGHUP.
    int signalKey();
    void enterCharacter(std::string& text, std::uint8_t byte);
    [[noreturn]] void breakProgram();

    Screen& m_screen;
    StandardStreams& m_streams;
    Terminal* m_terminal = nullptr;
    std::vector<std::string> m_values;
    std::size_t m_nextValue = 0;
    bool m_statementActive = false;
};

} // namespace tidemark
