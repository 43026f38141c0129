/*
 * Passes print output to the screen at once, with no buffer: strings, line ends and single bytes
 * all reach show, which turns a host failure into a raised error.
 */
#include "runtime/files/ConsoleChannel.h"

#include <string>

#include "platform/HostError.h"
#include "runtime/console/Screen.h"
#include "runtime/errors/RuntimeError.h"
#include "runtime/files/HostErrors.h"

namespace tidemark {

namespace {

// Direct console output takes FFh as "read a key" rather than as a byte to show.
constexpr char NotWritten = '\xFF';

} // namespace

ConsoleChannel::ConsoleChannel(std::string path, Screen& screen, bool outputOnDisk)
    : DeviceChannel(ChannelMode::Output, DeviceCode::Console, std::move(path), 255)
    , m_screen(screen)
    , m_outputOnDisk(outputOnDisk)
{
}

void ConsoleChannel::show(std::string_view bytes)
{
    // The flag is true unless standard output is a disk file, so a full disk is reported as such
    // and not as a device failure.
    if (const HostError error = m_screen.consoleOut(bytes); error != HostError::None)
        raiseError(errorForIo(error, !m_outputOnDisk));
}

bool ConsoleChannel::deviceAtEnd()
{
    raiseError(ErrBadFileMode);
}

void ConsoleChannel::targetPutString(std::string_view text)
{
    if (text.find(NotWritten) == std::string_view::npos) {
        show(text);
        return;
    }
    // Bytes 41h FFh 42h go out as 41h 42h in one call; text of FFh alone still calls show, with
    // nothing in it.
    std::string shown;
    for (char c : text) {
        if (c != NotWritten)
            shown += c;
    }
    show(shown);
}

void ConsoleChannel::targetLineEnd()
{
    show("\r\n");
}

int ConsoleChannel::readByte()
{
    raiseError(ErrBadFileMode);
}

void ConsoleChannel::unreadByte()
{
    raiseError(ErrBadFileMode);
}

void ConsoleChannel::writeByte(std::uint8_t byte)
{
    char c = static_cast<char>(byte);
    if (c != NotWritten)
        show(std::string_view(&c, 1));
}

} // namespace tidemark
