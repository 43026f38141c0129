#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/console/KeySource.h"
#include "runtime/console/LineEditor.h"
#include "runtime/console/ScreenFrame.h"

namespace tidemark {

class Screen;
class SignalSource;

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

// The prompted keyboard input statement: the prompt, the line editor fed from the key source,
// the splitting of the typed line into values and "Redo from start" until the line fits. Ctrl-C
// and Ctrl-Break at the prompt stop the program with "*Break*".
class LineInput {
public:
    LineInput(Screen& screen, KeySource& keys);

    // Where an interrupted key wait learns what the signal wanted: SIGTERM and SIGHUP end the
    // program, SIGINT is Ctrl-Break; without signals it waits again.
    void setSignals(SignalSource* signals) { m_signals = signals; }

    void keyboardInput(std::string_view prompt, const InputDescription& description);
    // Whether values of an accepted line wait for the read statement.
    bool hasTypedValues() const { return m_statementActive; }
    // The next prepared value, in item order.
    std::string nextTypedValue();
    // Ends the statement: values not taken are dropped.
    void endStatement();

    // Edits one line and gives it once Enter accepted it. Ctrl-C or Ctrl-Break ends the program;
    // the end of redirected input raises "Input past end of file".
    std::string_view editLine();
    const LineEditor& editor() const { return m_editor; }

private:
    bool splitLine(std::string_view line, std::size_t items);
    void prepareValue(std::string_view value);
    KeyRead waitForKey();
    bool interruptIsBreak();
    void showCursor(CursorShape shape);
    void discardTypeAhead();
    [[noreturn]] void breakProgram();

    Screen& m_screen;
    KeySource& m_keys;
    SignalSource* m_signals = nullptr;
    LineEditor m_editor;
    std::vector<std::string> m_values;
    std::size_t m_nextValue = 0;
    bool m_statementActive = false;
};

} // namespace tidemark
