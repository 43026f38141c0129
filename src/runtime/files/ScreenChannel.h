#pragma once

#include "runtime/files/DeviceChannel.h"

namespace tidemark {

class Screen;

// SCRN: opened for output: every byte goes to the text screen at the cursor, always on the
// display (also when standard output is redirected), wrapping at the screen's width. Its column
// and width are the screen's; a line ends with a carriage return alone.
class ScreenChannel final : public DeviceChannel {
public:
    ScreenChannel(std::string path, Screen& screen);

    unsigned targetColumn() override;
    unsigned targetWidth() override;
    void targetPutString(std::string_view text) override;
    void targetLineEnd() override;
    void writeByte(std::uint8_t byte) override;

private:
    Screen& m_screen;
};

} // namespace tidemark
