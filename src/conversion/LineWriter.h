#pragma once

#include "conversion/RecordLayout.h"
#include "runtime/files/Channel.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tidemark {

class Runtime;

// How the record stores move bytes: 16 at a time (SSE2 registers, or plain moves elsewhere), or
// 32 at a time (AVX2, chosen at run time where the processor has it).
enum class StoreKernel : std::uint8_t { Chunks16, Chunks32 };

// The print statement: beginWrite makes a file channel the target of the next print, printLine
// writes one string and a line end to the current target (the screen by default) and ends the
// statement.
class LineWriter {
public:
    explicit LineWriter(Runtime& runtime)
        : m_runtime(runtime)
    {
    }

    void beginWrite(int number);
    void printLine(std::string_view text);
    // The print statement with another line end than CR LF: a lone LF, or none at all.
    void printLine(std::string_view text, LineEnd end);
    // One item of a print statement that goes on, as PRINT #n, A$; does: the text without a line
    // end. A record line is its slots as items, the last one printed with its line end.
    void printItem(std::string_view text);

    // The slots `first` onwards of a record, each value stored into its slot (cut, aligned and
    // padded) and followed by its line end where one ends a line (after every slot, or after the
    // last one of a record line), straight into the output buffer of a channel that takes whole
    // lines, as far as they fit without a write-out: the same bytes as the print statements of
    // those slots; a value that is cut counts in its slot's `cuts`. Gives the first slot that
    // did not fit, or the slot count.
    // `source` holds the values, or is empty: stores may read past a value within it.
    std::size_t putSlots(Channel& channel, const RecordLayout& layout,
        std::span<const std::string_view> values, std::size_t first, std::span<std::uint64_t> cuts,
        std::span<const char> source = {});
    // Bytes past a record's end that a RecordStore may write (and that the next record or slot
    // overwrites), and bytes past a value's end that it may read.
    static constexpr std::size_t RecordSlack = 64;
    static constexpr std::size_t ValueSlack = 64;
    // Whether this processor runs `kernel`; the fastest kernel that it runs.
    static bool runsHere(StoreKernel kernel);
    static StoreKernel fastestStore();

    // A slot's bytes, stored already, and the line end that may follow them, to a channel that
    // takes whole lines, with the write-outs of the print statement that writes them.
    void putSlot(
        Channel& channel, const RecordLayout& layout, std::size_t slot, std::string_view bytes)
    {
        if (layout.isDefault())
            channel.writeLine(bytes);
        else
            putShapedSlot(channel, layout, slot, bytes);
    }

private:
    // putSlot of a layout other than the dialogue's shape.
    void putShapedSlot(
        Channel& channel, const RecordLayout& layout, std::size_t slot, std::string_view bytes);
    void makeRoom(std::size_t length);
    void endPrint();

    Runtime& m_runtime;
};

// The store of whole records of one layout by one kernel, chosen once for all of them. `put`
// stores the record of `values` at `out`, each value into its slot by the layout (cut, aligned
// and padded), the line ends in place: the bytes of putSlots. A value that is cut counts in its
// slot's `cuts`. Gives the record's byte count, layout.recordBytes(). `out` has recordBytes() +
// RecordSlack writable bytes; the bytes after the record are left undefined. The ValueSlack bytes
// after `source` are readable: a value within `source` is moved 16 or 32 bytes at a time; any
// other value (in a slot, a scanner's own storage), or every value where `source` is empty, is
// moved byte-exactly. `putContained` is `put` for values that all lie within the source they
// were scanned from (views into its window), which it does not check: every value moves in
// chunks. Both take the layout they were made for.
class RecordStore {
public:
    using Function = std::size_t (*)(std::uint8_t* out, const RecordLayout& layout,
        const std::string_view* values, std::uint64_t* cuts, const char* from,
        std::size_t readable);

    explicit RecordStore(
        const RecordLayout& layout, StoreKernel kernel = LineWriter::fastestStore());

    std::size_t put(std::uint8_t* out, const RecordLayout& layout,
        std::span<const std::string_view> values, std::span<std::uint64_t> cuts,
        std::span<const char> source) const
    {
        return m_checked(out, layout, values.data(), cuts.data(), source.data(),
            source.empty() ? 0 : source.size() + LineWriter::ValueSlack);
    }
    std::size_t putContained(std::uint8_t* out, const RecordLayout& layout,
        const std::string_view* values, std::uint64_t* cuts) const
    {
        return m_contained(out, layout, values, cuts, nullptr, 0);
    }

private:
    Function m_checked;
    Function m_contained;
};

// a followed by b, unchanged; above 32767 bytes in all raises 5.
std::string concatStrings(std::string_view a, std::string_view b);

} // namespace tidemark
