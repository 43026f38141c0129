#include "conversion/LineWriter.h"

#include "runtime/Runtime.h"
#include "runtime/errors/RuntimeError.h"

namespace tidemark {

namespace {

constexpr std::size_t MaxStringLength = 32767;

} // namespace

void LineWriter::beginWrite(int number)
{
    Channel* channel = m_runtime.channels().findChannel(number);
    if (!channel)
        raiseError(ErrBadFileNameOrNumber);
    if (channel->mode() == ChannelMode::Input)
        raiseError(ErrBadFileMode);
    m_runtime.statement().printChannel = channel;
}

void LineWriter::printLine(std::string_view text)
{
    // Every line of the conversion's output passes here: a disk file takes it whole.
    StatementState& statement = m_runtime.statement();
    if (Channel* channel = statement.printChannel; channel && channel->takesWholeLines()) {
        statement.printChannel = nullptr;
        channel->writeLine(text);
        return;
    }
    makeRoom(text.size());
    OutputTarget& target = m_runtime.outputTarget();
    if (!text.empty())
        target.targetPutString(text);
    target.targetLineEnd();
    endPrint();
}

void LineWriter::makeRoom(std::size_t length)
{
    OutputTarget& target = m_runtime.outputTarget();
    unsigned width = target.targetWidth();
    if (target.isChannel() && width == 255)
        return;
    unsigned column = target.targetColumn();
    bool fits = length < 256 && column <= width && width - column >= length;
    if (!fits && column > 0)
        target.targetLineEnd();
}

void LineWriter::endPrint()
{
    Channel* channel = m_runtime.statement().printChannel;
    m_runtime.statement().printChannel = nullptr;
    if (channel && channel->isDevice())
        channel->flushBuffer();
}

std::string concatStrings(std::string_view a, std::string_view b)
{
    if (a.size() + b.size() > MaxStringLength)
        raiseError(ErrIllegalFunctionCall);
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a);
    out.append(b);
    return out;
}

} // namespace tidemark
