#include "conversion/LineWriter.h"

#include "runtime/Runtime.h"
#include "runtime/errors/RuntimeError.h"

#include <algorithm>
#include <cstring>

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

std::size_t LineWriter::putFixedLines(Channel& channel, std::span<const std::uint16_t> widths,
    std::span<const std::string_view> values, std::size_t first)
{
    std::span<std::uint8_t> room = channel.lineRoom();
    std::uint8_t* out = room.data();
    std::uint8_t* const end = out + room.size();
    std::size_t slot = first;
    for (; slot < widths.size(); ++slot) {
        std::size_t width = widths[slot];
        if (static_cast<std::size_t>(end - out) < width + 2)
            break;
        std::string_view value = values[slot];
        std::size_t length = std::min(value.size(), width);
        if (length != 0)
            std::memcpy(out, value.data(), length);
        std::memset(out + length, ' ', width - length);
        out[width] = '\r';
        out[width + 1] = '\n';
        out += width + 2;
    }
    if (slot != first)
        channel.commitLines(static_cast<std::size_t>(out - room.data()));
    return slot;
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
