#include "runtime/console/LineInput.h"

#include "platform/StandardStreams.h"
#include "platform/Terminal.h"
#include "runtime/console/Screen.h"
#include "runtime/console/ValueExtractor.h"
#include "runtime/errors/MessageTable.h"
#include "runtime/errors/ProgramEnd.h"
#include "runtime/errors/RuntimeError.h"
#include "runtime/startup/Signals.h"

namespace tidemark {

namespace {

constexpr std::size_t LineCapacity = 255;
constexpr int EndOfInput = -1;

} // namespace

LineInput::LineInput(Screen& screen, StandardStreams& streams, Terminal* terminal)
    : m_screen(screen)
    , m_streams(streams)
    , m_terminal(terminal)
{
}

void LineInput::keyboardInput(std::string_view prompt, const InputDescription& description)
{
    std::size_t items = description.itemCount > 0 ? description.itemCount - 1u : 0u;
    for (;;) {
        m_screen.putString(prompt);
        if (!(description.options & InputDescription::NoQuestionMark))
            m_screen.putString("? ");
        std::string line = editLine();
        if (!(description.options & InputDescription::NoLineEnd))
            m_screen.inputLineEnd();

        m_values.clear();
        bool fits = true;
        std::size_t position = 0;
        for (std::size_t item = 0; item < items && fits; ++item) {
            try {
                ExtractedValue extracted = extractValue(line, position);
                m_values.emplace_back(extracted.value);
                bool last = item + 1 == items;
                if (last ? extracted.next != 0 : extracted.next != ',')
                    fits = false;
                position = extracted.nextPosition + 1;
            } catch (const RuntimeError& error) {
                // The one recovery from a run-time error: its message, then a new attempt.
                m_screen.newLine();
                if (auto text
                    = MessageTable::messageText(static_cast<std::uint16_t>(0x1000 + error.code())))
                    m_screen.putString(*text);
                fits = false;
            }
        }
        if (fits)
            break;
        m_values.clear();
        m_screen.newLine();
        m_screen.putString(*MessageTable::messageText(MessageTable::RedoFromStart));
        m_screen.newLine();
    }
    m_nextValue = 0;
    m_statementActive = true;
}

std::string LineInput::nextTypedValue()
{
    if (m_nextValue >= m_values.size())
        return {};
    return std::move(m_values[m_nextValue++]);
}

void LineInput::endStatement()
{
    m_values.clear();
    m_nextValue = 0;
    m_statementActive = false;
}

int LineInput::readKeyByte()
{
    if (m_screen.inputRedirected()) {
        for (;;) {
            if (int byte = signalKey(); byte >= 0)
                return byte;
            int byte = m_streams.readInputByte();
            if (byte != StandardStreams::Interrupted)
                return byte;
        }
    }
    if (!m_terminal)
        return EndOfInput;
    m_screen.flush();
    for (;;) {
        if (int byte = signalKey(); byte >= 0)
            return byte;
        int byte = m_terminal->readByte(-1);
        if (byte >= 0)
            return byte;
        if (byte == Terminal::Closed)
            return EndOfInput;
    }
}

int LineInput::signalKey()
{
    // SIGTERM or SIGHUP end the program at once; SIGINT at a prompt is Ctrl-Break.
    Signals::checkStopRequest();
    return Signals::takeInterrupt() ? 0x03 : -1;
}

void LineInput::enterCharacter(std::string& text, std::uint8_t byte)
{
    if (text.size() >= LineCapacity) {
        m_screen.consoleOut("\a");
        return;
    }
    text += static_cast<char>(byte);
    m_screen.putChar(byte);
}

std::string LineInput::editLine()
{
    std::string text;
    // A SIGINT that came before the prompt waits is not a Ctrl-Break.
    Signals::clearInterrupt();
    m_screen.setEditorActive(true);
    m_screen.setEditorEcho(true);
    for (;;) {
        int byte = readKeyByte();
        if (byte == EndOfInput) {
            m_screen.setEditorEcho(false);
            m_screen.setEditorActive(false);
            raiseError(ErrInputPastEnd);
        }
        auto key = static_cast<std::uint8_t>(byte);
        if (key == 0x0D)
            break;
        if (key == 0x03) {
            m_screen.setEditorEcho(false);
            m_screen.setEditorActive(false);
            breakProgram();
        }
        if ((key == 0x08 || key == 0x7F) && !m_screen.inputRedirected()) {
            if (!text.empty()) {
                text.pop_back();
                m_screen.setCursor(m_screen.cursorRow(), m_screen.cursorColumn() - 1);
                m_screen.putChar(' ');
                m_screen.setCursor(m_screen.cursorRow(), m_screen.cursorColumn() - 1);
            }
            continue;
        }
        if (key < 0x20 && key != 0x01 && key != 0x04 && !(key >= 0x0F && key <= 0x11) && key != 0x13
            && !(key >= 0x16 && key <= 0x1A))
            continue;
        enterCharacter(text, key == 0 ? 0xFE : key);
    }
    m_screen.setEditorEcho(false);
    if (m_screen.outputRedirected())
        m_screen.putString(text);
    m_screen.setEditorActive(false);
    return text;
}

void LineInput::breakProgram()
{
    m_screen.consoleOut(*MessageTable::messageText(MessageTable::Break));
    throw ProgramEnd(CodeBreak);
}

} // namespace tidemark
