#pragma once

#include "runtime/console/ScreenFrame.h"

namespace tidemark {

// What the screen is shown on: a real terminal, or nothing at all when the process has none.
class ScreenDisplay {
public:
    virtual ~ScreenDisplay() = default;

    // Brings the display in line with the frame; called before every key wait and at the end.
    virtual void show(const ScreenFrame& frame) = 0;
    virtual void bell() = 0;
    // The program ends: the last frame stays, the cursor is shown again in the user's shape.
    virtual void restore() = 0;
};

} // namespace tidemark
