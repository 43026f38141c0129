#include "runtime/console/LineInput.h"

#include <new>

#include "platform/SignalSource.h"

#include "runtime/console/Screen.h"
#include "runtime/errors/MessageTable.h"
#include "runtime/errors/ProgramEnd.h"
#include "runtime/errors/RuntimeError.h"
#include "text/ValueExtractor.h"

namespace tidemark {

namespace {

constexpr EditorKey BreakKey = EditorKey::edit(EditCode::Break);

} // namespace

LineInput::LineInput(Screen& screen, KeySource& keys)
    : m_screen(screen)
    , m_keys(keys)
    , m_editor(screen)
{
}

void LineInput::keyboardInput(std::string_view prompt, const InputDescription& description)
{
    std::size_t items = description.itemCount > 0 ? description.itemCount - 1u : 0u;
    for (;;) {
        m_screen.putString(prompt);
        if (!(description.options & InputDescription::NoQuestionMark)) {
            m_screen.putChar('?');
            m_screen.putChar(' ');
        }
        std::string_view line = editLine();
        if (!(description.options & InputDescription::NoLineEnd))
            m_screen.inputLineEnd();
        if (splitLine(line, items))
            break;
        // The prompt comes again where the cursor now stands, below the message.
        m_values.clear();
        m_screen.newLine();
        m_screen.putString(*MessageTable::messageText(MessageTable::RedoFromStart));
        m_screen.newLine();
    }
    // What follows may wait or work for long (a FIFO's open, a large conversion): the display
    // shows the hidden cursor and the line end before that, not a prompt that seems to wait.
    m_screen.flush();
    m_nextValue = 0;
    m_statementActive = true;
}

bool LineInput::splitLine(std::string_view line, std::size_t items)
{
    m_values.clear();
    m_values.reserve(items);
    std::size_t position = 0;
    for (std::size_t item = 0; item < items; ++item) {
        ExtractedValue extracted;
        try {
            // The one place that recovers from a run-time error: it is shown and the question
            // asked again.
            extracted = extractValue(line, position);
            prepareValue(extracted.value);
        } catch (const RuntimeError& error) {
            m_screen.newLine();
            m_screen.putString(MessageTable::errorText(error.code()));
            return false;
        }
        bool last = item + 1 == items;
        if (last ? extracted.next != 0 : extracted.next != ',')
            return false;
        position = extracted.nextPosition + 1;
    }
    return true;
}

void LineInput::prepareValue(std::string_view value)
{
    // The copy of a value is the statement's string: one that finds no room is "Out of string
    // space", which the splitting recovers from.
    try {
        m_values.emplace_back(value);
    } catch (const std::bad_alloc&) {
        raiseError(ErrOutOfStringSpace);
    }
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

std::string_view LineInput::editLine()
{
    m_editor.begin();
    // SIGINT is Ctrl-Break only while a prompt waits: one that came before (during the start-up,
    // say) is forgotten here.
    if (m_signals)
        m_signals->takeInterrupt();
    for (;;) {
        KeyRead read = waitForKey();
        if (read.status != KeyRead::Status::Key) {
            // Redirected input ended or failed, or the terminal went away: no more keys will
            // come.
            m_editor.stopAtInputEnd();
            showCursor(CursorShape::Hidden);
            raiseError(
                read.status == KeyRead::Status::InputFailed ? ErrDeviceIoError : ErrInputPastEnd);
        }
        LineEditor::Outcome outcome = m_editor.handleKey(read.key);
        if (outcome == LineEditor::Outcome::Break)
            breakProgram();
        if (outcome == LineEditor::Outcome::Accepted)
            break;
    }
    showCursor(CursorShape::Hidden);
    return m_editor.line().view();
}

KeyRead LineInput::waitForKey()
{
    for (;;) {
        // Characters typed ahead are drawn together once the typing pauses. Redirected input
        // cannot tell, so there they wait for a full group or a key that is not a character.
        if (!m_screen.inputRedirected() && m_editor.pendingCount() > 0 && !m_keys.keyWaiting())
            m_editor.enterPendingGroup();
        // A terminating signal that came before any wait could notice it ends the program here.
        ProgramEnd::endIfStopAsked(m_signals);
        showCursor(m_editor.line().insertMode ? CursorShape::Block : CursorShape::Underline);
        m_screen.flush();
        KeyRead read = m_keys.readEditorKey();
        showCursor(CursorShape::Hidden);
        if (read.status == KeyRead::Status::Interrupted) {
            if (interruptIsBreak())
                return {KeyRead::Status::Key, BreakKey};
            continue;
        }
        if (read.status == KeyRead::Status::HangUp)
            ProgramEnd::endIfStopAsked(m_signals);
        return read;
    }
}

bool LineInput::interruptIsBreak()
{
    // A terminating signal ends the program here; SIGINT is Ctrl-Break; anything else is no key.
    if (!m_signals)
        return false;
    ProgramEnd::endIfStopAsked(m_signals);
    return m_signals->takeInterrupt();
}

void LineInput::showCursor(CursorShape shape)
{
    if (m_editor.drawsCursor())
        m_screen.setCursorShape(shape);
}

void LineInput::discardTypeAhead()
{
    if (m_screen.inputRedirected())
        return;
    while (m_keys.keyWaiting()) {
        if (m_keys.readEditorKey().status != KeyRead::Status::Key)
            break;
    }
}

void LineInput::breakProgram()
{
    // The editor has put the cursor after the text; "*Break*" follows it on the same row.
    discardTypeAhead();
    m_screen.consoleOut(*MessageTable::messageText(MessageTable::Break));
    throw ProgramEnd(CodeBreak);
}

} // namespace tidemark
