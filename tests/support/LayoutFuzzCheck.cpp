/*
 * Turns one byte string into a record layout plus input data and tests the record loop against
 * itself, returning an empty string or a description of the first mismatch. The leading bytes
 * become a plan, and what they leave over is the data to convert. The layout is first written out
 * as layout file text and parsed back, which must give the same slots. The data then goes through
 * the loop by the fast path and by the general path alone, first leniently and then strictly. Both
 * paths must agree in every observed result, and the strict run is finally measured against the
 * lenient one kept from the first pass.
 */
#include "support/LayoutFuzzCheck.h"

#include "conversion/LayoutFile.h"
#include "conversion/RecordLoop.h"
#include "platform/twins/ManualClock.h"
#include "platform/twins/MemoryHostFiles.h"
#include "platform/twins/MemoryStandardStreams.h"
#include "runtime/Runtime.h"
#include "runtime/errors/RuntimeError.h"
#include "support/MemoryRuntime.h"
#include "text/CsvWriter.h"

#include <string_view>
#include <vector>

namespace tidemark::test {

namespace {

// Must name the file that opening OUT.DAT in runLoop creates, since the output is fetched from the
// in-memory files by this path.
constexpr const char* OutputPath = "/mem/OUT.DAT";

// What the layout bytes ask for.
struct Plan {
    RecordLayout layout;
    bool strict = false;
    bool csv = false;
    std::vector<std::size_t> chunks;
};

// The layout from the first bytes of the input, which it consumes: a byte for the count of
// slots and the shape, then two bytes a slot (width, alignment and pad). The pads are a blank,
// a zero, or a byte that the data may hold too.
Plan planFrom(std::span<const std::uint8_t>& input)
{
    // Advances the caller's span as well, and gives 0 once the bytes run out, so an empty input
    // still makes a plan: one blank-padded, left-aligned slot of width 1.
    auto next = [&]() -> std::uint8_t {
        if (input.empty())
            return 0;
        std::uint8_t byte = input.front();
        input = input.subspan(1);
        return byte;
    };
    std::uint8_t head = next();
    std::size_t count = 1 + head % 12;
    std::uint8_t shape = next();
    std::vector<Slot> slots;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t width = next();
        std::uint8_t placing = next();
        Slot slot;
        slot.width = static_cast<std::uint16_t>(1 + width % 24);
        slot.align = placing & 1 ? SlotAlign::Right : SlotAlign::Left;
        constexpr char Pads[] = {' ', '0', ' ', '*', 'a', ','};
        // The pad index and the name flags share bits. For example, placing 83h aligns right,
        // picks 65 % 6 = 5, the comma, and sets the plain name. Comma pads and names holding a
        // comma make layoutText depend on correct quoting.
        slot.pad = Pads[(placing >> 1) % 6];
        if (placing & 0x80)
            slot.name = "s" + std::to_string(i) + (placing & 0x40 ? ", named" : "");
        slots.push_back(std::move(slot));
    }
    constexpr LineEnd Ends[] = {LineEnd::CrLf, LineEnd::Lf, LineEnd::None};
    Plan plan;
    // The result is dereferenced unchecked, so the ranges above (1 to 12 slots, widths 1 to 24)
    // must stay within what fromSlots accepts. The line end draws on bits that later choices
    // reuse: shape 35h gives Record, 26 % 3 = 2 for no line end, CSV on, and one-byte chunks.
    plan.layout
        = RecordLayout::fromSlots(std::move(slots))
              ->withShape(shape & 1 ? LineShape::Record : LineShape::Field, Ends[(shape >> 1) % 3]);
    plan.strict = (shape & 0x08) != 0;
    plan.csv = (shape & 0x10) != 0;
    switch ((shape >> 5) % 4) {
    case 0:
        plan.chunks = {512};
        break;
    case 1:
        plan.chunks = {1};
        break;
    case 2:
        plan.chunks = {7, 300, 2, 65536};
        break;
    default:
        plan.chunks = {65536};
        break;
    }
    return plan;
}

struct LoopRun {
    std::string output;
    int error = 0;
    RecordPosition position;
    std::uint64_t recordsWritten = 0;
    std::vector<std::uint64_t> cuts;

    // Compares the error state and the counters along with the bytes, so two paths that write the
    // same output but blame different fields still differ.
    bool operator==(const LoopRun& other) const
    {
        return output == other.output && error == other.error
            && position.line == other.position.line && position.record == other.position.record
            && position.field == other.position.field && position.detail == other.position.detail
            && recordsWritten == other.recordsWritten && cuts == other.cuts;
    }
};

LoopRun runLoop(std::string_view data, const Plan& plan, ReadPath path, bool strict)
{
    MemoryRuntime memory("/mem/IN.CSV", data, plan.chunks);
    MemoryHostFiles& files = memory.files;
    Runtime& runtime = memory.runtime;
    runtime.channels().openChannel("IN.CSV", ChannelMode::Input, -1, 1);
    runtime.channels().openChannel("OUT.DAT", ChannelMode::Output, -1, 2);
    // Has to be set on the input channel before the loop starts reading from it.
    if (plan.csv)
        runtime.channels().findChannel(1)->readEveryByte();
    RecordLoop loop(runtime, plan.layout, 1, 2, path);
    loop.setStrict(strict);
    loop.setCsv(plan.csv);
    LoopRun run;
    try {
        loop.run();
    } catch (const RuntimeError& error) {
        run.error = error.code();
    }
    // The results are gathered after a runtime error too, because a failed run is compared just
    // like a completed one. Other exception types are not caught here.
    run.position = loop.position();
    run.recordsWritten = loop.recordsWritten();
    run.cuts.assign(loop.cuts().begin(), loop.cuts().end());
    runtime.abandonStatement();
    runtime.channels().closeAll();
    // Read only after the channels are closed, so that anything closing still writes is included.
    // An absent file counts as empty output.
    run.output = files.file(OutputPath).value_or("");
    return run;
}

// The layout as a user writes it: the columns in a shuffled order, starts 1-based for an odd
// first width, blank cells where the default serves.
std::string layoutText(const RecordLayout& layout)
{
    // The first row always carries its start, 0 or 1, which is the only place where the text shows
    // the base. Widths 3, 5 and 2 give the starts 1 and 4, then a blank cell where 9 is left to
    // the default.
    bool oneBased = layout.width(0) % 2 == 1;
    std::string text = "pad,length,column,align,start\r\n";
    std::size_t start = oneBased ? 1 : 0;
    for (std::size_t i = 0; i < layout.slotCount(); ++i) {
        const Slot& slot = layout.slot(i);
        std::string pad = slot.pad == ' ' ? "" : std::string(1, slot.pad);
        CsvWriter::appendField(text, pad);
        text += "," + std::to_string(slot.width) + ",";
        CsvWriter::appendField(text, slot.name);
        text += slot.align == SlotAlign::Right ? ",right," : (i % 2 ? ",left," : ",,");
        text += i % 3 == 2 ? "" : std::to_string(start);
        text += "\r\n";
        start += slot.width;
    }
    return text;
}

} // namespace

std::string checkLayoutPaths(std::span<const std::uint8_t> input)
{
    Plan plan = planFrom(input);
    // Taken after planFrom has moved the span forward, so the layout bytes are not part of the
    // data.
    std::string_view data(reinterpret_cast<const char*>(input.data()), input.size());

    LayoutFile::Result parsed = LayoutFile::parse(layoutText(plan.layout));
    if (!parsed.layout)
        return "the layout written as a layout file is refused: " + parsed.problem.what;
    // The text describes slots only, so the line shape and line end are put back before comparing.
    if (!(parsed.layout->withShape(plan.layout.lines(), plan.layout.lineEnd()) == plan.layout))
        return "the layout file reads back as other slots";

    LoopRun lenient;
    // The lenient pass must come first, as the strict pass is judged against its stored result.
    for (bool strict : {false, true}) {
        LoopRun fast = runLoop(data, plan, ReadPath::Fast, strict);
        LoopRun general = runLoop(data, plan, ReadPath::GeneralOnly, strict);
        std::string rules = strict ? " (strict)" : "";
        if (!(fast == general)) {
            if (fast.output != general.output)
                return "the fast path writes other bytes than the general path" + rules;
            if (fast.error != general.error)
                return "the fast path ends with error " + std::to_string(fast.error)
                    + " where the general path gives " + std::to_string(general.error) + rules;
            if (fast.cuts != general.cuts)
                return "the fast path counts other cuts than the general path" + rules;
            // Reached when output, error and cuts agree, which leaves the position, its detail or
            // the count of records written.
            return "the fast path gives another position or detail than the general path" + rules;
        }
        // Holds for failed runs as well: an error must not leave part of a record behind.
        if (general.output.size() != general.recordsWritten * plan.layout.recordBytes())
            return "the output is not whole records of the layout" + rules;
        if (!strict) {
            lenient = general;
            continue;
        }
        if (general.error == 0
            || (general.error == lenient.error && lenient.error != 0
                && general.position.record == lenient.position.record)) {
            // Nothing strict refused before the end, or before the lenient run's own error.
            if (general.output != lenient.output)
                return "a strict run that refused nothing writes other bytes";
            for (std::uint64_t cut : lenient.cuts) {
                if (cut != 0 && general.error == 0)
                    return "a strict run succeeded where values were cut";
            }
        } else if (!lenient.output.starts_with(general.output)) {
            // The strict run stopped earlier, so its output must be a prefix: if it wrote two
            // 10-byte records where the lenient run wrote five, its 20 bytes must equal the
            // lenient run's first 20.
            return "a strict run that failed left what the lenient run did not write";
        }
        if (general.error == ErrFieldOverflow && general.position.detail.empty())
            return "a FIELD overflow without its detail";
    }
    return {};
}

} // namespace tidemark::test
