#pragma once

#include <array>
#include <cstdint>

namespace tidemark {

// The shape of the text cursor as the screen wants it shown.
enum class CursorShape {
    Hidden,
    Underline, // the line editor in overwrite mode
    Block, // the line editor in insert mode
};

// One picture of the text screen: what the painter puts on the terminal. Every cell holds a byte
// of the PC character set with attribute 07h (light grey on black), the only attribute in use.
struct ScreenFrame {
    static constexpr int MaxRows = 50;
    static constexpr int MaxColumns = 80;

    int rows = 25;
    int columns = 80;
    // Row-major, MaxColumns cells to a row whatever the width.
    std::array<std::uint8_t, MaxRows * MaxColumns> cells{};
    // 1-based; cursorColumn may be columns + 1 while a wrap is pending (shown in the last column).
    int cursorRow = 1;
    int cursorColumn = 1;
    CursorShape cursorShape = CursorShape::Hidden;
    // The row that shows the function-key labels, or 0 while they are off.
    int keyLabelRow = 0;

    std::uint8_t cell(int row, int column) const
    {
        return cells[static_cast<std::size_t>((row - 1) * MaxColumns + (column - 1))];
    }
    std::uint8_t& cell(int row, int column)
    {
        return cells[static_cast<std::size_t>((row - 1) * MaxColumns + (column - 1))];
    }
};

} // namespace tidemark
