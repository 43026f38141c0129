/*
 * Runs bytes through a libvterm terminal and answers questions about the resulting screen. feed()
 * drives the emulator, which calls back into VtermCallbacks while it parses; the callbacks record
 * cursor looks, alternate screen, bells and scrolled lines in the object. Cell contents and the
 * cursor position are not recorded but asked of libvterm on each call, with the 1-based
 * coordinates shifted to its 0-based ones. The row and text functions all build on codePoint().
 */
#include "support/VtermScreen.h"

#include <vterm.h>

#include "text/Cp437.h"

namespace tidemark {

struct VtermCallbacks {
    static int setTermProp(VTermProp prop, VTermValue* value, void* user)
    {
        auto& self = *static_cast<VtermScreen*>(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            self.m_cursorVisible = value->boolean != 0;
            break;
        case VTERM_PROP_CURSORBLINK:
            self.m_cursorBlink = value->boolean != 0;
            break;
        case VTERM_PROP_CURSORSHAPE:
            self.m_cursorShape = value->number;
            break;
        case VTERM_PROP_ALTSCREEN:
            self.m_altScreen = value->boolean != 0;
            break;
        default:
            break;
        }
        return 1;
    }
    static int bell(void* user)
    {
        ++static_cast<VtermScreen*>(user)->m_bells;
        return 1;
    }
    static int pushLine(int, const VTermScreenCell*, void* user)
    {
        ++static_cast<VtermScreen*>(user)->m_scrolledLines;
        return 1;
    }
    static void output(const char* bytes, size_t length, void* user)
    {
        auto& self = *static_cast<VtermScreen*>(user);
        if (self.m_answerHandler)
            self.m_answerHandler(std::string_view(bytes, length));
    }
};

namespace {

// The entries are positional, in libvterm's order: damage, moverect, movecursor, settermprop,
// bell, resize, sb_pushline, sb_popline. Moving one would attach a handler to the wrong event.
const VTermScreenCallbacks ScreenCallbacks = {
    nullptr,
    nullptr,
    nullptr,
    VtermCallbacks::setTermProp,
    VtermCallbacks::bell,
    nullptr,
    VtermCallbacks::pushLine,
    nullptr,
};

} // namespace

VtermScreen::VtermScreen(int rows, int columns)
    : m_vterm(vterm_new(rows, columns))
    , m_rows(rows)
    , m_columns(columns)
{
    vterm_set_utf8(m_vterm, 1);
    m_screen = vterm_obtain_screen(m_vterm);
    vterm_screen_set_callbacks(m_screen, &ScreenCallbacks, this);
    // Without this call libvterm ignores a program's switch to the alternate screen, and
    // altScreen() would stay false.
    vterm_screen_enable_altscreen(m_screen, 1);
    vterm_output_set_callback(m_vterm, VtermCallbacks::output, this);
    // Runs after the callbacks are registered, so that properties the reset reports reach the
    // members.
    vterm_screen_reset(m_screen, 1);
}

VtermScreen::~VtermScreen()
{
    vterm_free(m_vterm);
}

void VtermScreen::feed(std::string_view bytes)
{
    if (!bytes.empty())
        vterm_input_write(m_vterm, bytes.data(), bytes.size());
}

void VtermScreen::resize(int rows, int columns)
{
    m_rows = rows;
    m_columns = columns;
    vterm_set_size(m_vterm, rows, columns);
}

void VtermScreen::setAnswerHandler(std::function<void(std::string_view)> handler)
{
    m_answerHandler = std::move(handler);
}

char32_t VtermScreen::codePoint(int row, int column) const
{
    VTermScreenCell cell{};
    VTermPos position{row - 1, column - 1};
    if (!vterm_screen_get_cell(m_screen, position, &cell) || cell.chars[0] == 0)
        return U' ';
    // Only the cell's first code point is returned; combining marks stored after it are dropped.
    return static_cast<char32_t>(cell.chars[0]);
}

bool VtermScreen::plainAttributes(int row, int column) const
{
    VTermScreenCell cell{};
    VTermPos position{row - 1, column - 1};
    if (!vterm_screen_get_cell(m_screen, position, &cell))
        return false;
    const VTermScreenCellAttrs& attrs = cell.attrs;
    bool plain = !attrs.bold && !attrs.underline && !attrs.italic && !attrs.blink && !attrs.reverse
        && !attrs.strike && attrs.font == 0;
    // The macros test how the colour was set, not its RGB value: a cell painted explicitly in the
    // same shade as the default is not plain.
    return plain && cell.width == 1 && VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)
        && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
}

std::string VtermScreen::rowText(int row) const
{
    std::string text;
    for (int column = 1; column <= m_columns; ++column)
        Cp437::appendUtf8(text, codePoint(row, column));
    return text;
}

std::string VtermScreen::trimmedRow(int row) const
{
    std::string text = rowText(row);
    // In an all-blank row nothing is found, and npos + 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string VtermScreen::text() const
{
    std::string all;
    for (int row = 1; row <= m_rows; ++row) {
        all += trimmedRow(row);
        all += '\n';
    }
    return all;
}

// Searches row by row, so text that wraps from one row to the next is not found.
bool VtermScreen::contains(std::string_view utf8) const
{
    for (int row = 1; row <= m_rows; ++row) {
        if (rowText(row).find(utf8) != std::string::npos)
            return true;
    }
    return false;
}

int VtermScreen::cursorRow() const
{
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(m_vterm), &position);
    return position.row + 1;
}

int VtermScreen::cursorColumn() const
{
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(m_vterm), &position);
    return position.col + 1;
}

} // namespace tidemark
