#include "conversion/DelimitedReader.h"

#include "conversion/FixedField.h"
#include "runtime/Runtime.h"
#include "runtime/console/ValueExtractor.h"
#include "runtime/errors/RuntimeError.h"

namespace tidemark {

namespace {

constexpr int EndOfData = FileChannel::EndOfData;
constexpr int Blank = 0x20;
constexpr int Quote = 0x22;
constexpr int Comma = 0x2C;
constexpr int CarriageReturn = 0x0D;
constexpr int LineFeed = 0x0A;

} // namespace

std::int16_t DelimitedReader::atEnd(int number)
{
    FileChannel* channel = m_runtime.channels().findChannel(number);
    if (!channel)
        raiseError(ErrBadFileNameOrNumber);
    if (channel->deviceCode() != DeviceCode::File)
        return channel->deviceEndTest();
    if (channel->mode() == ChannelMode::Output)
        raiseError(ErrBadFileMode);
    if (!channel->hasFlag(ChannelFlags::MoreData))
        return -1;
    if (channel->readByte() == EndOfData)
        return -1;
    channel->unreadByte();
    return 0;
}

void DelimitedReader::beginRead(int number)
{
    FileChannel* channel = m_runtime.channels().findChannel(number);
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
    FileChannel* channel = m_runtime.statement().readChannel;
    if (!channel)
        raiseError(ErrIllegalFunctionCall);
    return extractValue(scanField(*channel), 0).value;
}

void DelimitedReader::spillWork()
{
    if (m_fieldText.size() + m_workFill > MaxFieldText)
        raiseError(ErrIllegalFunctionCall);
    m_fieldText.append(m_work.data(), m_workFill);
    m_workFill = 0;
}

std::string_view DelimitedReader::scanField(FileChannel& channel)
{
    m_fieldText.clear();
    m_workFill = 0;

    // Leading blanks; the data may not end before the field's first byte.
    int byte = channel.readByte();
    while (byte == Blank)
        byte = channel.readByte();
    if (byte == EndOfData)
        raiseError(ErrInputPastEnd);

    bool carriageReturn = false;
    if (byte == Quote) {
        keep(Quote);
        byte = channel.readByte();
        while (byte != EndOfData && byte != Quote) {
            if (byte != 0)
                keep(static_cast<std::uint8_t>(byte));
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
            if (byte != 0)
                keep(static_cast<std::uint8_t>(byte));
            byte = channel.readByte();
            if (byte == EndOfData)
                break;
        }
        if (byte == Comma || byte == EndOfData) {
            spillWork();
            return m_fieldText;
        }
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
    spillWork();
    return m_fieldText;
}

} // namespace tidemark
