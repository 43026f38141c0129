#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tidemark::test {

// The invariants of the console's fuzz targets, shared by the libFuzzer entry points and by the
// test that replays the committed seeds. Each gives an empty string when every invariant holds,
// else a description of the first one broken. Each reads its input as a series of choices
// (support/FuzzInput.h); the first byte sets the run up, the rest drives it.

// The key decoder. First byte: bits 0-1 pick the terminal's key strings (none, xterm, Linux
// console, rxvt with Backspace as 08h), bits 2-7 seed the timing. Then pieces: a byte below C0h
// is a key from a table of terminal keys with what the line editor must get from it (a key that
// needs silence after it, like a lone Esc, gets it); C0h-EFh is a run of 1 to 48 raw bytes that
// follow, which starts a burst after silence; F0h-FFh is silence. Bytes of a burst are less than
// the Esc delay apart; silence is longer. Invariants: the keys do not depend on when they are asked
// for (after every byte, once a burst is over, at random points), given the same byte times; the
// time the decoder asks its caller to wait is never more than the delay, and after that wait every
// byte held back is decided (nothing waits forever); a burst decoded alone gives the keys it gives
// within the whole input (silence leaves nothing behind), and so do its bytes before and after a
// place where the decoder held nothing back; a burst with raw bytes gives at most one key a
// byte; and a burst of table keys gives exactly the keys of the table (so a lone Esc followed by
// silence is Esc, and no byte of a known key is lost or typed).
std::string checkKeyDecoder(std::span<const std::uint8_t> input);

// The line editor on a screen filled with a pattern. First byte: bit 0 a 40-column screen,
// bit 1 the key label line on, bits 2-3 which of standard input and output are redirected,
// bits 4-5 25, 43 or 50 rows; the next two bytes the start row (in the text window) and column
// (up to one past the last: a pending wrap). Then keys: characters, runs of a character, every
// edit code, function codes, refused keys, pauses in the typing (the gathered characters are
// entered) and runs of Left or Right; Enter ends a line and the next one starts where the line
// end left the cursor. Invariants after every key: the text holds at most 255 bytes and a 00h
// after them, the cursor is within 0..length; a key (or the entering of the gathered characters)
// sounds the bell at most once, and when it does, text, cursor and mode stay; the screen's cells
// show the text from the line's start on and blanks where a longer text stood, the cursor stands on
// the text cursor, every other cell of the text window shows what it showed before the line began,
// moved up by the rows that the line needed below the window, and the key line shows the labels as
// last switched. With standard input and output both redirected the screen does not change. Enter
// leaves the screen cursor where it was and puts the text on a redirected standard output after any
// bells; a Break and the end of redirected input leave the text cursor at the end of the text, and
// the screen cursor there too unless the text went to a redirected standard output.
std::string checkLineEditor(std::span<const std::uint8_t> input);

// The painter into a real terminal emulator. First byte: bit 0 a 40-column frame, bits 1-3 the
// terminal (xterm; without el; without clear; auto-margins without xenl; not UTF-8; the Linux
// console's cursor shapes; no cursor shapes; plain VT100), bits 4-5 25, 43 or 50 rows; the second
// byte, when its bit 7 is set,
// a terminal smaller than the frame, else when its bit 6 is set a larger one (whose cells beyond
// the frame keep what they showed or are erased). Then two frames: the first from cell runs on a
// blank screen, the second from more runs on the first, each with a cursor (a pending wrap
// included) and a cursor shape. Invariants: painting the first frame on a terminal full of other
// text shows exactly that frame (the part around the cursor on a smaller terminal) in plain
// attributes, with the cursor where the frame has it, hidden or in its shape, and without a scroll,
// a bell or the alternate screen; painting the second after it shows exactly the second, as a fresh
// painter on a fresh terminal shows it; painting a frame onto itself writes nothing.
std::string checkPainter(std::span<const std::uint8_t> input);

// The screen against a plain model of its text window and key line. First byte: bit 0 a
// 40-column screen, bits 1-2 25, 43 or 50 rows. Then operations: putChar of any byte,
// putString of runs, locate with row and column (valid or not) or one of them, newLine,
// clearScreen, switching the key labels, and teletype output (a line feed on the last row
// scrolls the whole screen, key line included). Invariants after each: the cursor stays on the
// screen (column up to one past the last), a locate that the rules refuse raises error 5 and
// changes nothing, and every cell and the cursor equal the model's.
std::string checkScreen(std::span<const std::uint8_t> input);

} // namespace tidemark::test
