/*
 * Forwards device output to a Screen it only refers to, asking it for column and width on each
 * call.
 */
#include "runtime/files/ScreenChannel.h"

#include "runtime/console/Screen.h"

namespace tidemark {

ScreenChannel::ScreenChannel(std::string path, Screen& screen)
    : DeviceChannel(ChannelMode::Output, DeviceCode::Screen, std::move(path),
        static_cast<unsigned>(screen.screenWidth()))
    , m_screen(screen)
{
}

unsigned ScreenChannel::targetColumn()
{
    // Turns the cursor's column into one that counts from 0: cursor column 1 gives 0.
    return static_cast<unsigned>(m_screen.cursorColumn() - 1);
}

unsigned ScreenChannel::targetWidth()
{
    return static_cast<unsigned>(m_screen.screenWidth());
}

void ScreenChannel::targetPutString(std::string_view text)
{
    m_screen.putDisplayString(text);
}

void ScreenChannel::targetLineEnd()
{
    m_screen.displayNewLine();
}

void ScreenChannel::writeByte(std::uint8_t byte)
{
    char c = static_cast<char>(byte);
    // The explicit length of 1 lets a zero byte through as well.
    m_screen.putDisplayString(std::string_view(&c, 1));
}

} // namespace tidemark
