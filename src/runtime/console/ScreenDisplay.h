#pragma once

#include "runtime/console/ScreenFrame.h"

namespace tidemark {

// What the screen is shown on: a real terminal, or nothing at all when the process has none.
// The screen calls it only once it is in use; between begin and restore the display owns the
// terminal's modes.
class ScreenDisplay {
public:
    virtual ~ScreenDisplay() = default;

    // The screen's first use: from here to the end the terminal is the program's.
    virtual void begin() = 0;
    // Brings the display in line with the frame; called before every key wait, before anything
    // else reaches the terminal, and at the end.
    virtual void show(const ScreenFrame& frame) = 0;
    // The whole screen was cleared: the next show may as well start from a cleared terminal.
    virtual void screenCleared() = 0;
    // Sounds the bell with the next show.
    virtual void bell() = 0;
    // The program ends: the last frame stays, the cursor is shown again in the user's shape and
    // the terminal's modes are put back. Safe to call more than once.
    virtual void restore(const ScreenFrame& frame) = 0;
};

} // namespace tidemark
