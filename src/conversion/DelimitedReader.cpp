#include "conversion/DelimitedReader.h"

#include "conversion/FixedField.h"
#include "runtime/Runtime.h"
#include "runtime/errors/RuntimeError.h"
#include "text/ValueExtractor.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tidemark {

namespace {

constexpr int EndOfData = Channel::EndOfData;
constexpr int Blank = 0x20;
constexpr int Quote = 0x22;
constexpr int Comma = 0x2C;
constexpr int CarriageReturn = 0x0D;
constexpr int LineFeed = 0x0A;

// The bytes that a field's loop treats otherwise than by keeping them; 1Ah too, since it may be
// the end of the data, which only readByte decides.
struct StopSet {
    std::array<std::uint8_t, 5> bytes{}; // repeated to fill up
    std::array<bool, 256> table{};
};

constexpr StopSet stopSet(std::array<std::uint8_t, 5> bytes)
{
    StopSet set{};
    set.bytes = bytes;
    for (std::uint8_t byte : bytes)
        set.table[byte] = true;
    return set;
}

constexpr StopSet UnquotedStops = stopSet({0x00, LineFeed, CarriageReturn, 0x1A, Comma});
constexpr StopSet QuotedStops = stopSet({0x00, 0x1A, Quote, Quote, Quote});

// The length of the run of bytes before the first byte of `stops`.
std::size_t runLength(std::span<const std::uint8_t> bytes, const StopSet& stops)
{
    std::size_t count = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time; most fields end within the first block.
    const __m128i stop0 = _mm_set1_epi8(static_cast<char>(stops.bytes[0]));
    const __m128i stop1 = _mm_set1_epi8(static_cast<char>(stops.bytes[1]));
    const __m128i stop2 = _mm_set1_epi8(static_cast<char>(stops.bytes[2]));
    const __m128i stop3 = _mm_set1_epi8(static_cast<char>(stops.bytes[3]));
    const __m128i stop4 = _mm_set1_epi8(static_cast<char>(stops.bytes[4]));
    for (; count + 16 <= bytes.size(); count += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + count));
        __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, stop0), _mm_cmpeq_epi8(block, stop1)),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, stop2), _mm_cmpeq_epi8(block, stop3)),
                _mm_cmpeq_epi8(block, stop4)));
        if (int mask = _mm_movemask_epi8(hits); mask != 0)
            return count + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    while (count < bytes.size() && !stops.table[bytes[count]])
        ++count;
    return count;
}

} // namespace

bool DelimitedReader::atEnd(int number)
{
    Channel* channel = m_runtime.channels().findChannel(number);
    if (!channel)
        raiseError(ErrBadFileNameOrNumber);
    if (channel->deviceCode() != DeviceCode::File)
        return channel->deviceAtEnd();
    if (channel->mode() == ChannelMode::Output)
        raiseError(ErrBadFileMode);
    if (!channel->hasFlag(ChannelFlags::MoreData))
        return true;
    if (channel->readByte() == EndOfData)
        return true;
    channel->unreadByte();
    return false;
}

void DelimitedReader::beginRead(int number)
{
    Channel* channel = m_runtime.channels().findChannel(number);
    if (!channel)
        raiseError(ErrBadFileNameOrNumber);
    if (channel->mode() == ChannelMode::Output)
        raiseError(ErrInputPastEnd);
    m_runtime.statement().readChannel = channel;
}

void DelimitedReader::readField(FixedField& target)
{
    storeFixedField(target, nextValue());
}

void DelimitedReader::readField(std::string& target)
{
    target = nextValue();
}

void DelimitedReader::endRead()
{
    m_runtime.statement().readChannel = nullptr;
    m_runtime.lineInput().endStatement();
}

std::string_view DelimitedReader::nextValue()
{
    if (m_runtime.lineInput().hasTypedValues()) {
        m_typedValue = m_runtime.lineInput().nextTypedValue();
        return m_typedValue;
    }
    Channel* channel = m_runtime.statement().readChannel;
    if (!channel)
        raiseError(ErrIllegalFunctionCall);
    std::string_view text = scanField(*channel);
    // Two shapes of text need no second pass. A text that starts with a quote and holds no
    // other has as its value all after that quote. A text of an unquoted field holds no comma,
    // so when it starts with nothing that extractValue skips, its value is the text without its
    // trailing blanks.
    if (!text.empty() && text.front() == '"') {
        if (text.find('"', 1) == std::string_view::npos)
            return text.substr(1);
        return extractValue(text, 0).value;
    }
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
        return extractValue(text, 0).value;
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

void DelimitedReader::spillWork()
{
    if (m_fieldText.size() + m_workFill > MaxFieldText)
        raiseError(ErrIllegalFunctionCall);
    m_fieldText.append(m_work.data(), m_workFill);
    m_workFill = 0;
}

std::string_view DelimitedReader::scanField(Channel& channel)
{
    m_fieldText.clear();
    m_workFill = 0;

    // Keeps the run of ordinary bytes that waits in the channel's buffer, up to the next byte of
    // `stops`, as the same number of readByte and keep calls would.
    auto keepRun = [&](const StopSet& stops) {
        std::span<const std::uint8_t> buffered = channel.bufferedInput();
        std::size_t count = runLength(buffered, stops);
        channel.consumeInput(count);
        const std::uint8_t* run = buffered.data();
        while (count > 0) {
            if (m_workFill == m_work.size())
                spillWork();
            std::size_t part = std::min(count, m_work.size() - m_workFill);
            std::memcpy(m_work.data() + m_workFill, run, part);
            m_workFill += part;
            run += part;
            count -= part;
        }
    };
    // A field that never filled the work area is handed out from it directly.
    auto fieldText = [&]() -> std::string_view {
        if (m_fieldText.empty())
            return {m_work.data(), m_workFill};
        spillWork();
        return m_fieldText;
    };

    // Most fields stand whole in the channel's buffer: no leading blank, no quote, no byte to
    // drop, and a comma or a carriage return behind them. Their text is the run itself, handed
    // out from the buffer without a copy; it stays valid until the next read from the channel.
    if (std::span<const std::uint8_t> buffered = channel.bufferedInput();
        !buffered.empty() && buffered[0] != Blank && buffered[0] != Quote) {
        std::size_t length = runLength(buffered, UnquotedStops);
        if (length + 1 < buffered.size() && length <= MaxFieldText) {
            std::uint8_t delimiter = buffered[length];
            std::string_view text(reinterpret_cast<const char*>(buffered.data()), length);
            if (delimiter == Comma) {
                channel.consumeInput(length + 1);
                return text;
            }
            if (delimiter == CarriageReturn && channel.deviceCode() == DeviceCode::File) {
                channel.consumeInput(length + (buffered[length + 1] == LineFeed ? 2 : 1));
                return text;
            }
        }
    }

    // Leading blanks; the data may not end before the field's first byte.
    int byte = channel.readByte();
    while (byte == Blank)
        byte = channel.readByte();
    if (byte == EndOfData)
        raiseError(ErrInputPastEnd);

    bool carriageReturn = false;
    if (byte == Quote) {
        keep(Quote);
        keepRun(QuotedStops);
        byte = channel.readByte();
        while (byte != EndOfData && byte != Quote) {
            if (byte != 0) {
                keep(static_cast<std::uint8_t>(byte));
                keepRun(QuotedStops);
            }
            byte = channel.readByte();
        }
    } else {
        for (;;) {
            if (byte == CarriageReturn) {
                carriageReturn = true;
                break;
            }
            if (byte == Comma)
                break;
            if (byte == LineFeed) {
                // A line feed does not end a field; a carriage return right after a run of them
                // is dropped with them.
                do
                    byte = channel.readByte();
                while (byte == LineFeed);
                if (byte == CarriageReturn)
                    byte = channel.readByte();
                if (byte == EndOfData)
                    break;
                continue;
            }
            if (byte != 0) {
                keep(static_cast<std::uint8_t>(byte));
                keepRun(UnquotedStops);
            }
            byte = channel.readByte();
            if (byte == EndOfData)
                break;
        }
        if (byte == Comma || byte == EndOfData)
            return fieldText();
    }

    if (!carriageReturn) {
        // After the closing quote, or after the data ended: blanks, then the delimiter.
        do
            byte = channel.readByte();
        while (byte == Blank);
        if (byte == CarriageReturn)
            carriageReturn = true;
        else if (byte != Comma && byte != EndOfData)
            channel.unreadByte();
    }
    if (carriageReturn && channel.deviceCode() == DeviceCode::File) {
        // A line feed right after the carriage return belongs to the same line end.
        byte = channel.readByte();
        if (byte != LineFeed && byte != EndOfData)
            channel.unreadByte();
    }
    return fieldText();
}

} // namespace tidemark
