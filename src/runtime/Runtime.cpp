#include "runtime/Runtime.h"

#include "platform/StandardStreams.h"
#include "runtime/errors/RuntimeError.h"
#include "runtime/startup/Signals.h"

namespace tidemark {

Runtime::Runtime(const Platform& platform)
    : m_terminal(platform.terminal)
    , m_streams(platform.streams)
    , m_clock(platform.clock)
    , m_screen(platform.streams, 80, 25)
    , m_lineInput(m_screen, platform.streams, platform.terminal)
    , m_channels(platform.files, m_screen, platform.startDirectory)
{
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
    FileChannel* channel = m_statement.printChannel;
    m_statement.printChannel = nullptr;
    if (channel && channel->isDevice()) {
        try {
            channel->flushBuffer();
        } catch (const RuntimeError&) {
            // The statement is being given up because of an earlier error; that one is reported.
        }
    }
}

void Runtime::checkStopRequest()
{
    Signals::checkStopRequest();
}

} // namespace tidemark
