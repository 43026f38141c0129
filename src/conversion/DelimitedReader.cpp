#include "conversion/DelimitedReader.h"

#include "conversion/FixedField.h"
#include "runtime/Runtime.h"
#include "runtime/errors/RuntimeError.h"
#include "text/ValueExtractor.h"

#include <cassert>

namespace tidemark {

namespace {

constexpr int EndOfData = Channel::EndOfData;
constexpr std::uint8_t Blank = 0x20;
constexpr std::uint8_t Quote = 0x22;
constexpr std::uint8_t Comma = 0x2C;
constexpr std::uint8_t CarriageReturn = 0x0D;
constexpr std::uint8_t LineFeed = 0x0A;

} // namespace

const RecordScanner& DelimitedReader::basicScanner()
{
    // The fastest kernel this processor runs, chosen once; the scanner holds no other state.
    static const BasicRecordScanner fastest(BasicRecordScanner::fastestHere());
    return fastest;
}

bool DelimitedReader::atEnd(int number)
{
    Channel* channel = &m_runtime.channels().openedChannel(number);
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
    Channel* channel = &m_runtime.channels().openedChannel(number);
    if (channel->mode() == ChannelMode::Output)
        raiseError(ErrInputPastEnd);
    m_runtime.statement().readChannel = channel;
}

void DelimitedReader::readField(FixedField& target)
{
    target.store(nextValue());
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
    m_fieldEndsLine = false;
    m_fieldText.clear();
    m_workFill = 0;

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
        keep(Quote);
        bool crPending = false;
        for (byte = channel.readByte(); byte != EndOfData && byte != Quote;
             byte = channel.readByte()) {
            if (crPending && byte != LineFeed)
                ++m_lineEnds;
            crPending = byte == CarriageReturn;
            if (byte == LineFeed)
                ++m_lineEnds;
            if (byte != 0)
                keep(static_cast<std::uint8_t>(byte));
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
                if (lineFeedEnds()) {
                    m_fieldEndsLine = true;
                    return fieldText();
                }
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
            if (byte != 0)
                keep(static_cast<std::uint8_t>(byte));
            byte = channel.readByte();
            if (byte == EndOfData)
                break;
        }
        if (byte == Comma || byte == EndOfData) {
            m_fieldEndsLine = byte == EndOfData;
            return fieldText();
        }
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
            m_fieldEndsLine = true;
            return fieldText();
        } else if (byte != Comma && byte != EndOfData) {
            channel.unreadByte();
        }
    }
    m_fieldEndsLine = carriageReturn || byte == EndOfData;
    if (carriageReturn && channel.deviceCode() == DeviceCode::File) {
        // A line feed right after the carriage return belongs to the same line end.
        byte = channel.readByte();
        if (byte != LineFeed && byte != EndOfData)
            channel.unreadByte();
    }
    return fieldText();
}

} // namespace tidemark
