#pragma once

#include <string>

#include "runtime/console/HeldTerminalDisplay.h"
#include "runtime/console/ScreenFrame.h"

namespace tidemark {

// The screen shown on a terminal that cannot move its cursor (TERM=dumb): nothing is painted, the
// text the screen receives is written as plain lines, CR LF at each line end, as it would reach a
// redirected standard output. An edit of the line in progress shows as a teletype shows it: a
// typed character as itself, a deletion to the left as BS blank BS, any other edit as the line
// written again after a CR, the cursor put back with BS. A row above the line in progress can no
// longer change on the terminal; a change there starts a new line. When the line in progress ran
// on from the rows above it (an answer longer than the row), that new line holds all of it again,
// the prompt and the whole answer, so that the last line always shows what the answer holds. The
// function-key labels are not drawn: they would only be one more line of text. The program ends
// on a fresh line. The keys come raw, as on any terminal.
class TeletypeDisplay final : public HeldTerminalDisplay {
public:
    // `utf8`: the locale shows UTF-8; otherwise bytes beyond ASCII show as '?'.
    TeletypeDisplay(Terminal& terminal, bool utf8);

    void screenCleared() override;
    void bell() override;

    // The bytes that bring the terminal from what it was shown to `frame`.
    std::string paint(const ScreenFrame& frame) override;

private:
    std::string leavingBytes() const override;
    bool runsOnTo(int top, int row) const;
    void reprintLine(std::string& out, const ScreenFrame& frame, int top);
    bool rowChanged(const ScreenFrame& frame, int row) const;
    void followScroll(const ScreenFrame& frame);
    void writeCells(std::string& out, const ScreenFrame& frame, int row, int first, int last);
    void newLines(std::string& out, int count);
    void editRow(std::string& out, const ScreenFrame& frame, int row);
    void moveToCursor(std::string& out, const ScreenFrame& frame);

    bool m_utf8 = true;
    // What the terminal shows, row by row in screen coordinates; the terminal's cursor stands
    // on m_row at m_column (1-based; m_row may have scrolled away above the screen).
    ScreenFrame m_shown;
    int m_row = 1;
    int m_column = 1;
    bool m_bellPending = false;
};

} // namespace tidemark
