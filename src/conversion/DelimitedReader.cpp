#include "conversion/DelimitedReader.h"

#include "conversion/FixedField.h"
#include "runtime/Runtime.h"
#include "runtime/errors/RuntimeError.h"
#include "text/ValueExtractor.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tidemark {

namespace {

constexpr int EndOfData = Channel::EndOfData;
constexpr std::uint8_t Blank = 0x20;
constexpr std::uint8_t Tab = 0x09;
constexpr std::uint8_t Quote = 0x22;
constexpr std::uint8_t Comma = 0x2C;
constexpr std::uint8_t CarriageReturn = 0x0D;
constexpr std::uint8_t LineFeed = 0x0A;
constexpr std::uint8_t EndOfFileMark = 0x1A;

// The length of the run of bytes before the first of `Stops`, sixteen bytes at a time where the
// run is long enough. The patterns are constants, so they cost nothing per call.
template <std::uint8_t... Stops>
inline std::size_t runLength(const std::uint8_t* bytes, std::size_t size)
{
    std::size_t count = 0;
#if defined(__SSE2__)
    for (; count + 16 <= size; count += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + count));
        __m128i hits = _mm_setzero_si128();
        ((hits
             = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(Stops))))),
            ...);
        if (int mask = _mm_movemask_epi8(hits); mask != 0)
            return count + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    while (count < size && ((bytes[count] != Stops) && ...))
        ++count;
    return count;
}

// The runs of ordinary bytes of the read statement's scan: an unquoted field's run ends at 00h,
// LF, CR, 1Ah or a comma, a quoted field's at 00h, 1Ah or the quote. 1Ah ends a run since it may
// be the end of the data, which only readByte decides.
inline std::size_t unquotedRun(std::span<const std::uint8_t> bytes)
{
    return runLength<0x00, LineFeed, CarriageReturn, EndOfFileMark, Comma>(
        bytes.data(), bytes.size());
}
inline std::size_t quotedRun(std::span<const std::uint8_t> bytes)
{
    return runLength<0x00, EndOfFileMark, Quote>(bytes.data(), bytes.size());
}

// The first byte from `bytes` on, before `end`, that is a control byte (below 20h) or `Extra`, or
// `end`: one unsigned minimum and two compares for sixteen bytes. A field's stops (00h, LF, CR,
// 1Ah) are all control bytes; a tab or another control byte that is found is data, and the
// caller goes on after it.
template <std::uint8_t Extra>
inline const std::uint8_t* findControlOr(const std::uint8_t* bytes, const std::uint8_t* end)
{
#if defined(__SSE2__)
    const __m128i highestControl = _mm_set1_epi8(0x1F);
    const __m128i extra = _mm_set1_epi8(static_cast<char>(Extra));
    for (; end - bytes >= 16; bytes += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, highestControl), block);
        __m128i hits = _mm_or_si128(control, _mm_cmpeq_epi8(block, extra));
        if (int mask = _mm_movemask_epi8(hits); mask != 0)
            return bytes + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    while (bytes < end && *bytes >= 0x20 && *bytes != Extra)
        ++bytes;
    return bytes;
}

// 00h, LF, CR and 1Ah: the control bytes that stop an unquoted field.
inline bool isFieldStop(std::uint8_t byte)
{
    constexpr std::uint32_t Stops
        = (1U << 0x00) | (1U << LineFeed) | (1U << CarriageReturn) | (1U << EndOfFileMark);
    return byte < 0x20 && ((Stops >> byte) & 1U) != 0;
}

// Counts the line ends among bytes read in a row: every LF, and every CR that no LF follows.
// `crPending` carries a CR whose next byte has not been seen yet.
void countLineEnds(std::span<const std::uint8_t> bytes, bool& crPending, std::uint64_t& lineEnds)
{
    for (std::uint8_t byte : bytes) {
        if (crPending && byte != LineFeed)
            ++lineEnds;
        crPending = byte == CarriageReturn;
        if (byte == LineFeed)
            ++lineEnds;
    }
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

void DelimitedReader::followStream(const Channel& channel)
{
    m_stream = &channel;
    m_lineEndStyle = channel.deviceCode() == DeviceCode::File ? LineEnds::Undecided : LineEnds::Dos;
    m_lineEnds = 0;
    m_fieldLine = 1;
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
    if (&channel != m_stream)
        followStream(channel);
    m_fieldLine = m_lineEnds + 1;
    m_fieldText.clear();
    m_workFill = 0;

    // Keeps the run of ordinary bytes that waits in the channel's buffer, up to the next stop
    // byte, as the same number of readByte and keep calls would; gives the run.
    auto keepRun = [&](bool quoted) {
        std::span<const std::uint8_t> buffered = channel.bufferedInput();
        std::size_t count = quoted ? quotedRun(buffered) : unquotedRun(buffered);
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
        return buffered.first(static_cast<std::size_t>(run - buffered.data()));
    };
    // A field that never filled the work area is handed out from it directly.
    auto fieldText = [&]() -> std::string_view {
        if (m_fieldText.empty())
            return {m_work.data(), m_workFill};
        spillWork();
        return m_fieldText;
    };
    // A CR or LF where a field may end. The first one decides how the stream's line ends are
    // read: a CR ends a line in both conventions; an LF ends one only in a Linux text, and
    // gives false in a DOS text, whose rules then drop it.
    auto carriageReturnEnds = [&] {
        if (m_lineEndStyle == LineEnds::Undecided)
            m_lineEndStyle = LineEnds::Dos;
        ++m_lineEnds;
    };
    auto lineFeedEnds = [&] {
        if (m_lineEndStyle == LineEnds::Dos)
            return false;
        m_lineEndStyle = LineEnds::Linux;
        ++m_lineEnds;
        return true;
    };

    // Leading blanks; the data may not end before the field's first byte.
    int byte = channel.readByte();
    while (byte == Blank)
        byte = channel.readByte();
    if (byte == EndOfData)
        raiseError(ErrInputPastEnd);

    bool carriageReturn = false;
    if (byte == Quote) {
        // Inside the quotes every byte but 00h is data, line ends included; they are counted.
        bool crPending = false;
        keep(Quote);
        countLineEnds(keepRun(true), crPending, m_lineEnds);
        byte = channel.readByte();
        while (byte != EndOfData && byte != Quote) {
            std::uint8_t data = static_cast<std::uint8_t>(byte);
            countLineEnds({&data, 1}, crPending, m_lineEnds);
            if (byte != 0) {
                keep(data);
                countLineEnds(keepRun(true), crPending, m_lineEnds);
            }
            byte = channel.readByte();
        }
        if (crPending)
            ++m_lineEnds;
    } else {
        for (;;) {
            if (byte == CarriageReturn) {
                carriageReturnEnds();
                carriageReturn = true;
                break;
            }
            if (byte == Comma)
                break;
            if (byte == LineFeed) {
                // A Linux text: the LF is a line end as CR LF would be.
                if (lineFeedEnds())
                    return fieldText();
                // A DOS text: a line feed does not end a field; a carriage return right after a
                // run of them is dropped with them.
                do {
                    ++m_lineEnds;
                    byte = channel.readByte();
                } while (byte == LineFeed);
                if (byte == CarriageReturn) {
                    byte = channel.readByte();
                    // The CR ends a line of its own unless an LF follows, which ends it then.
                    if (byte != LineFeed)
                        ++m_lineEnds;
                }
                if (byte == EndOfData)
                    break;
                continue;
            }
            if (byte != 0) {
                keep(static_cast<std::uint8_t>(byte));
                keepRun(false);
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
        if (byte == CarriageReturn) {
            carriageReturnEnds();
            carriageReturn = true;
        } else if (byte == LineFeed && lineFeedEnds()) {
            return fieldText();
        } else if (byte != Comma && byte != EndOfData) {
            channel.unreadByte();
        }
    }
    if (carriageReturn && channel.deviceCode() == DeviceCode::File) {
        // A line feed right after the carriage return belongs to the same line end.
        byte = channel.readByte();
        if (byte != LineFeed && byte != EndOfData)
            channel.unreadByte();
    }
    return fieldText();
}

bool DelimitedReader::readRecord(Channel& channel, std::span<std::string_view> values)
{
    // A record of no fields would consume nothing and never end a loop.
    assert(!values.empty());
    if (!channel.holdsDiskFile() || m_runtime.lineInput().hasTypedValues())
        return false;
    if (&channel != m_stream)
        followStream(channel);
    std::span<const std::uint8_t> buffered = channel.bufferedInput();
    const std::uint8_t* const start = buffered.data();
    const std::uint8_t* const end = start + buffered.size();
    const std::uint8_t* p = start;
    // Nothing is decided or counted until the whole record has been read.
    LineEnds style = m_lineEndStyle;
    std::uint64_t lineEnds = 0;
    // The line end at `q`, a CR or an LF that ends a field: `q` moves past it. False when the
    // buffer ends before it is known, or for an LF that a DOS text drops.
    auto passLineEnd = [&](const std::uint8_t*& q) {
        if (*q == CarriageReturn) {
            if (q + 1 == end)
                return false;
            if (style == LineEnds::Undecided)
                style = LineEnds::Dos;
            ++lineEnds;
            q += q[1] == LineFeed ? 2 : 1;
            return true;
        }
        if (style == LineEnds::Dos)
            return false;
        style = LineEnds::Linux;
        ++lineEnds;
        ++q;
        return true;
    };

    for (std::string_view& value : values) {
        if (p == end)
            return false;
        if (*p == Comma) {
            // An empty field.
            value = {reinterpret_cast<const char*>(p), 0};
            ++p;
            continue;
        }
        while (*p == Blank) {
            if (++p == end)
                return false;
        }

        if (*p == Quote) {
            // The value runs to the closing quote; CR and LF inside are data, and counted.
            const std::uint8_t* q = p + 1;
            for (;;) {
                q = findControlOr<Quote>(q, end);
                if (q == end)
                    return false;
                std::uint8_t byte = *q;
                if (byte == Quote)
                    break;
                if (byte == LineFeed) {
                    ++lineEnds;
                } else if (byte == CarriageReturn) {
                    if (q + 1 == end)
                        return false;
                    if (q[1] != LineFeed)
                        ++lineEnds;
                } else if (byte == 0x00 || byte == EndOfFileMark) {
                    return false;
                }
                ++q;
            }
            if (static_cast<std::size_t>(q - p) > MaxFieldText)
                return false;
            value = {reinterpret_cast<const char*>(p + 1), static_cast<std::size_t>(q - p - 1)};
            // Blanks after the closing quote, then its delimiter; any other byte begins the
            // next field.
            p = q + 1;
            while (p < end && *p == Blank)
                ++p;
            if (p == end)
                return false;
            if (*p == Comma) {
                ++p;
            } else if (*p == CarriageReturn || *p == LineFeed) {
                if (!passLineEnd(p))
                    return false;
            } else if (*p == 0x00 || *p == EndOfFileMark) {
                return false;
            }
            continue;
        }

        // An unquoted field runs to its comma or line end; a tab or another control byte on
        // the way is data.
        const std::uint8_t* stop = p;
        std::uint8_t delimiter = 0;
        for (;;) {
            stop = findControlOr<Comma>(stop, end);
            if (stop == end)
                return false;
            delimiter = *stop;
            if (delimiter == Comma || isFieldStop(delimiter))
                break;
            ++stop;
        }
        if (static_cast<std::size_t>(stop - p) > MaxFieldText)
            return false;
        const std::uint8_t* next = stop;
        if (delimiter == Comma) {
            ++next;
        } else if (delimiter != CarriageReturn && delimiter != LineFeed) {
            return false;
        } else if (!passLineEnd(next)) {
            return false;
        }
        // The value: a leading tab and the blanks and tabs after it go, unless a quote follows
        // them, which only the second pass of the read statement takes apart; trailing blanks
        // go.
        const std::uint8_t* first = p;
        if (*first == Tab) {
            while (first < stop && (*first == Blank || *first == Tab))
                ++first;
            if (first < stop && *first == Quote)
                return false;
        }
        while (stop > first && stop[-1] == Blank)
            --stop;
        value = {reinterpret_cast<const char*>(first), static_cast<std::size_t>(stop - first)};
        p = next;
    }

    channel.consumeInput(static_cast<std::size_t>(p - start));
    m_lineEndStyle = style;
    m_lineEnds += lineEnds;
    return true;
}

} // namespace tidemark
