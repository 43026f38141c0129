#include "conversion/LineWriter.h"

#include "conversion/FieldLayout.h"
#include "conversion/FixedField.h"
#include "conversion/RecordLayout.h"
#include "runtime/Runtime.h"
#include "runtime/errors/RuntimeError.h"

#include <array>
#include <cstring>
#include <utility>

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

// Slots `first` to `last` - 1 of a record: the values of all its slots, and their cut counts.
struct SlotRun {
    const std::string_view* values = nullptr;
    std::uint64_t* cuts = nullptr;
    std::size_t first = 0;
    std::size_t last = 0;
};

// Where the values of a record may be read a chunk at a time: `bound` is the read range's
// readable bytes less Chunk - 1, so that a value of n bytes at offset d from `from` moves in
// chunks when d + n < bound (computed with wrap-around: see storeSlot).
// `pairBound` is the same for the values of slots that move two chunks whatever their length.
struct ReadRange {
    const char* from = nullptr;
    std::size_t bound = 0;
    std::size_t pairBound = 0;
};

template <std::size_t Chunk> constexpr ReadRange readRange(const char* from, std::size_t readable)
{
    return {from, readable >= Chunk ? readable - (Chunk - 1) : 0,
        readable >= 2 * Chunk ? readable - (2 * Chunk - 1) : 0};
}

// One slot of a record over its image: the value moves in chunks of `Chunk` bytes to its place in
// the slot (the start, or the end less its length when right-aligned), then one more chunk from
// the image at the value's end puts back the bytes after it that the value's last chunk brought
// along. The slot starts `offset` bytes after `origin` in the output and in `image`. A value
// outside the read range moves byte-exactly; with `Contained` every value is within it, and none
// is checked. Called with constant places, it folds them in.
template <std::size_t Chunk, bool AlignsRight, bool Contained>
[[gnu::always_inline]] inline void storeSlot(std::uintptr_t origin, const std::uint8_t* image,
    std::size_t offset, std::size_t width, std::size_t rightMask, std::string_view value,
    std::uint64_t& cuts, ReadRange range)
{
    const char* from = value.data();
    const std::size_t length = value.size();
    const bool cut = width < length;
    const std::size_t moved = cut ? width : length;
    cuts += cut;
    std::size_t start = offset;
    if constexpr (AlignsRight)
        start += (width - moved) & rightMask;
    std::uint8_t* to = reinterpret_cast<std::uint8_t*>(origin + start);
    const std::size_t at
        = reinterpret_cast<std::uintptr_t>(from) - reinterpret_cast<std::uintptr_t>(range.from);
    // One compare: a value that starts before the read range and ends within it wraps below the
    // bound too, and its chunks read its own bytes and the range's only.
    if (width > Chunk && width <= 2 * Chunk) {
        // Two chunks of the value and two of the image after it, whatever its length: no branch
        // on the length.
        if (Contained || at + moved < range.pairBound) [[likely]] {
            moveChunk<Chunk>(to, from);
            moveChunk<Chunk>(to + Chunk, from + Chunk);
            moveChunk<Chunk>(to + moved, image + start + moved);
            moveChunk<Chunk>(to + moved + Chunk, image + start + moved + Chunk);
            return;
        }
    } else if (Contained || at + moved < range.bound) [[likely]] {
        moveChunk<Chunk>(to, from);
        if (moved > Chunk) {
            std::size_t done = Chunk;
            do {
                moveChunk<Chunk>(to + done, from + done);
                done += Chunk;
            } while (done < moved);
        }
        moveChunk<Chunk>(to + moved, image + start + moved);
        return;
    }
    FixedField::copyExactly(to, from, moved);
}

// Slots `first` to `last` - 1 of the record of `values`, over their image at `out`: the image
// is copied first, then each slot is stored over it. The stores run in slot order, so a chunk
// that reaches into the next slot is overwritten by that slot's own stores; nothing is written
// two chunks or more past the last slot's line end.
template <std::size_t Chunk, bool AlignsRight, bool Contained = false>
[[gnu::always_inline]] inline void storeOverImage(
    std::uint8_t* out, const RecordLayout& layout, const SlotRun& run, ReadRange range)
{
    const SlotPlace* places = layout.places().data();
    const std::uint8_t* image = layout.image().data();
    const std::size_t base = places[run.first].offset;
    const std::size_t bytes = layout.slotEnd(run.last - 1) - base;
    for (std::size_t at = 0; at < bytes; at += Chunk)
        moveChunk<Chunk>(out + at, image + base + at);
    // Where the record's start would be in the output: slot i goes to its offset from there.
    const std::uintptr_t origin = reinterpret_cast<std::uintptr_t>(out) - base;
    for (std::size_t i = run.first; i < run.last; ++i) {
        const SlotPlace place = places[i];
        storeSlot<Chunk, AlignsRight, Contained>(origin, image, place.offset, place.width,
            place.rightMask, run.values[i], run.cuts[i], range);
    }
}

// The whole record of the dialogue's layout over its image at `out`, its widths and places
// known when compiling: the moves of every slot unrolled, their offsets folded in.
template <std::size_t Chunk, bool Contained = false>
[[gnu::always_inline]] inline void storeDialogue(std::uint8_t* out, const RecordLayout& layout,
    const std::string_view* values, std::uint64_t* cuts, ReadRange range)
{
    const std::uint8_t* image = layout.image().data();
    constexpr std::size_t Chunks = (FieldLayout::RecordBytes + Chunk - 1) / Chunk;
    [&]<std::size_t... C>(std::index_sequence<C...>)
    {
        (moveChunk<Chunk>(out + C * Chunk, image + C * Chunk), ...);
    }
    (std::make_index_sequence<Chunks>{});
    constexpr auto Offsets = [] {
        std::array<std::size_t, FieldLayout::SlotCount> offsets{};
        std::size_t at = 0;
        for (std::size_t i = 0; i < FieldLayout::SlotCount; ++i) {
            offsets[i] = at;
            at += FieldLayout::Widths[i] + 2U;
        }
        return offsets;
    }();
    const std::uintptr_t origin = reinterpret_cast<std::uintptr_t>(out);
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (storeSlot<Chunk, false, Contained>(
             origin, image, Offsets[I], FieldLayout::Widths[I], 0, values[I], cuts[I], range),
            ...);
    }
    (std::make_index_sequence<FieldLayout::SlotCount>{});
}

// The slots of `run` over their image at `out`, with the chunks of a kernel; values among the
// `readable` bytes from `from` on move a chunk at a time.
using StoreRun = void (*)(std::uint8_t* out, const RecordLayout& layout, const SlotRun& run,
    const char* from, std::size_t readable);
// A whole record the same way; gives its bytes. Its arguments all go in registers.
using StoreRecord = RecordStore::Function;

template <bool AlignsRight>
void storeChunks16(std::uint8_t* out, const RecordLayout& layout, const SlotRun& run,
    const char* from, std::size_t readable)
{
    storeOverImage<16, AlignsRight>(out, layout, run, readRange<16>(from, readable));
}

template <bool AlignsRight, bool Contained>
std::size_t recordChunks16(std::uint8_t* out, const RecordLayout& layout,
    const std::string_view* values, std::uint64_t* cuts, const char* from, std::size_t readable)
{
    storeOverImage<16, AlignsRight, Contained>(
        out, layout, {values, cuts, 0, layout.slotCount()}, readRange<16>(from, readable));
    return layout.recordBytes();
}

template <bool Contained>
std::size_t recordDialogue16(std::uint8_t* out, const RecordLayout& layout,
    const std::string_view* values, std::uint64_t* cuts, const char* from, std::size_t readable)
{
    storeDialogue<16, Contained>(out, layout, values, cuts, readRange<16>(from, readable));
    return FieldLayout::RecordBytes;
}

#if defined(__x86_64__)
template <bool AlignsRight>
__attribute__((target("avx2"))) void storeChunks32(std::uint8_t* out, const RecordLayout& layout,
    const SlotRun& run, const char* from, std::size_t readable)
{
    storeOverImage<32, AlignsRight>(out, layout, run, readRange<32>(from, readable));
}

template <bool AlignsRight, bool Contained>
__attribute__((target("avx2"))) std::size_t recordChunks32(std::uint8_t* out,
    const RecordLayout& layout, const std::string_view* values, std::uint64_t* cuts,
    const char* from, std::size_t readable)
{
    storeOverImage<32, AlignsRight, Contained>(
        out, layout, {values, cuts, 0, layout.slotCount()}, readRange<32>(from, readable));
    return layout.recordBytes();
}

template <bool Contained>
__attribute__((target("avx2"))) std::size_t recordDialogue32(std::uint8_t* out,
    const RecordLayout& layout, const std::string_view* values, std::uint64_t* cuts,
    const char* from, std::size_t readable)
{
    storeDialogue<32, Contained>(out, layout, values, cuts, readRange<32>(from, readable));
    return FieldLayout::RecordBytes;
}
#endif

StoreRun storeRun(StoreKernel kernel, const RecordLayout& layout)
{
#if defined(__x86_64__)
    if (kernel == StoreKernel::Chunks32)
        return layout.alignsRight() ? storeChunks32<true> : storeChunks32<false>;
#endif
    return layout.alignsRight() ? storeChunks16<true> : storeChunks16<false>;
}

std::size_t recordSlotBySlot(std::uint8_t* out, const RecordLayout& layout,
    const std::string_view* values, std::uint64_t* cuts, const char* from, std::size_t readable);

// The store of a whole record of `layout`; with `Contained`, for values that all lie within
// the readable bytes, which it does not check.
template <bool Contained> StoreRecord storeRecord(StoreKernel kernel, const RecordLayout& layout)
{
    if (layout.image().empty()) [[unlikely]]
        return recordSlotBySlot;
#if defined(__x86_64__)
    if (kernel == StoreKernel::Chunks32) {
        if (layout.isDialogue())
            return recordDialogue32<Contained>;
        return layout.alignsRight() ? recordChunks32<true, Contained>
                                    : recordChunks32<false, Contained>;
    }
#endif
    if (layout.isDialogue())
        return recordDialogue16<Contained>;
    return layout.alignsRight() ? recordChunks16<true, Contained>
                                : recordChunks16<false, Contained>;
}

// A run of slots that ends too close to the end of the block's room is stored here first, where
// it is not longer than this less the chunks' slack.
constexpr std::size_t ScratchBytes = 1024;

// The bytes past a run of slots that a kernel's stores may write: two chunks.
std::size_t chunkSlack(StoreKernel kernel)
{
    return kernel == StoreKernel::Chunks32 ? 64 : 32;
}

// One slot of the record of `values` at `out`, and its line end where it ends a line, moving
// bytes of the value and the slot only. Gives the bytes written.
std::size_t storeExactly(std::uint8_t* out, const RecordLayout& layout, std::size_t slot,
    const std::string_view* values, std::uint64_t* cuts)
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

// The slots of `run` at `out`, with chunkSlack(kernel) bytes of room after them; values among
// the `readable` bytes from `from` on move a chunk at a time. Gives the bytes of the slots.
std::size_t storeSlots(std::uint8_t* out, const RecordLayout& layout, const SlotRun& run,
    const char* from, std::size_t readable, StoreKernel kernel)
{
    if (layout.image().empty()) [[unlikely]] {
        std::uint8_t* at = out;
        for (std::size_t slot = run.first; slot < run.last; ++slot)
            at += storeExactly(at, layout, slot, run.values, run.cuts);
        return static_cast<std::size_t>(at - out);
    }
    storeRun(kernel, layout)(out, layout, run, from, readable);
    return layout.slotEnd(run.last - 1) - layout.places()[run.first].offset;
}

std::size_t recordSlotBySlot(std::uint8_t* out, const RecordLayout& layout,
    const std::string_view* values, std::uint64_t* cuts, const char*, std::size_t)
{
    std::uint8_t* at = out;
    for (std::size_t slot = 0; slot < layout.slotCount(); ++slot)
        at += storeExactly(at, layout, slot, values, cuts);
    return static_cast<std::size_t>(at - out);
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
    // Asked every time: the processor's features are read once, before the program starts.
    return runsHere(StoreKernel::Chunks32) ? StoreKernel::Chunks32 : StoreKernel::Chunks16;
}

RecordStore::RecordStore(const RecordLayout& layout, StoreKernel kernel)
    : m_checked(storeRecord<false>(kernel, layout))
    , m_contained(storeRecord<true>(kernel, layout))
{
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
        storeSlots(room.data(), layout, {values.data(), cuts.data(), first, count}, source.data(),
            source.size(), kernel);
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
        storeSlots(room.data(), layout, {values.data(), cuts.data(), first, last}, source.data(),
            source.size(), kernel);
    } else if (std::uint8_t scratch[ScratchBytes]; bytes + chunkSlack(kernel) <= ScratchBytes) {
        storeSlots(scratch, layout, {values.data(), cuts.data(), first, last}, source.data(),
            source.size(), kernel);
        std::memcpy(room.data(), scratch, bytes);
    } else {
        std::uint8_t* at = room.data();
        for (std::size_t slot = first; slot < last; ++slot)
            at += storeExactly(at, layout, slot, values.data(), cuts.data());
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
