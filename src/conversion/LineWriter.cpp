#include "conversion/LineWriter.h"

#include "conversion/FixedField.h"
#include "conversion/RecordLayout.h"
#include "runtime/Runtime.h"
#include "runtime/errors/RuntimeError.h"

#include <cstring>

namespace tidemark {

namespace {

constexpr std::size_t MaxStringLength = 32767;

// `Chunk` bytes from `from` to `to`, as one load and one store where the target has registers
// of that size.
template <std::size_t Chunk>
[[gnu::always_inline]] inline void moveChunk(std::uint8_t* to, const void* from)
{
    typedef unsigned char Bytes __attribute__((vector_size(Chunk), aligned(1)));
    Bytes chunk;
    std::memcpy(&chunk, from, Chunk);
    std::memcpy(to, &chunk, Chunk);
}

// Where the values of a record may be read a chunk at a time: `bound` is the read range's
// readable bytes less Chunk - 1, so that a value of n bytes at offset d from `from` moves in
// chunks when d + n < bound (computed with wrap-around: see storeOverImage).
struct ReadRange {
    const char* from = nullptr;
    std::size_t bound = 0;
};

template <std::size_t Chunk> constexpr ReadRange readRange(const char* from, std::size_t readable)
{
    return {from, readable >= Chunk ? readable - (Chunk - 1) : 0};
}

// Slots `first` to `last` - 1 of the record of `values`, over their image at `out`. The image
// is copied first. Then each value moves in chunks of `Chunk` bytes to its place in the slot (the
// start, or the end less its length when right-aligned), and one more chunk from the image at the
// value's end puts back the bytes after it that the value's last chunk brought along. The stores
// run in slot order, so a chunk that reaches into the next slot is overwritten by that slot's
// own stores; nothing is written Chunk bytes or more past the last slot's line end. A value
// outside the read range moves byte-exactly.
template <std::size_t Chunk, bool AlignsRight>
[[gnu::always_inline]] inline void storeOverImage(std::uint8_t* out, const RecordLayout& layout,
    std::size_t first, std::size_t last, std::span<const std::string_view> values,
    std::span<std::uint64_t> cuts, ReadRange range)
{
    const SlotPlace* places = layout.places().data();
    const std::uint8_t* image = layout.image().data();
    const std::size_t base = places[first].offset;
    const std::size_t bytes = layout.slotEnd(last - 1) - base;
    for (std::size_t at = 0; at < bytes; at += Chunk)
        moveChunk<Chunk>(out + at, image + base + at);
    // Where the record's start would be in the output: slot i goes to its offset from there.
    const std::uintptr_t origin = reinterpret_cast<std::uintptr_t>(out) - base;
    for (std::size_t i = first; i < last; ++i) {
        const SlotPlace place = places[i];
        const char* from = values[i].data();
        const std::size_t length = values[i].size();
        const std::size_t width = place.width;
        const bool cut = width < length;
        const std::size_t moved = cut ? width : length;
        cuts[i] += cut;
        std::size_t start = place.offset;
        if constexpr (AlignsRight)
            start += (width - moved) & place.rightMask;
        std::uint8_t* to = reinterpret_cast<std::uint8_t*>(origin + start);
        const std::size_t offset
            = reinterpret_cast<std::uintptr_t>(from) - reinterpret_cast<std::uintptr_t>(range.from);
        // One compare: a value that starts before the read range and ends within it wraps
        // below the bound too, and its chunks read its own bytes and the range's only.
        if (offset + moved < range.bound) [[likely]] {
            moveChunk<Chunk>(to, from);
            if (moved > Chunk) {
                std::size_t at = Chunk;
                do {
                    moveChunk<Chunk>(to + at, from + at);
                    at += Chunk;
                } while (at < moved);
            }
            moveChunk<Chunk>(to + moved, image + start + moved);
        } else {
            FixedField::copyExactly(to, from, moved);
        }
    }
}

template <bool AlignsRight>
void storeChunks16(std::uint8_t* out, const RecordLayout& layout, std::size_t first,
    std::size_t last, std::span<const std::string_view> values, std::span<std::uint64_t> cuts,
    const char* from, std::size_t readable)
{
    storeOverImage<16, AlignsRight>(
        out, layout, first, last, values, cuts, readRange<16>(from, readable));
}

#if defined(__x86_64__)
template <bool AlignsRight>
__attribute__((target("avx2"))) void storeChunks32(std::uint8_t* out, const RecordLayout& layout,
    std::size_t first, std::size_t last, std::span<const std::string_view> values,
    std::span<std::uint64_t> cuts, const char* from, std::size_t readable)
{
    storeOverImage<32, AlignsRight>(
        out, layout, first, last, values, cuts, readRange<32>(from, readable));
}
#endif

// A run of slots that ends too close to the end of the block's room is stored here first, where
// it is not longer than this less the chunks' slack.
constexpr std::size_t ScratchBytes = 1024;

// The bytes past a run of slots that a kernel's stores may write.
std::size_t chunkSlack(StoreKernel kernel)
{
    return kernel == StoreKernel::Chunks32 ? 32 : 16;
}

// One slot of the record of `values` at `out`, and its line end where it ends a line, moving
// bytes of the value and the slot only. Gives the bytes written.
std::size_t storeExactly(std::uint8_t* out, const RecordLayout& layout, std::size_t slot,
    std::span<const std::string_view> values, std::span<std::uint64_t> cuts)
{
    const Slot& shape = layout.slot(slot);
    cuts[slot] += FixedField::storeInto(out, shape.width, shape.align, shape.pad, values[slot]);
    std::size_t bytes = shape.width;
    if (layout.lines() == LineShape::Field || slot + 1 == layout.slotCount()) {
        for (char byte : lineEndText(layout.lineEnd()))
            out[bytes++] = static_cast<std::uint8_t>(byte);
    }
    return bytes;
}

// Slots `first` to `last` - 1 of the record of `values` at `out`, with chunkSlack(kernel) bytes
// of room after them; values among the `readable` bytes from `from` on move a chunk at a time.
// Gives the bytes of the slots.
std::size_t storeSlots(std::uint8_t* out, const RecordLayout& layout, std::size_t first,
    std::size_t last, std::span<const std::string_view> values, std::span<std::uint64_t> cuts,
    const char* from, std::size_t readable, StoreKernel kernel)
{
    if (layout.image().empty()) {
        std::uint8_t* at = out;
        for (std::size_t slot = first; slot < last; ++slot)
            at += storeExactly(at, layout, slot, values, cuts);
        return static_cast<std::size_t>(at - out);
    }
    const bool right = layout.alignsRight();
#if defined(__x86_64__)
    if (kernel == StoreKernel::Chunks32) {
        if (right)
            storeChunks32<true>(out, layout, first, last, values, cuts, from, readable);
        else
            storeChunks32<false>(out, layout, first, last, values, cuts, from, readable);
        return layout.slotEnd(last - 1) - layout.places()[first].offset;
    }
#endif
    if (right)
        storeChunks16<true>(out, layout, first, last, values, cuts, from, readable);
    else
        storeChunks16<false>(out, layout, first, last, values, cuts, from, readable);
    return layout.slotEnd(last - 1) - layout.places()[first].offset;
}

} // namespace

bool LineWriter::runsHere(StoreKernel kernel)
{
    switch (kernel) {
    case StoreKernel::Chunks16:
        return true;
    case StoreKernel::Chunks32:
#if defined(__x86_64__)
        return __builtin_cpu_supports("avx2");
#else
        break;
#endif
    }
    return false;
}

StoreKernel LineWriter::fastestStore()
{
    static const StoreKernel fastest
        = runsHere(StoreKernel::Chunks32) ? StoreKernel::Chunks32 : StoreKernel::Chunks16;
    return fastest;
}

std::size_t LineWriter::putRecord(std::uint8_t* out, const RecordLayout& layout,
    std::span<const std::string_view> values, std::span<std::uint64_t> cuts,
    std::span<const char> source, StoreKernel kernel)
{
    return storeSlots(out, layout, 0, layout.slotCount(), values, cuts, source.data(),
        source.empty() ? 0 : source.size() + ValueSlack, kernel);
}

std::size_t LineWriter::putSlots(Channel& channel, const RecordLayout& layout,
    std::span<const std::string_view> values, std::size_t first, std::span<std::uint64_t> cuts,
    std::span<const char> source)
{
    const std::size_t count = layout.slotCount();
    std::span<std::uint8_t> room = channel.lineRoom();
    if (first >= count || room.empty())
        return first;
    const std::size_t base = layout.places()[first].offset;
    const std::size_t rest = layout.recordBytes() - base;
    StoreKernel kernel = fastestStore();
    if (rest + chunkSlack(kernel) > room.size())
        kernel = StoreKernel::Chunks16;
    if (rest + chunkSlack(kernel) <= room.size()) {
        // The rest of the record fits, with room for the chunks past it.
        storeSlots(
            room.data(), layout, first, count, values, cuts, source.data(), source.size(), kernel);
        channel.commit(rest);
        return count;
    }
    // The slots that fit the block; stored in a scratch buffer where the block's room ends too
    // soon after them for the chunks.
    std::size_t last = first;
    while (last < count && layout.slotEnd(last) - base <= room.size())
        ++last;
    if (last == first)
        return first;
    const std::size_t bytes = layout.slotEnd(last - 1) - base;
    if (bytes + chunkSlack(kernel) <= room.size()) {
        storeSlots(
            room.data(), layout, first, last, values, cuts, source.data(), source.size(), kernel);
    } else if (std::uint8_t scratch[ScratchBytes]; bytes + chunkSlack(kernel) <= ScratchBytes) {
        storeSlots(
            scratch, layout, first, last, values, cuts, source.data(), source.size(), kernel);
        std::memcpy(room.data(), scratch, bytes);
    } else {
        std::uint8_t* at = room.data();
        for (std::size_t slot = first; slot < last; ++slot)
            at += storeExactly(at, layout, slot, values, cuts);
    }
    channel.commit(bytes);
    return last;
}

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
