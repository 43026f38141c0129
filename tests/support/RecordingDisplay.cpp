/*
 * Copies each frame it is handed and reduces the cursor's row to text, so that a test can check
 * them after the call.
 */
#include "support/RecordingDisplay.h"

namespace tidemark::test {

void RecordingDisplay::show(const ScreenFrame& frame)
{
    note("show");
    frames.push_back(frame);
    std::string row;
    for (int column = 1; column <= frame.columns; ++column)
        row += static_cast<char>(frame.cell(frame.cursorRow, column));
    while (!row.empty() && row.back() == ' ')
        row.pop_back();
    shown.push_back({frame.cursorShape, row});
    // The hook runs last and so finds this show already recorded.
    if (onShow)
        onShow();
}

void RecordingDisplay::restore(const ScreenFrame& frame)
{
    note("display restored");
    frames.push_back(frame);
}

} // namespace tidemark::test
