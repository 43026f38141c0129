#include "conversion/LineWriter.h"

#include "runtime/Runtime.h"
#include "runtime/errors/RuntimeError.h"

#include <algorithm>
#include <cstring>

namespace tidemark {

namespace {

constexpr std::size_t MaxStringLength = 32767;

// Small block moves written out, since most lines and values are shorter than a library call
// costs: overlapping stores of 8 or 16 bytes cover any length without touching a byte outside.
template <std::size_t Size> inline void moveBlock(std::uint8_t* out, const void* in)
{
    unsigned char block[Size];
    std::memcpy(block, in, Size);
    std::memcpy(out, block, Size);
}

void copyBytes(std::uint8_t* out, const char* in, std::size_t count)
{
    if (count >= 16) {
        for (std::size_t done = 0; done + 16 < count; done += 16)
            moveBlock<16>(out + done, in + done);
        moveBlock<16>(out + count - 16, in + count - 16);
    } else if (count >= 8) {
        moveBlock<8>(out, in);
        moveBlock<8>(out + count - 8, in + count - 8);
    } else if (count >= 4) {
        moveBlock<4>(out, in);
        moveBlock<4>(out + count - 4, in + count - 4);
    } else if (count > 0) {
        out[0] = static_cast<std::uint8_t>(in[0]);
        out[count / 2] = static_cast<std::uint8_t>(in[count / 2]);
        out[count - 1] = static_cast<std::uint8_t>(in[count - 1]);
    }
}

void fillBlanks(std::uint8_t* out, std::size_t count)
{
    static constexpr char Blanks[16]
        = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (count >= 16) {
        for (std::size_t done = 0; done + 16 < count; done += 16)
            moveBlock<16>(out + done, Blanks);
        moveBlock<16>(out + count - 16, Blanks);
    } else if (count >= 8) {
        moveBlock<8>(out, Blanks);
        moveBlock<8>(out + count - 8, Blanks);
    } else if (count >= 4) {
        moveBlock<4>(out, Blanks);
        moveBlock<4>(out + count - 4, Blanks);
    } else if (count > 0) {
        out[0] = ' ';
        out[count / 2] = ' ';
        out[count - 1] = ' ';
    }
}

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

void LineWriter::printLine(std::string_view text, LineEnd end)
{
    if (end == LineEnd::CrLf) {
        printLine(text);
        return;
    }
    printItem(text);
    if (end == LineEnd::Lf)
        m_runtime.outputTarget().targetPutString("\n");
    endPrint();
}

void LineWriter::printItem(std::string_view text)
{
    makeRoom(text.size());
    if (!text.empty())
        m_runtime.outputTarget().targetPutString(text);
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
        copyBytes(out, value.data(), length);
        fillBlanks(out + length, width - length);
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
