#include "conversion/LineWriter.h"

#include "conversion/FixedField.h"
#include "conversion/RecordLayout.h"
#include "runtime/Runtime.h"
#include "runtime/errors/RuntimeError.h"

namespace tidemark {

namespace {

constexpr std::size_t MaxStringLength = 32767;

} // namespace

void LineWriter::beginWrite(int number)
{
    Channel* channel = &m_runtime.channels().openedChannel(number);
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
        m_runtime.outputTarget().targetPutString(lineEndText(end));
    endPrint();
}

void LineWriter::printItem(std::string_view text)
{
    makeRoom(text.size());
    if (!text.empty())
        m_runtime.outputTarget().targetPutString(text);
}

std::size_t LineWriter::putFixedLines(Channel& channel, const RecordLayout& layout,
    std::span<const std::string_view> values, std::size_t first, std::span<std::uint64_t> cuts,
    std::span<const char> source)
{
    std::span<std::uint8_t> room = channel.lineRoom();
    const StoreBounds bounds{
        source.data(), source.data() + source.size(), room.data() + room.size()};
    std::span<const std::uint16_t> widths = layout.widths();
    std::uint8_t* out = room.data();
    auto putLine = [&](std::size_t slot) {
        std::size_t width = widths[slot];
        cuts[slot] += FixedField::storeInto(out, width, values[slot], bounds);
        out[width] = '\r';
        out[width + 1] = '\n';
        out += width + 2;
    };
    std::size_t slot = first;
    if (first == 0 && room.size() >= layout.recordBytes() + 16) {
        // The whole record fits, with room to spare: blanks over all of it first, then each
        // value over its slot and the line end after it.
        FixedField::fill(out, layout.recordBytes(), ' ');
        for (; slot < widths.size(); ++slot) {
            std::size_t width = widths[slot];
            cuts[slot] += FixedField::overlay(out, width, values[slot], bounds);
            out[width] = '\r';
            out[width + 1] = '\n';
            out += width + 2;
        }
    } else if (first == 0 && room.size() >= layout.recordBytes()) {
        // The whole record fits: no line needs its own check.
        for (; slot < widths.size(); ++slot)
            putLine(slot);
    } else {
        for (; slot < widths.size(); ++slot) {
            if (static_cast<std::size_t>(room.data() + room.size() - out) < widths[slot] + 2U)
                break;
            putLine(slot);
        }
    }
    if (slot != first)
        channel.commit(static_cast<std::size_t>(out - room.data()));
    return slot;
}

std::size_t LineWriter::putShapedSlots(Channel& channel, const RecordLayout& layout,
    std::span<const std::string_view> values, std::size_t first, std::span<std::uint64_t> cuts,
    std::span<const char> source)
{
    std::span<std::uint8_t> room = channel.lineRoom();
    const StoreBounds bounds{
        source.data(), source.data() + source.size(), room.data() + room.size()};
    std::uint8_t* out = room.data();
    const bool wholeRecord = first == 0 && room.size() >= layout.recordBytes();
    const std::string_view lineEnd = lineEndText(layout.lineEnd());
    const bool everySlot = layout.lines() == LineShape::Field;
    const std::size_t last = layout.slotCount() - 1;
    std::size_t slot = first;
    for (; slot <= last; ++slot) {
        const Slot& shape = layout.slot(slot);
        std::size_t tail = everySlot || slot == last ? lineEnd.size() : 0;
        if (!wholeRecord
            && static_cast<std::size_t>(room.data() + room.size() - out) < shape.width + tail)
            break;
        cuts[slot] += FixedField::storeInto(
            out, shape.width, shape.align, shape.pad, values[slot], bounds);
        out += shape.width;
        for (std::size_t i = 0; i < tail; ++i)
            *out++ = static_cast<std::uint8_t>(lineEnd[i]);
    }
    if (slot != first)
        channel.commit(static_cast<std::size_t>(out - room.data()));
    return slot;
}

void LineWriter::putShapedSlot(
    Channel& channel, const RecordLayout& layout, std::size_t slot, std::string_view bytes)
{
    channel.writeBytes(bytes);
    if (layout.lines() == LineShape::Field || slot + 1 == layout.slotCount())
        channel.writeBytes(lineEndText(layout.lineEnd()));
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
