#include "runtime/Runtime.h"

#include "platform/StandardStreams.h"
#include "platform/Terminal.h"
#include "runtime/errors/ProgramEnd.h"
#include "runtime/errors/RuntimeError.h"

namespace tidemark {

namespace {

// The screen's size follows the terminal's at start; without a terminal it is 80x25.
Screen::Geometry startGeometry(Terminal* terminal)
{
    if (!terminal)
        return {};
    Terminal::Size size = terminal->size();
    return Screen::geometryForTerminal(size.rows, size.columns);
}

} // namespace

Runtime::Runtime(const Platform& platform)
    : Runtime(platform, startGeometry(platform.terminal))
{
}

Runtime::Runtime(const Platform& platform, Screen::Geometry geometry)
    : m_terminal(platform.terminal)
    , m_signals(platform.signals)
    , m_streams(platform.streams)
    , m_clock(platform.clock)
    , m_screen(platform.streams, geometry.columns, geometry.rows)
    , m_keySource(
          platform.terminal, platform.streams, platform.clock, !platform.streams.inputIsConsole())
    , m_lineInput(m_screen, m_keySource)
    , m_channels(
          platform.files, m_screen, platform.streams, platform.terminal, platform.startDirectory)
{
    // A gathered block whose host write fails is reported at the step that wrote it out.
    m_channels.gathering().setErrorState(&m_errorState);
    m_lineInput.setSignals(m_signals);
    if (m_signals)
        m_news = &m_signals->news();
    // A wait that the return from a stop (or a resize) woke paints the whole screen again at
    // once, whatever the program waits for.
    if (m_signals)
        m_signals->setResumeAction([this] { m_screen.flush(); });
}

Runtime::~Runtime()
{
    if (m_signals)
        m_signals->setResumeAction({});
}

OutputTarget& Runtime::outputTarget()
{
    if (m_statement.printChannel)
        return *m_statement.printChannel;
    return m_screen;
}

void Runtime::abandonStatement()
{
    m_statement.readChannel = nullptr;
    m_lineInput.endStatement();
    Channel* channel = m_statement.printChannel;
    m_statement.printChannel = nullptr;
    if (channel && channel->isDevice()) {
        try {
            channel->flushBuffer();
        } catch (const RuntimeError&) {
            // The statement is being given up because of an earlier error; that one is reported.
        }
    }
}

void Runtime::takeStopRequest()
{
    ProgramEnd::endIfStopAsked(m_signals);
    // The conversion waits for nothing, so it paints the screen again itself after a stop or a
    // resize, between two records.
    if (m_signals && m_signals->resizePending())
        m_screen.flush();
}

void Runtime::endProgram()
{
    m_errorState.pendingCode = 0;
    throw ProgramEnd(0);
}

} // namespace tidemark
